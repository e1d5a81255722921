#pragma once

#include <net/backoff.h>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QRandomGenerator>
#include <QString>

namespace Brellow {

// Brellow's one session logic, without sockets or timers: the agent's login and its
// repeats, the resume after the server ended the session, giving up, the logout at
// exit, and what each answer of the server means. Time comes in with each event (ms
// on any steady clock), and the machine names the next moment it wants to be woken
// (nextDeadlineMs); what it sends and tells goes out through its Port.
//
// The states and what each event does in them. "-": nothing; "abandon": the login
// under way is given up (its answer, should it still come, is logged out); "->X": the
// next state; "LI/S": LoggingIn, or Settling (below).
//
// clang-format off
//   state     | Login   | Timeout   | Logout        | Exit          | Ack(id)      | Ack()        | Ended     | Timer
//   ----------+---------+-----------+---------------+---------------+--------------+--------------+-----------+-------------
//   Idle      | ->LI/S  | -         | -             | ->Exited      | take ->Hold* | -            | -         | -
//   LoggingIn | -       | ->TimedOut| abandon ->Left| ->Exited      | take ->Hold  | refused ->Left| -        | repeat (<=2)
//   TimedOut  | ->LI/S  | -         | abandon ->Left| ->Exited      | take ->Hold  | -            | -         | -
//   Holding   | -       | -         | logout ->Left | logout ->Exit.| take newer   | keep session | ->Resuming| -
//   Resuming  | -       | -         | abandon ->Left| ->Exited      | take ->Hold  | stop ->Left  | -         | attempt, repeat, stop
//   Left      | ->LI/S  | -         | -             | ->Exited      | log it out   | -            | -         | -
//   Settling  | replace | -         | ->Left        | ->Exited      | log it out   | -            | -         | send ->LoggingIn
//   Exited    | -       | -         | -             | -             | log it out   | -            | -         | -
// clang-format on
//
//   * Idle takes a session the server confirms unasked (the agent's own login from a
//     run before): held, but without the credentials to resume it.
//   LI/S: LoggingIn at once, or Settling while an earlier login sent less than lateMs
//     ago may still be answered (fewer answers than logins so far); the new login
//     goes when that time is over, so an answer that comes meanwhile cannot be taken
//     for it. In every state a copy of an answer to a login given up (within lateMs
//     of the first copy) is dropped. The protocol names no login in its answer: an
//     answer later than lateMs after its login would count as the next login's.
//   Ended: the server ended the held session: a "logout_ack" or "shutdown_ack" that
//     answers no logout of ours, or a server that answers "test" but no longer knows
//     the session. The two acks name no session, so one that comes within lateMs of
//     a logout we sent is that logout's answer (or a copy of it) and ends nothing; a
//     real end missed so is answered again to the next ping. (A copy of an end that
//     the network delays past the next session's confirmation ends that one: it is
//     resumed.) Resuming, unless there are no credentials, resuming is off, or this
//     was the endsToStop-th end within endsWithinMs: then Left, and the agent is told.
//   Resuming's timer: attempts spaced by the back-off, which goes on from one end to
//     the next and starts over only after a session held for stableMs; a repeat of an
//     attempt's login while the server answers its "test" but not the login; the stop
//     once the resume limit has run out.
class SessionMachine
{
public:
    enum class State
    {
        Idle,      // no session, no credentials, no login under way
        LoggingIn, // the agent's login is on its way
        TimedOut,  // the agent's login got no answer in time; a late one still counts
        Holding,   // logged in
        Resuming,  // the server ended the session; logging in again
        Left,      // the agent logged out, or the machine gave up: answers are logged out
        Settling,  // the agent's next login waits for the answer to an abandoned one
        Exited     // Brellow is leaving; final
    };
    enum class Stop
    {
        Off,            // nothing to resume with: no credentials, or resuming is off
        Refused,        // the server refused the credentials
        Expired,        // the resume limit ran out before the server took the session back
        EndedRepeatedly // the server ended the session endsToStop times in endsWithinMs
    };
    enum class End
    {
        ByServer, // an end the agent did not ask for
        Vanished  // the server answers, but no longer for this session
    };

    struct Timings
    {
        // A login without an answer goes again after repeatMs, at most `repeats`
        // times: within the login's 5 s, so that a datagram lost on the way there or
        // back does not fail it, and few enough not to open many sessions on a
        // server that does not merge them.
        int repeatMs = 1000;
        int repeats = 2;
        // How long after it went an unanswered login may still be answered.
        int lateMs = 3000;
        // The first resume attempt after a server's end goes within this much,
        // at random, so that a floor of clients does not come back at once.
        int firstSpreadMs = 2000;
        // A resumed session held this long starts the back-off over.
        qint64 stableMs = 2 * 60 * 1000;
        // This many ends by the server within endsWithinMs stop the resuming.
        int endsToStop = 3;
        qint64 endsWithinMs = 10 * 60 * 1000;
    };

    // What the machine sends and tells. The reports have empty defaults.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual void sendLogin(const QString &username, const QString &digest) = 0;
        virtual void sendTest() = 0;
        // Requests carry sessionId from now on.
        virtual void takeSession(const QString &sessionId) = 0;
        // A "logout" for sessionId; a held session is forgotten at once.
        virtual void sendLogout(const QString &sessionId) = 0;
        // Forgets the held session without a word to the server.
        virtual void dropSession() = 0;

