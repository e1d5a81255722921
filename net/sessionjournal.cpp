/*
 * Subscribes to the SessionKeeper's signals and turns each into one English line passed to the
 * Writer given at construction. Most signals get a lambda; state changes and resume stops go to
 * member slots, because only some of their values produce a line. Usernames and the resume limit
 * are read from the keeper when the signal arrives, not carried by it.
 */
#include <net/sessionjournal.h>

#include <net/sessionkeeper.h>

namespace Brellow {

SessionJournal::SessionJournal(SessionKeeper *keeper, Writer write, QObject *parent)
    : QObject(parent), m_keeper(keeper), m_write(std::move(write))
{
    connect(keeper, &SessionKeeper::stateChanged, this, &SessionJournal::onStateChanged);
    // A repeat of 0 reads as the first sending; any other value reads as a sending again.
    connect(keeper, &SessionKeeper::loginSent, this, [this](const QString &user, int repeat) {
        m_write(repeat == 0
                    ? QStringLiteral("login sent for user %1").arg(user)
                    : QStringLiteral("login sent again for user %1 (no answer yet)").arg(user));
    });
    connect(keeper, &SessionKeeper::loginRefused, this, [this] {
        m_write(QStringLiteral("login refused for user %1").arg(m_keeper->username()));
    });
    connect(keeper, &SessionKeeper::ended, this, [this](SessionMachine::End how) {
        // Only End::Vanished gets its own wording; every other End reads as an end by the server.
        m_write(how == SessionMachine::End::Vanished
                    ? QStringLiteral("the server answers, but not for this session")
                    : QStringLiteral("session ended by the server"));
    });
    connect(keeper, &SessionKeeper::resumeStarted, this, [this] {
        m_write(QStringLiteral("resuming the session of user %1 (for up to %2 min)")
                    .arg(m_keeper->username())
                    .arg(m_keeper->resumeLimitMs() / 60000.0, 0, 'g', 4));
    });
    connect(keeper, &SessionKeeper::resumeAttempt, this, [this](int attempt, int waitMs) {
        m_write(QStringLiteral("resume attempt %1 (the next in %2 s without an answer)")
                    .arg(attempt)
                    .arg(waitMs / 1000.0, 0, 'f', 1));
    });
    connect(keeper, &SessionKeeper::resumeAttemptFailed, this, [this](int attempt, bool heard) {
        m_write(QStringLiteral("resume attempt %1: no session (%2)")
                    .arg(attempt)
                    .arg(heard ? QStringLiteral("the server answers")
                               : QStringLiteral("the server is silent")));
    });
    connect(keeper, &SessionKeeper::resumed, this, [this](int attempts) {
        m_write(QStringLiteral("session resumed for user %1 after %2 attempt(s)")
                    .arg(m_keeper->username())
                    .arg(attempts));
    });
    // A member slot, so that a switch over Stop can give each reason its own line.
    connect(keeper, &SessionKeeper::resumeStopped, this, &SessionJournal::onResumeStopped);
    connect(keeper, &SessionKeeper::strayLoggedOut, this, [this] {
        m_write(QStringLiteral("a login confirmed after the agent's logout: logged out again"));
    });
    connect(keeper, &SessionKeeper::refusalWhileHeld, this, [this] {
        m_write(QStringLiteral("a repeated login refused while the session is held: the "
                               "session is kept"));
    });
    connect(keeper, &SessionKeeper::exitWaiting, this, [this](int waitMs) {
        m_write(QStringLiteral("exit: waiting up to %1 ms for the answer to the login under way")
                    .arg(waitMs));
    });
    connect(keeper, &SessionKeeper::exitWaitOver, this, [this](bool answered) {
        m_write(answered ? QStringLiteral("exit: the login under way was confirmed and logged out")
                         : QStringLiteral("exit: no answer to the login under way"));
    });
}

void SessionJournal::onStateChanged(SessionMachine::State from, SessionMachine::State to)
{
    using State = SessionMachine::State;
    // Reaching Holding from Resuming is already logged through the resumed signal, so only other
    // paths into Holding log an accepted login; Holding to Exited logs the logout at exit, and
    // every other transition writes nothing.
    if (to == State::Holding && from != State::Resuming)
        m_write(QStringLiteral("login accepted for user %1").arg(m_keeper->username()));
    else if (from == State::Holding && to == State::Exited)
        m_write(QStringLiteral("logout at exit"));
}

void SessionJournal::onResumeStopped(SessionMachine::Stop why)
{
    switch (why) {
    // Stop::Off writes no line.
    case SessionMachine::Stop::Off:
        break;
    case SessionMachine::Stop::Refused:
        m_write(QStringLiteral("resume stopped: the server refused the login"));
        break;
    case SessionMachine::Stop::Expired:
        m_write(QStringLiteral("resume stopped: the server did not take the session back in time"));
        break;
    case SessionMachine::Stop::EndedRepeatedly:
        m_write(
            QStringLiteral("resume stopped: the server ended the session %1 times within %2 min")
                .arg(SessionMachine::Timings{}.endsToStop)
                .arg(SessionMachine::Timings{}.endsWithinMs / 60000));
        break;
    }
}

} // namespace Brellow
