#include <net/plainlink.h>

#include <net/datagrams.h>

#include <QUdpSocket>

namespace Brellow {

PlainLink::PlainLink(const QString &host, quint16 port, int connectTimeoutMs, QObject *parent)
    : DatagramLink(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &PlainLink::onReadyRead);
    m_socket->connectToHost(host, port, QIODevice::ReadWrite);
    m_socket->waitForConnected(connectTimeoutMs);
}

bool PlainLink::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void PlainLink::send(const QByteArray &datagram)
{
    m_socket->write(datagram);
}

void PlainLink::onReadyRead()
{
    // An "unreachable" while the server was away is nothing to tell: the pings tell
    // whether it is back.
    Datagrams::serve(*m_socket, [this](const QByteArray &datagram, const QHostAddress &, quint16) {
        emit received(datagram);
    });
}

} // namespace Brellow