        virtual void stateChanged(State from, State to)
        {
            Q_UNUSED(from)
            Q_UNUSED(to)
        }
        // Each "login" sent: repeat 0 is an attempt's first.
        virtual void loginSent(const QString &username, int repeat)
        {
            Q_UNUSED(username)
            Q_UNUSED(repeat)
        }
        virtual void ended(End how) { Q_UNUSED(how) }
        virtual void resumeStarted(int firstInMs) { Q_UNUSED(firstInMs) }
        virtual void resumeAttempt(int attempt, int nextInMs)
        {
            Q_UNUSED(attempt)
            Q_UNUSED(nextInMs)
        }
        virtual void resumeAttemptFailed(int attempt, bool heard)
        {
            Q_UNUSED(attempt)
            Q_UNUSED(heard)
        }
        virtual void resumed(int attempts) { Q_UNUSED(attempts) }
        virtual void stopped(Stop why) { Q_UNUSED(why) }
        // The agent's own login was refused.
        virtual void loginRefused() {}
        // A confirmation nobody waits for any more, logged out again.
        virtual void strayLoggedOut(const QString &sessionId) { Q_UNUSED(sessionId) }
        // A refusal while a session is held: the session is kept.
        virtual void refusalWhileHeld() {}
    };

    SessionMachine(Port &port, const Timings &timings, quint32 seed);
    ~SessionMachine();
    SessionMachine(const SessionMachine &) = delete;
    SessionMachine &operator=(const SessionMachine &) = delete;

    // How long a session the server ended is resumed: the site's "resume" key, which
    // its owner hands in. 0, and so until then, turns resuming off.
    void setResumeLimitMs(qint64 ms) { m_resumeLimitMs = ms; }
    qint64 resumeLimitMs() const { return m_resumeLimitMs; }
    const Timings &timings() const { return m_timings; }

    State state() const { return m_state; }
    QString username() const { return m_username; }
    QString sessionId() const { return m_sessionId; }
    bool hasCredentials() const { return !m_digest.isEmpty(); }
    // Whether anything came from the server since the last attempt's first login.
    bool heardSinceLogin() const { return m_heard; }
    int resumeAttempts() const { return m_attempt; }
    // A login of ours has had no answer yet and may still get one.
    bool awaitingAnswer(qint64 nowMs) const;
    // When the machine wants timerFired; -1: never.
    qint64 nextDeadlineMs() const;

    // The agent's login, the password in its wire form. False (and nothing
    // happens) while logged in, logging in or after Exit.
    bool logIn(const QString &username, const QString &digest, qint64 nowMs);
    // The agent's login got no session in time.
    void loginTimedOut(qint64 nowMs);
    // The agent's logout: final for everything under way.
    void logOut(qint64 nowMs);
    // Brellow is leaving: a held session is logged out, nothing more is sent but
    // the logout of a session that is still confirmed.
    void exit(qint64 nowMs);
    // A "login_ack"; an empty sessionId is a refusal.
    void loginAnswered(const QString &sessionId, qint64 nowMs);
    // A "logout_ack" or "shutdown_ack": the answer to a logout of ours, or the
    // server's end of the held session.
    void endReceived(qint64 nowMs);
    // Pings go unanswered: the next "test" answered says whether only the session is gone.
    void linkLost(qint64 nowMs);
    // Any datagram from the server but a "test_ack".
    void datagramReceived(qint64 nowMs);
    void testAnswered(qint64 nowMs);
    void timerFired(qint64 nowMs);

private:
    void setState(State to);
    void startLogin(qint64 nowMs);
    void sendAttempt(qint64 nowMs);
    void endHeld(End how, qint64 nowMs);
    void nextAttempt(qint64 nowMs);
    void repeat(qint64 nowMs);
    void giveUp(Stop why);
    void abandon();
    void logInOrSettle(const QString &username, const QString &digest, qint64 nowMs);
    void take(const QString &sessionId, qint64 nowMs);
    void sendLogout(const QString &sessionId, qint64 nowMs);
    void wipe(QString &text);
    void clearTimers();

    Port &m_port;
    Timings m_timings;
    Backoff m_backoff;
    QRandomGenerator m_random;
    qint64 m_resumeLimitMs = 0;
    State m_state = State::Idle;
    QString m_username;
    QString m_digest;
    QString m_sessionId;
    // Settling: the agent's next login, sent when the wait is over.
    QString m_pendingUsername;
    QString m_pendingDigest;
    // A login of the current (or last) attempt went, and nothing has answered it.
    bool m_unanswered = false;
    qint64 m_lastLoginMs = 0;
    // When the last "logout" went: its answer may come until lateMs after it.
    qint64 m_lastLogoutMs = -1;
    // Since the agent's login: the logins sent, and their answers by session id (a
    // refusal's is empty) with when each first came. A server gives each login a
    // session id of its own.
    int m_loginsSent = 0;
    QHash<QString, qint64> m_answers;
    // Answers to logins given up, with when they came: copies may follow for lateMs.
    QHash<QString, qint64> m_spent;
    int m_loginsThisAttempt = 0;
    bool m_heard = false;
    bool m_linkLost = false;
    int m_attempt = 0;
    qint64 m_repeatAtMs = -1;
    qint64 m_attemptAtMs = -1;
    qint64 m_settleAtMs = -1;
    qint64 m_resumingSinceMs = 0;
    qint64 m_heldSinceMs = 0;
    QList<qint64> m_ends;
};

} // namespace Brellow

Q_DECLARE_METATYPE(Brellow::SessionMachine::State)
Q_DECLARE_METATYPE(Brellow::SessionMachine::Stop)
Q_DECLARE_METATYPE(Brellow::SessionMachine::End)
