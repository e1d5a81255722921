#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUdpSocket>

namespace TestSupport {

// A socket connected to a server on 127.0.0.1, as Brellow's own is: it hears only
// datagrams from the server's port, and keeps each one as it came.
class UdpTestClient
{
public:
    explicit UdpTestClient(quint16 serverPort);
    virtual ~UdpTestClient();
    UdpTestClient(const UdpTestClient &) = delete;
    UdpTestClient &operator=(const UdpTestClient &) = delete;

    quint16 port() const { return m_socket.localPort(); }
    // The client as the practice server's log names it.
    QString peer() const;
    void send(const QByteArray &datagram);

    // Every datagram heard, in order (unless a subclass keeps them otherwise).
    QList<QByteArray> received;

protected:
    virtual void receive(const QByteArray &datagram);

private:
    QUdpSocket m_socket;
};

} // namespace TestSupport
