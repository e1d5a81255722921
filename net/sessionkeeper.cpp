/*
 * Drives a SessionMachine from Qt: Receiver signals and the public calls each feed the machine an
 * event stamped with now(), and after every event rearm sets the one single-shot timer to the
 * machine's next deadline. The machine acts through the nested Link port, which forwards its
 * requests to the Receiver and its reports to this object's signals. Session keeping is turned on
 * in the Receiver, so login and end answers reach the machine instead of changing the session
 * directly.
 */
#include <net/sessionkeeper.h>

#include <net/receiver.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <limits>

namespace Brellow {

// The machine's port on the Receiver: what it sends goes out there, what it tells
// goes out as the keeper's signals.
class SessionKeeper::Link : public SessionMachine::Port
{
public:
    Link(SessionKeeper &keeper, Receiver &receiver) : m_keeper(keeper), m_receiver(receiver) {}

    // Set from each loginAnswered before the machine sees it, so takeSession hands the Receiver
    // the links that came with that answer.
    QVariantList mediaLinks;

    void sendLogin(const QString &username, const QString &digest) override
    {
        m_receiver.loginWithDigest(username, digest);
    }
    void sendTest() override { m_receiver.test(); }
    void takeSession(const QString &sessionId) override
    {
        m_receiver.takeSession(sessionId, mediaLinks);
    }
    void sendLogout(const QString &sessionId) override { m_receiver.logoutSession(sessionId); }
    void dropSession() override { m_receiver.dropSession(); }

    void stateChanged(State from, State to) override { emit m_keeper.stateChanged(from, to); }
    void loginSent(const QString &username, int repeat) override
    {
        emit m_keeper.loginSent(username, repeat);
    }
    void ended(End how) override { emit m_keeper.ended(how); }
    void resumeStarted(int firstInMs) override { emit m_keeper.resumeStarted(firstInMs); }
    void resumeAttempt(int attempt, int nextInMs) override
    {
        emit m_keeper.resumeAttempt(attempt, nextInMs);
    }
    void resumeAttemptFailed(int attempt, bool heard) override
    {
        emit m_keeper.resumeAttemptFailed(attempt, heard);
    }
    void resumed(int attempts) override { emit m_keeper.resumed(attempts); }
    void stopped(Stop why) override { emit m_keeper.resumeStopped(why); }
    void loginRefused() override { emit m_keeper.loginRefused(); }
    // The stray session id is dropped; the keeper's signal carries none.
    void strayLoggedOut(const QString &) override { emit m_keeper.strayLoggedOut(); }
    void refusalWhileHeld() override { emit m_keeper.refusalWhileHeld(); }

private:
    SessionKeeper &m_keeper;
    Receiver &m_receiver;
};

SessionKeeper::SessionKeeper(Receiver *receiver, QObject *parent)
    : SessionKeeper(receiver, Timings{}, QRandomGenerator::system()->generate(), parent)
{
}

SessionKeeper::SessionKeeper(Receiver *receiver, const Timings &timings, quint32 seed,
                             QObject *parent)
    : QObject(parent), m_receiver(receiver), m_link(std::make_unique<Link>(*this, *receiver)),
      m_machine(*m_link, timings, seed), m_timer(new QTimer(this))
{
    // Registered so that these enums can travel through queued signal connections and QVariant.
    qRegisterMetaType<SessionMachine::State>();
    qRegisterMetaType<SessionMachine::Stop>();
    qRegisterMetaType<SessionMachine::End>();
    m_clock.start();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_machine.timerFired(now());
        rearm();
    });

    // With keeping on, the Receiver only reports login and end answers, and the machine decides
    // what they do.
    m_receiver->setSessionKeeping(true);
    connect(m_receiver, &Receiver::datagramReceived, this, [this] {
        m_machine.datagramReceived(now());
        rearm();
    });
    connect(m_receiver, &Receiver::testAnswered, this, [this] {
        m_machine.testAnswered(now());
        rearm();
    });
    connect(m_receiver, &Receiver::loginAnswered, this,
            [this](const QString &sessionId, const QVariantList &mediaLinks) {
                m_link->mediaLinks = mediaLinks;
                m_machine.loginAnswered(sessionId, now());
                rearm();
            });
    connect(m_receiver, &Receiver::endReceived, this, [this] {
        m_machine.endReceived(now());
        rearm();
    });
}

// The Receiver may be gone already (a sibling under the same parent): nothing of it
// is touched here.
SessionKeeper::~SessionKeeper() = default;

void SessionKeeper::rearm()
{
    // A negative deadline means nothing is pending; otherwise the delay is clamped to 0..INT_MAX,
    // so a deadline already past fires at once. Example: a deadline of 12000 at now 11500 arms 500
    // ms.
    const qint64 at = m_machine.nextDeadlineMs();
    if (at < 0) {
        m_timer->stop();
        return;
    }
    m_timer->start(int(qBound<qint64>(0, at - now(), qint64(std::numeric_limits<int>::max()))));
}

bool SessionKeeper::logIn(const QString &username, const QString &password)
{
    const bool started = m_machine.logIn(username, Receiver::hashPassword(password), now());
    rearm();
    return started;
}

void SessionKeeper::loginTimedOut()
{
    m_machine.loginTimedOut(now());
    rearm();
}

void SessionKeeper::logOut()
{
    m_machine.logOut(now());
    rearm();
}

void SessionKeeper::linkFailed()
{
    // The four active states are logged out; idle and ended states are left as they are.
    switch (state()) {
    case State::LoggingIn:
    case State::Settling:
    case State::Holding:
    case State::Resuming:
        logOut();
        break;
    case State::Idle:
    case State::TimedOut:
    case State::Left:
    case State::Exited:
        break;
    }
}

void SessionKeeper::linkLost()
{
    m_machine.linkLost(now());
    rearm();
}

void SessionKeeper::finish(int waitMs)
{
    // The machine learns of the exit first; the wait below runs only while it still awaits an
    // answer to a login under way and waitMs is positive.
    m_machine.exit(now());
    rearm();
    if (!m_machine.awaitingAnswer(now()) || waitMs <= 0)
        return;
    emit exitWaiting(waitMs);
    bool answered = false;
    // A strayLoggedOut during the wait means the pending login was confirmed and logged out again,
    // and answered records that for exitWaitOver.
    const QMetaObject::Connection stray =
        connect(this, &SessionKeeper::strayLoggedOut, this, [&answered] { answered = true; });
    // Only the socket's datagrams matter now; a short wake-up keeps the wait bounded
    // whatever else the event loop holds.
    const QDeadlineTimer deadline(waitMs);
    QTimer wake;
    wake.start(10);
    // Example: with waitMs 500 and no datagram, about fifty 10 ms wake-ups pass before the
    // deadline ends the loop.
    while (m_machine.awaitingAnswer(now()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    // Disconnected before returning, because the lambda holds a reference to the local answered.
    disconnect(stray);
    emit exitWaitOver(answered);
}

} // namespace Brellow
