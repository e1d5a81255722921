/*
 * A repeating timer pings the server through the Receiver and counts ticks that pass without any
 * datagram back; each datagram the Receiver reports resets that count and clears the lost flag.
 * Once the count reaches LostAfterUnanswered at a tick, the watch flags the link lost and calls
 * the SessionKeeper's linkLost.
 */
#include <net/pingwatch.h>

#include <net/receiver.h>
#include <net/sessionkeeper.h>

#include <QTimer>

namespace Brellow {

PingWatch::PingWatch(Receiver *receiver, SessionKeeper *keeper, int intervalMs, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_keeper(keeper), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("pingTimer"));
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &PingWatch::onTimer);
    connect(m_receiver, &Receiver::datagramReceived, this, &PingWatch::clear);
}

void PingWatch::start()
{
    clear();
    m_timer->start();
}

void PingWatch::stop()
{
    m_timer->stop();
    m_unanswered = 0;
}

void PingWatch::clear()
{
    m_unanswered = 0;
    setLost(false);
}

void PingWatch::onTimer()
{
    // Each ping has had one interval to be answered by the time the next is due.
    if (m_unanswered >= LostAfterUnanswered) {
        setLost(true);
        m_keeper->linkLost();
    }
    // Counted only while a session is held, since ping() sends nothing otherwise.
    if (m_receiver->isLoggedIn())
        ++m_unanswered;
    m_receiver->ping();
}

void PingWatch::setLost(bool lost)
{
    if (m_lost == lost)
        return;
    m_lost = lost;
    emit lostChanged(lost);
}

} // namespace Brellow
