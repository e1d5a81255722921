#include <tools/floodclient.h>

#include <net/receiver.h>
#include <net/sessionkeeper.h>

namespace Brellow {

FloodClient::FloodClient(const QString &host, quint16 port, int pingIntervalMs, quint32 seed,
                         QObject *parent)
    : QObject(parent), m_receiver(new Receiver(this, host, port)),
      m_keeper(new SessionKeeper(m_receiver, SessionKeeper::Timings{}, seed, this))
{
    m_pingTimer.setInterval(pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &FloodClient::onPingTimer);
    connect(m_keeper, &SessionKeeper::loginSent, this, &FloodClient::loginSent);
    connect(m_keeper, &SessionKeeper::resumed, this, &FloodClient::resumed);
    connect(m_keeper, &SessionKeeper::ended, this, &FloodClient::endedByServer);
    connect(m_keeper, &SessionKeeper::resumeStopped, this, &FloodClient::resumeStopped);
    connect(m_keeper, &SessionKeeper::stateChanged, this,
            [this](SessionKeeper::State, SessionKeeper::State to) {
                if (to != SessionKeeper::State::Holding) {
                    m_pingTimer.stop();
                    return;
                }
                // As in the window: the ping phase starts again with each session.
                m_unansweredPings = 0;
                m_pingTimer.start();
                emit loggedIn();
            });
    connect(m_receiver, &Receiver::datagramReceived, this, [this] { m_unansweredPings = 0; });
}

void FloodClient::logIn(const QString &username, const QString &password)
{
    m_keeper->logIn(username, password);
}

bool FloodClient::isLoggedIn() const
{
    return m_keeper->state() == SessionKeeper::State::Holding;
}

void FloodClient::onPingTimer()
{
    if (m_unansweredPings >= LostAfterUnansweredPings)
        m_keeper->linkLost();
    if (m_receiver->isLoggedIn())
        ++m_unansweredPings;
    m_receiver->ping();
}

} // namespace Brellow
