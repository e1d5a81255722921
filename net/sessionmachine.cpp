#include <net/sessionmachine.h>

#include <QtGlobal>

namespace Brellow {

SessionMachine::SessionMachine(Port &port, const Timings &timings, quint32 seed)
    : m_port(port), m_timings(timings), m_backoff(seed), m_random(seed ^ 0x5e55u)
{
}

SessionMachine::~SessionMachine()
{
    wipe(m_digest);
    wipe(m_pendingDigest);
}

void SessionMachine::wipe(QString &text)
{
    // The digest is as good as the password to the server: this object's copy is
    // overwritten before it goes. The copies made for each datagram sent are not
    // reached; this only keeps the held one from outliving the session here.
    text.fill(QLatin1Char('0'));
    text.clear();
}

void SessionMachine::setState(State to)
{
    const State from = m_state;
    if (from == to)
        return;
    m_state = to;
    m_port.stateChanged(from, to);
}

void SessionMachine::clearTimers()
{
    m_repeatAtMs = -1;
    m_attemptAtMs = -1;
    m_settleAtMs = -1;
}

bool SessionMachine::awaitingAnswer(qint64 nowMs) const
{
    // Each login has its own answer: a session of its own on a server that gives each
    // login one, a doubled datagram the same one again. Fewer answers than logins since
    // the agent's, and one may still be on its way.
    return m_answers.size() < m_loginsSent && nowMs < m_lastLoginMs + m_timings.lateMs;
}

qint64 SessionMachine::nextDeadlineMs() const
{
    qint64 next = -1;
    for (const qint64 at : {m_repeatAtMs, m_attemptAtMs, m_settleAtMs}) {
        if (at >= 0 && (next < 0 || at < next))
            next = at;
    }
    return next;
}

// The agent's side.

bool SessionMachine::logIn(const QString &username, const QString &digest, qint64 nowMs)
{
    switch (m_state) {
    case State::Idle:
    case State::TimedOut:
    case State::Left:
    case State::Settling:
        logInOrSettle(username, digest, nowMs);
        return true;
    case State::LoggingIn:
    case State::Holding:
    case State::Resuming:
    case State::Exited:
        break;
    }
    return false;
}

void SessionMachine::logInOrSettle(const QString &username, const QString &digest, qint64 nowMs)
{
    // A new agent, or the same one anew: the ends and the back-off of the last
    // session are not this one's.
    m_backoff.reset();
    m_ends.clear();
    m_attempt = 0;
    clearTimers();
    wipe(m_digest);
    m_username.clear();
    wipe(m_pendingDigest);
    // An answer to the last attempt may still be on its way, a repeat's even when an
    // earlier one was answered: nothing could tell it from the answer to this one.
    if (awaitingAnswer(nowMs)) {
        m_pendingUsername = username;
        m_pendingDigest = digest;
        m_settleAtMs = m_lastLoginMs + m_timings.lateMs;
        setState(State::Settling);
        return;
    }
    m_username = username;
    m_digest = digest;
    startLogin(nowMs);
}

void SessionMachine::startLogin(qint64 nowMs)
{
    // Whatever was answered before belongs to logins given up; a copy of such an
    // answer may still come within lateMs of the first.
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
        if (!it.key().isEmpty())
            m_spent.insert(it.key(), it.value());
    }
    m_loginsSent = 0;
    m_answers.clear();
    setState(State::LoggingIn);
    sendAttempt(nowMs);
}

void SessionMachine::sendAttempt(qint64 nowMs)
{
    m_heard = false;
    m_unanswered = true;
    m_lastLoginMs = nowMs;
    m_loginsThisAttempt = 1;
    ++m_loginsSent;
    m_port.sendLogin(m_username, m_digest);
    // Any answer at all tells a server that is there from one that is not.
    m_port.sendTest();
    m_port.loginSent(m_username, 0);
    m_repeatAtMs = m_timings.repeats > 0 ? nowMs + m_timings.repeatMs : -1;
}

void SessionMachine::loginTimedOut(qint64 nowMs)
{
    Q_UNUSED(nowMs)
    if (m_state != State::LoggingIn)
        return;
    m_repeatAtMs = -1;
    setState(State::TimedOut);
}

