#pragma once

#include <net/linkfailure.h>

#include <QByteArray>
#include <QObject>

namespace Brellow {

// How the protocol's datagrams reach the statistics server and come back: in
// clear on a connected UDP socket, or inside a DTLS association. Either way each
// datagram handed to send() arrives byte for byte as one datagram, and each one
// from the server comes out of received() the same.
class DatagramLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the socket is connected to the server's address. For an encrypted
    // link this says nothing about the association, which is made on demand.
    virtual bool isConnected() const = 0;
    virtual void send(const QByteArray &datagram) = 0;

signals:
    void received(const QByteArray &datagram);
    // The link refuses to carry anything to this server (see LinkFailure); nothing
    // was sent. Another send() tries again.
    void failed(const Brellow::LinkFailure &failure);
};

} // namespace Brellow
