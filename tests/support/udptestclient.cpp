#include <tests/support/udptestclient.h>

#include <QNetworkDatagram>

namespace TestSupport {

UdpTestClient::UdpTestClient(quint16 serverPort)
{
    m_socket.connectToHost(QHostAddress::LocalHost, serverPort);
    m_socket.waitForConnected(1000);
    QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
        bool read = false;
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            read = true;
            // A port-unreachable notice reads as a failed datagram: stop, or spin.
            if (!datagram.isValid())
                break;
            receive(datagram.data());
        }
        // Woken by such a notice alone: the socket wakes us again only after a read.
        if (!read) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            if (datagram.isValid())
                receive(datagram.data());
        }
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