void SessionMachine::abandon()
{
    clearTimers();
    wipe(m_digest);
    m_username.clear();
    wipe(m_pendingDigest);
    m_pendingUsername.clear();
}

void SessionMachine::sendLogout(const QString &sessionId, qint64 nowMs)
{
    m_port.sendLogout(sessionId);
    m_lastLogoutMs = nowMs;
}

void SessionMachine::logOut(qint64 nowMs)
{
    switch (m_state) {
    case State::Holding:
        sendLogout(m_sessionId, nowMs);
        m_sessionId.clear();
        m_unanswered = false;
        abandon();
        setState(State::Left);
        break;
    case State::LoggingIn:
    case State::TimedOut:
    case State::Resuming:
    case State::Settling:
        abandon();
        setState(State::Left);
        break;
    case State::Idle:
    case State::Left:
    case State::Exited:
        break;
    }
}

void SessionMachine::exit(qint64 nowMs)
{
    if (m_state == State::Exited)
        return;
    if (m_state == State::Holding) {
        sendLogout(m_sessionId, nowMs);
        m_sessionId.clear();
        m_unanswered = false;
    }
    abandon();
    setState(State::Exited);
}

// The server's side.

void SessionMachine::take(const QString &sessionId, qint64 nowMs)
{
    m_unanswered = false;
    m_repeatAtMs = -1;
    m_attemptAtMs = -1;
    m_sessionId = sessionId;
    m_heldSinceMs = nowMs;
    m_linkLost = false;
    m_port.takeSession(sessionId);
}

void SessionMachine::loginAnswered(const QString &sessionId, qint64 nowMs)
{
    m_heard = true;
    for (auto it = m_spent.begin(); it != m_spent.end();)
        it = nowMs >= it.value() + m_timings.lateMs ? m_spent.erase(it) : std::next(it);
    // A copy of an answer that belongs to a login given up: logged out already.
    if (m_spent.contains(sessionId))
        return;
    if (!m_answers.contains(sessionId))
        m_answers.insert(sessionId, nowMs);
    const bool refusal = sessionId.isEmpty();
    switch (m_state) {
    case State::Idle:
        // Confirmed without our asking in this run: shown, but not resumable.
        if (!refusal) {
            take(sessionId, nowMs);
            setState(State::Holding);
        }
        break;
    case State::LoggingIn:
    case State::TimedOut:
        if (refusal) {
            if (m_state == State::TimedOut)
                break;
            // Told while the credentials are still there to name the user.
            m_unanswered = false;
            m_port.loginRefused();
            abandon();
            setState(State::Left);
            break;
        }
        take(sessionId, nowMs);
        setState(State::Holding);
        break;
    case State::Holding:
        if (refusal) {
            // A refusal of a login repeated after the server had taken the first
            // one: the session it gave stays ours, and the pings tell should it not.
            m_port.refusalWhileHeld();
            break;
        }
        // The answer to a repeat: a server that replaces a client's session with
        // each login has replaced ours with this one.
        if (sessionId != m_sessionId)
            take(sessionId, m_heldSinceMs);
        break;
    case State::Resuming:
        if (refusal) {
            m_unanswered = false;
            giveUp(Stop::Refused);
            break;
        }
        take(sessionId, nowMs);
        setState(State::Holding);
        m_port.resumed(m_attempt);
        break;
    case State::Left:
    case State::Settling:
    case State::Exited:
        m_unanswered = false;
        if (!refusal) {
            sendLogout(sessionId, nowMs);
            m_port.strayLoggedOut(sessionId);
        }
        break;
    }
}

void SessionMachine::endReceived(qint64 nowMs)
{
    if (m_lastLogoutMs >= 0 && nowMs < m_lastLogoutMs + m_timings.lateMs)
        return;
    if (m_state == State::Holding) {
        m_port.dropSession();
        endHeld(End::ByServer, nowMs);
    }
}

void SessionMachine::linkLost(qint64 nowMs)
{
    Q_UNUSED(nowMs)
    // Is the server gone, or only our session? A server that forgot the session
    // without saying so still answers a "test".
    m_linkLost = true;
    m_port.sendTest();
}

