#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QUdpSocket>

namespace Brellow {

namespace Datagrams {

// One wake-up reads at most this many datagrams, or for about this long: a peer
// that sends faster than they are handled must not keep the event loop from
// signals, timers and the page.
inline constexpr int SliceDatagrams = 64;
inline constexpr qint64 SliceNs = 5'000'000;
// The largest datagram UDP carries.
inline constexpr int MaxDatagramSize = 65536;

// Hands the datagrams waiting on `socket` to handle(datagram, sender, senderPort),
// a slice at a time. Datagrams left over stay in the socket's buffer: every read
// re-arms the socket's read notifier, so the event loop wakes the owner again with
// readyRead once it has served what else is due, but only after a read: each call
// with a datagram waiting reads at least one, however late it starts. `slice` is the
// wake-up's time, SliceNs from the call unless given. Returns whether it stopped
// with datagrams still waiting.
// A closed peer port shows up as readyRead with nothing to read and readDatagram
// failing, whatever hasPendingDatagrams() claims: the loop stops then.
template <typename Handler>
bool drain(QUdpSocket &socket, Handler handle,
           QDeadlineTimer slice = QDeadlineTimer(std::chrono::nanoseconds(SliceNs)))
{
    for (int count = 0; socket.hasPendingDatagrams();) {
        const qint64 size = socket.pendingDatagramSize();
        if (size < 0)
            break;
        QByteArray datagram(size, Qt::Uninitialized);
        QHostAddress from;
        quint16 port = 0;
        const qint64 read = socket.readDatagram(datagram.data(), size, &from, &port);
        if (read < 0)
            break;
        datagram.truncate(read);
        handle(datagram, from, port);
        // Looked at after a read, never before the first: a wake-up that ends
        // without one is the socket's last.
        if (++count == SliceDatagrams || slice.hasExpired())
            return socket.hasPendingDatagrams();
    }
    return false;
}

// What one wake-up of a socket found.
enum class WakeUp
{
    Read,       // at least one datagram
    Unreachable // nothing to read: on a connected socket, the kernel's "unreachable"
};

// drain() for a readyRead, the way every socket of Brellow's and its tools is read.
// A socket woken with nothing to read tells of new datagrams again only after a
// read, so one read is made then; a datagram that has come meanwhile is handled as
// usual. That wake-up is what a connected socket gets when its datagram found no one
// at the other end (Qt's look for a waiting datagram has taken the kernel's error).
template <typename Handler> WakeUp serve(QUdpSocket &socket, Handler handle)
{
    bool handled = false;
    drain(socket, [&](const QByteArray &datagram, const QHostAddress &from, quint16 port) {
        handled = true;
        handle(datagram, from, port);
    });
    if (handled)
        return WakeUp::Read;
    QByteArray datagram(MaxDatagramSize, Qt::Uninitialized);
    QHostAddress from;
    quint16 port = 0;
    const qint64 read = socket.readDatagram(datagram.data(), datagram.size(), &from, &port);
    if (read < 0)
        return WakeUp::Unreachable;
    datagram.truncate(read);
    handle(datagram, from, port);
    return WakeUp::Read;
}

} // namespace Datagrams

} // namespace Brellow
