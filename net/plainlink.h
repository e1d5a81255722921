#pragma once

#include <net/datagramlink.h>

#include <QString>

class QUdpSocket;

namespace Brellow {

// The protocol in clear: one connected UDP socket, a datagram in for each one out.
class PlainLink : public DatagramLink
{
    Q_OBJECT

public:
    // Connects at once, waiting at most connectTimeoutMs.
    PlainLink(const QString &host, quint16 port, int connectTimeoutMs, QObject *parent = nullptr);

    bool isConnected() const override;
    void send(const QByteArray &datagram) override;

private:
    void onReadyRead();

    QUdpSocket *m_socket;
};

} // namespace Brellow
