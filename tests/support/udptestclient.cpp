/*
 * Wraps one QUdpSocket connected to the given port on localhost. Arriving datagrams go through
 * Brellow::Datagrams::serve, and each one it hands to the callback goes to the virtual receive,
 * which by default appends it to received.
 */
#include <tests/support/udptestclient.h>

#include <net/datagrams.h>

namespace TestSupport {

UdpTestClient::UdpTestClient(quint16 serverPort)
{
    m_socket.connectToHost(QHostAddress::LocalHost, serverPort);
    m_socket.waitForConnected(1000);
    // Read as Brellow's own link reads, "unreachable" notices and all.
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
        Brellow::Datagrams::serve(m_socket, [this](const QByteArray &datagram, const QHostAddress &,
                                                   quint16) { receive(datagram); });
    });
}

UdpTestClient::~UdpTestClient() = default;

QString UdpTestClient::peer() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void UdpTestClient::send(const QByteArray &datagram)
{
    m_socket.write(datagram);
}

void UdpTestClient::receive(const QByteArray &datagram)
{
    received.append(datagram);
}

} // namespace TestSupport
