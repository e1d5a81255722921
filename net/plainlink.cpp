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
    bool handled = false;
    Datagrams::drain(*m_socket, [&](const QByteArray &datagram, const QHostAddress &, quint16) {
        handled = true;
        emit received(datagram);
    });
    if (handled)
        return;
    // Woken with nothing to read: the kernel's "unreachable" for a datagram of ours
    // while the server was away. The socket tells of new datagrams again only after
    // a read, so read once; one that has come meanwhile is handled as usual.
    QByteArray datagram(MaxDatagramSize, Qt::Uninitialized);
    const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size());
    if (read >= 0) {
        datagram.truncate(read);
        emit received(datagram);
    }
}

} // namespace Brellow