void SessionMachine::datagramReceived(qint64 nowMs)
{
    Q_UNUSED(nowMs)
    m_heard = true;
    m_linkLost = false;
}

void SessionMachine::testAnswered(qint64 nowMs)
{
    m_heard = true;
    if (m_state == State::Holding && m_linkLost) {
        m_port.dropSession();
        endHeld(End::Vanished, nowMs);
    }
}

void SessionMachine::endHeld(End how, qint64 nowMs)
{
    m_sessionId.clear();
    m_linkLost = false;
    m_port.ended(how);
    // Only a session that held for a while says the server is well again.
    if (nowMs - m_heldSinceMs >= m_timings.stableMs)
        m_backoff.reset();
    m_ends.append(nowMs);
    while (!m_ends.isEmpty() && m_ends.first() <= nowMs - m_timings.endsWithinMs)
        m_ends.removeFirst();
    if (m_digest.isEmpty() || m_resumeLimitMs <= 0)
        return giveUp(Stop::Off);
    if (m_ends.size() >= m_timings.endsToStop)
        return giveUp(Stop::EndedRepeatedly);

    m_attempt = 0;
    m_resumingSinceMs = nowMs;
    int firstInMs = m_backoff.nextWaitMs();
    if (firstInMs == 0)
        firstInMs = int(m_random.bounded(m_timings.firstSpreadMs + 1));
    m_attemptAtMs = nowMs + firstInMs;
    m_repeatAtMs = -1;
    setState(State::Resuming);
    m_port.resumeStarted(firstInMs);
}

void SessionMachine::giveUp(Stop why)
{
    abandon();
    m_attempt = 0;
    setState(State::Left);
    m_port.stopped(why);
}

void SessionMachine::timerFired(qint64 nowMs)
{
    if (m_settleAtMs >= 0 && nowMs >= m_settleAtMs) {
        m_settleAtMs = -1;
        if (m_state == State::Settling) {
            m_username = m_pendingUsername;
            m_digest = m_pendingDigest;
            m_pendingUsername.clear();
            wipe(m_pendingDigest);
            m_unanswered = false;
            startLogin(nowMs);
        }
    }
    if (m_attemptAtMs >= 0 && nowMs >= m_attemptAtMs) {
        m_attemptAtMs = -1;
        if (m_state == State::Resuming)
            nextAttempt(nowMs);
    }
    if (m_repeatAtMs >= 0 && nowMs >= m_repeatAtMs) {
        m_repeatAtMs = -1;
        if (m_state == State::LoggingIn || m_state == State::Resuming)
            repeat(nowMs);
    }
}

void SessionMachine::nextAttempt(qint64 nowMs)
{
    if (m_attempt > 0 && m_unanswered)
        m_port.resumeAttemptFailed(m_attempt, m_heard);
    if (nowMs - m_resumingSinceMs >= m_resumeLimitMs)
        return giveUp(Stop::Expired);
    ++m_attempt;
    // Each attempt has until the next one for its answer.
    const int waitMs = m_backoff.nextWaitMs();
    m_attemptAtMs = nowMs + waitMs;
    m_port.resumeAttempt(m_attempt, waitMs);
    sendAttempt(nowMs);
}

void SessionMachine::repeat(qint64 nowMs)
{
    if (!m_unanswered || m_loginsThisAttempt > m_timings.repeats)
        return;
    // While resuming, a server that has not answered the attempt's test is not there
    // yet: saying the login again would undo the back-off, and a floor of clients
    // would come back to it in step.
    if (m_state == State::Resuming && !m_heard) {
        m_repeatAtMs = nowMs + m_timings.repeatMs;
        return;
    }
    // The same datagram again: lost on the way there or back.
    m_port.sendLogin(m_username, m_digest);
    if (!m_heard)
        m_port.sendTest();
    m_port.loginSent(m_username, m_loginsThisAttempt);
    ++m_loginsThisAttempt;
    ++m_loginsSent;
    m_lastLoginMs = nowMs;
    if (m_loginsThisAttempt <= m_timings.repeats)
        m_repeatAtMs = nowMs + m_timings.repeatMs;
}

} // namespace Brellow
