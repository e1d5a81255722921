#pragma once

#include <net/sessionmachine.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace Brellow {

class Receiver;

// The session logic on a real link: a SessionMachine driven by the Receiver's
// datagrams, a steady clock and one timer, its decisions carried out on the
// Receiver and told as signals. Holds what it needs to log in again for this run
// only: the user name and the password's wire digest, in memory and nowhere else.
// The window and the flood tool show what it says; neither decides anything about
// logins.
class SessionKeeper : public QObject
{
    Q_OBJECT

public:
    using State = SessionMachine::State;
    using Stop = SessionMachine::Stop;
    using End = SessionMachine::End;
    using Timings = SessionMachine::Timings;
    // At exit, how long a login still unanswered may take to be answered, so that the
    // session it brings is logged out rather than left to the server.
    static constexpr int ExitWaitMs = 500;

    explicit SessionKeeper(Receiver *receiver, QObject *parent = nullptr);
    SessionKeeper(Receiver *receiver, const Timings &timings, quint32 seed,
                  QObject *parent = nullptr);
    ~SessionKeeper() override;

    // The site's "resume" key; 0, and so until it is set, turns resuming off.
    void setResumeLimitMs(qint64 ms) { m_machine.setResumeLimitMs(ms); }
    qint64 resumeLimitMs() const { return m_machine.resumeLimitMs(); }

    State state() const { return m_machine.state(); }
    QString username() const { return m_machine.username(); }
    bool hasCredentials() const { return m_machine.hasCredentials(); }
    // Whether any datagram came from the server since the last login went out.
    bool heardSinceLogin() const { return m_machine.heardSinceLogin(); }

    // The agent's login; false while one is under way or held.
    bool logIn(const QString &username, const QString &password);
    // The agent's login got no session in time.
    void loginTimedOut();
    // The agent's logout: ends the session and anything under way.
    void logOut();
    // The link itself failed (a server that cannot be verified): nothing more may go
    // over it, so a login under way and a session held both end here.
    void linkFailed();
    // The pings went unanswered: asks the server whether it is there at all; if it
    // answers, the session is gone and resuming starts.
    void linkLost();
    // Brellow is leaving: logs out the held session, and waits at most waitMs for the
    // answer to a login still unanswered, to log out the session it brings.
    void finish(int waitMs = ExitWaitMs);

signals:
    void stateChanged(Brellow::SessionMachine::State from, Brellow::SessionMachine::State to);
    // Each "login" sent: the first of an attempt (repeat 0) and its repeats.
    void loginSent(const QString &username, int repeat);
    void loginRefused();
    void ended(Brellow::SessionMachine::End how);
    void resumeStarted(int firstInMs);
    // A resume attempt went out; attempt counts from 1. It has waitMs for its
    // answer, then the next one goes.
    void resumeAttempt(int attempt, int waitMs);
    // A resume attempt got no session in its time.
    void resumeAttemptFailed(int attempt, bool serverHeard);
    void resumed(int attempts);
    void resumeStopped(Brellow::SessionMachine::Stop why);
    void strayLoggedOut();
    void refusalWhileHeld();
    // At exit: waiting for the answer to a login, and how that ended.
    void exitWaiting(int waitMs);
    void exitWaitOver(bool answered);

private:
    class Link;

    qint64 now() const { return m_clock.elapsed(); }
    void rearm();

    Receiver *m_receiver;
    std::unique_ptr<Link> m_link;
    SessionMachine m_machine;
    QElapsedTimer m_clock;
    QTimer *m_timer;
};

} // namespace Brellow
