#include <tools/floodclient.h>

#include <app/resumepolicy.h>
#include <net/pingwatch.h>
#include <net/receiver.h>
#include <net/sessionkeeper.h>

namespace Brellow {

FloodClient::FloodClient(const QString &host, quint16 port, int pingIntervalMs, quint32 seed,
                         QObject *parent)
    : QObject(parent), m_receiver(new Receiver(this, host, port)),
      m_keeper(new SessionKeeper(m_receiver, SessionKeeper::Timings{}, seed, this)),
      m_pings(new PingWatch(m_receiver, m_keeper, pingIntervalMs, this))
{
    // A site without a "resume" key, as most are.
    m_keeper->setResumeLimitMs(ResumePolicy::fromText(QString(), QString()).limitMs());
    connect(m_keeper, &SessionKeeper::loginSent, this, &FloodClient::loginSent);
    connect(m_keeper, &SessionKeeper::resumed, this, &FloodClient::resumed);
    connect(m_keeper, &SessionKeeper::ended, this, &FloodClient::endedByServer);
    connect(m_keeper, &SessionKeeper::resumeStopped, this, &FloodClient::resumeStopped);
    connect(m_keeper, &SessionKeeper::stateChanged, this,
            [this](SessionKeeper::State, SessionKeeper::State to) {
                if (to != SessionKeeper::State::Holding) {
                    m_pings->stop();
                    return;
                }
                // As in the window: the ping phase starts again with each session.
                m_pings->start();
                emit loggedIn();
            });
}

void FloodClient::logIn(const QString &username, const QString &password)
{
    m_keeper->logIn(username, password);
}

bool FloodClient::isLoggedIn() const
{
    return m_keeper->state() == SessionKeeper::State::Holding;
}

} // namespace Brellow
