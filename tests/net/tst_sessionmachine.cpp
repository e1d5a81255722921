#include <net/sessionmachine.h>

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <map>

using namespace Brellow;
using State = SessionMachine::State;
using Stop = SessionMachine::Stop;

// The session logic on simulated time: scripted sequences of the agent's and the
// server's events, and a seeded random run of many sequences over a lossy,
// doubling, reordering network, checked against what must always hold.
class TestSessionMachine : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void randomRuns();
};

namespace {

constexpr int LoginsPerAttempt = 3; // the first and two repeats
// The resume limit the tests give the machine, as a site does by default.
constexpr qint64 HourMs = 60 * 60 * 1000;

// What the machine sends, kept as a server and a window would see it, with the
// checks that must hold whatever the sequence.
class Recorder : public SessionMachine::Port
{
public:
    qint64 now = 0;
    SessionMachine *machine = nullptr;
    QStringList violations;

    // Sent.
    int logins = 0;
    int tests = 0;
    QStringList loggedOut; // "logout" datagrams, by session id
    QString held;          // the session requests carry
    QList<Stop> stops;
    int refusals = 0;
    int resumes = 0;
    // Each attempt's logins, and when the agent last logged out or left.
    int loginsThisAttempt = 0;
    bool agentLeft = false;
    bool exited = false;
    // The back-off as it must be: how many waits drawn since it last started over,
    // and the earliest moment the next resume attempt may go.
    int draws = 0;
    qint64 earliestAttempt = 0;
    bool resuming = false;
    qint64 heldSince = 0;
    QList<qint64> ends; // the server's ends since the agent's login
    QString dropped;    // the session last forgotten as ended
    // The sessions a simulated server keeps open (not kept for scripts), and whether
    // the datagram being delivered answers a logout.
    QSet<QString> serverKeeps;
    bool answeringLogout = false;
    const SessionMachine::Timings timings{};

    void fail(const QString &what)
    {
        violations << QStringLiteral("at %1 ms: %2").arg(now).arg(what);
    }

    // The least wait the back-off may draw as its n-th (from 0).
    static qint64 leastWaitMs(int n)
    {
        if (n == 0)
            return 0;
        const qint64 nominal =
            qMin<qint64>(qint64(Backoff::FirstWaitMs) << qMin(n - 1, 16), Backoff::MaxWaitMs);
        return qint64(nominal * (1.0 - Backoff::Jitter)) - 1;
    }

    void sendLogin(const QString &, const QString &) override
    {
        ++logins;
        if (exited)
            fail(QStringLiteral("a login after Exit"));
        if (agentLeft)
            fail(QStringLiteral("a login after the agent's logout"));
    }
    void sendTest() override { ++tests; }
    void takeSession(const QString &sessionId) override
    {
        if (sessionId.isEmpty())
            fail(QStringLiteral("an empty session taken"));
        if (exited || agentLeft)
            fail(QStringLiteral("a session taken after the agent left: ") + sessionId);
        held = sessionId;
    }
    void sendLogout(const QString &sessionId) override
    {
        loggedOut << sessionId;
        if (sessionId == held)
            held.clear();
    }
    void dropSession() override
    {
        dropped = held;
        held.clear();
    }

    void stateChanged(State, State to) override
    {
        if (to == State::Holding)
            heldSince = now;
        if (to != State::Resuming)
            resuming = false;
    }
    void loginSent(const QString &, int repeat) override
    {
        loginsThisAttempt = repeat == 0 ? 1 : loginsThisAttempt + 1;
        if (repeat != loginsThisAttempt - 1)
            fail(QStringLiteral("repeat %1 out of turn").arg(repeat));
        if (loginsThisAttempt > LoginsPerAttempt)
            fail(QStringLiteral("%1 logins in one attempt").arg(loginsThisAttempt));
    }
    void ended(SessionMachine::End how) override
    {
        // The answer to a logout of ours names no session either: it must never
        // be taken for the end of a session the server still keeps.
        if (how == SessionMachine::End::ByServer && answeringLogout &&
            serverKeeps.contains(dropped))
            fail(QStringLiteral("session %1 taken for ended, the server keeps it").arg(dropped));
        ends << now;
        while (ends.first() <= now - timings.endsWithinMs)
            ends.removeFirst();
        // Only a session that held for two minutes starts the back-off over.
        if (now - heldSince >= timings.stableMs)
            draws = 0;
    }
    void resumeStarted(int firstInMs) override
    {
        resuming = true;
        if (ends.size() >= timings.endsToStop)
            fail(QStringLiteral("resuming after %1 ends in ten minutes").arg(ends.size()));
        if (draws == 0 && firstInMs > timings.firstSpreadMs)
            fail(QStringLiteral("the first attempt %1 ms after the end").arg(firstInMs));
        earliestAttempt = now + leastWaitMs(draws);
        ++draws;
    }
    void resumeAttempt(int, int nextInMs) override
    {
        if (now < earliestAttempt)
            fail(QStringLiteral("a resume attempt %1 ms before the back-off allows it")
                     .arg(earliestAttempt - now));
        if (nextInMs < leastWaitMs(draws))
            fail(QStringLiteral("a wait of %1 ms as back-off draw %2").arg(nextInMs).arg(draws));
        earliestAttempt = now + leastWaitMs(draws);
        ++draws;
    }
    void resumed(int) override { ++resumes; }
    void stopped(Stop why) override { stops << why; }
    void loginRefused() override { ++refusals; }

    // After each step: the window's face follows the machine's state, and a
    // logged-in face always has a session to ping with.
    void check()
    {
        const bool holding = machine->state() == State::Holding;
        if (holding && held.isEmpty())
            fail(QStringLiteral("logged in without a session"));
        if (!holding && !held.isEmpty())
            fail(QStringLiteral("a session held in state %1").arg(int(machine->state())));
        if (holding && held != machine->sessionId())
            fail(QStringLiteral("the machine and the link hold different sessions"));
    }
};

// Runs a script: words separated by blanks.
//   login logout exit timeout  the agent's
//   ack:ID ack:                a "login_ack", with a session or without (a refusal)
//   end vanish test            a "logout_ack" or "shutdown_ack" (the server ends the
//                              session, or answers a logout); answers a test for a
//                              session it forgot; answers a test
//   +MS                        time passes, the machine's timers firing on the way
//   next                       time passes up to the machine's next timer
void run(SessionMachine &machine, Recorder &port, const QString &script)
{
    const auto advance = [&](qint64 to) {
        for (qint64 at = machine.nextDeadlineMs(); at >= 0 && at <= to;
             at = machine.nextDeadlineMs()) {
            port.now = qMax(port.now, at);
            machine.timerFired(port.now);
            port.check();
        }
        port.now = to;
    };
    for (const QString &word : script.split(' ', Qt::SkipEmptyParts)) {
        const qint64 now = port.now;
        if (word == QLatin1String("next"))
            advance(qMax(now, machine.nextDeadlineMs()));
        else if (word.startsWith('+'))
            advance(now + word.mid(1).toLongLong());
        else if (word == QLatin1String("login"))
            machine.logIn(QStringLiteral("anna"), QStringLiteral("d1g35t"), now);
        else if (word == QLatin1String("logout"))
            machine.logOut(now);
        else if (word == QLatin1String("exit"))
            machine.exit(now);
        else if (word == QLatin1String("timeout"))
            machine.loginTimedOut(now);
        else if (word.startsWith(QLatin1String("ack:")))
            machine.loginAnswered(word.mid(4), now);
        else if (word == QLatin1String("end"))
            machine.endReceived(now);
        else if (word == QLatin1String("vanish")) {
            machine.linkLost(now);
            machine.testAnswered(now);
        } else if (word == QLatin1String("test"))
            machine.testAnswered(now);
        else
            QFAIL(qPrintable("unknown word " + word));
        port.check();
    }
}

} // namespace

void TestSessionMachine::sequences_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("logins");            // -1: not checked
    QTest::addColumn<QString>("held");          // the session held at the end
    QTest::addColumn<QStringList>("loggedOut"); // sessions logged out
    QTest::addColumn<QString>("stops");         // the stops, as numbers

    const QStringList none;
    QTest::newRow("login confirmed")
        << "login +100 ack:s1 +10000" << State::Holding << 1 << "s1" << none << "";
    QTest::newRow("silent server: three logins at most")
        << "login +60000" << State::LoggingIn << 3 << "" << none << "";
    QTest::newRow("repeats end with the first answer")
        << "login +1500 ack:s1 +10000" << State::Holding << 2 << "s1" << none << "";
    QTest::newRow("refused") << "login +100 ack: +10000" << State::Left << 1 << "" << none << "";
    QTest::newRow("late confirmation after the timeout")
        << "login +5000 timeout +200 ack:s1" << State::Holding << 3 << "s1" << none << "";
    QTest::newRow("refusal while held keeps the session")
        << "login ack:s1 +100 ack: +100" << State::Holding << 1 << "s1" << none << "";
    QTest::newRow("a repeat's newer session replaces the held one")
        << "login +1100 ack:s1 ack:s2" << State::Holding << 2 << "s2" << none << "";
    QTest::newRow("first resume attempt within two seconds")
        << "login ack:s1 end next" << State::Resuming << 2 << "" << none << "";
    QTest::newRow("resumed") << "login ack:s1 end next ack:s2" << State::Holding << 2 << "s2"
                             << none << "";
    QTest::newRow("session vanished, resumed")
        << "login ack:s1 vanish next ack:s2" << State::Holding << 2 << "s2" << none << "";
    // The back-off goes on after a short session: no attempt in the next 0.9 s.
    QTest::newRow("back-off goes on after a short session")
        << "login ack:s1 end next ack:s2 +1000 end +900" << State::Resuming << 2 << "" << none
        << "";
    QTest::newRow("back-off starts over after two minutes held")
        << "login ack:s1 end next ack:s2 +120000 end next" << State::Resuming << 3 << "" << none
        << "";
    QTest::newRow("three ends in ten minutes stop")
        << "login ack:s1 end next ack:s2 end next ack:s3 end +60000" << State::Left << 3 << ""
        << none << QString::number(int(Stop::EndedRepeatedly));
    QTest::newRow("three ends over more than ten minutes do not")
        << "login ack:s1 end +2000 ack:s2 +300000 end +3000 ack:s3 +300000 end +3000"
        << State::Resuming << -1 << "" << none << "";
    // A server that answers its tests but no logins yet is slow, not refusing.
    QTest::newRow("slow server is retried")
        << "login ack:s1 end +2000 test +30000 test +30000 test +60000 test +600000 ack:s2"
        << State::Holding << -1 << "s2" << none << "";
    QTest::newRow("refused resume stops") << "login ack:s1 end next ack: +60000" << State::Left << 2
                                          << "" << none << QString::number(int(Stop::Refused));
    QTest::newRow("agent's logout while resuming is final")
        << "login ack:s1 end next logout ack:s2 +60000 end" << State::Left << 2 << ""
        << QStringList{"s2"} << "";
    QTest::newRow("logout while held") << "login ack:s1 logout +60000 ack:s1" << State::Left << 1
                                       << "" << QStringList{"s1", "s1"} << "";
    // Agent A gives up a resume, agent B logs in at once: A's confirmation comes
    // while B's login waits, and is logged out; B's login then goes and is B's.
    QTest::newRow("abandoned confirmation is not the next login's")
        << "login ack:s1 end next logout login +500 ack:a +3000 ack:b" << State::Holding << 3 << "b"
        << QStringList{"a"} << "";
    QTest::newRow("exit while held logs out")
        << "login ack:s1 exit +10000" << State::Exited << 1 << "" << QStringList{"s1"} << "";
    QTest::newRow("exit while logging in logs out the late session")
        << "login +100 exit ack:s1 +10000" << State::Exited << 1 << "" << QStringList{"s1"} << "";
    QTest::newRow("exit while resuming sends nothing more")
        << "login ack:s1 end exit +60000" << State::Exited << 1 << "" << none << "";
    // "logout_ack" names no session: the late answer to the agent's logout, or to
    // the logout of a stray confirmation, is not the end of the next session.
    QTest::newRow("a logout's late answer ends nothing")
        << "login ack:s1 logout login ack:s2 +500 end +10000" << State::Holding << 2 << "s2"
        << QStringList{"s1"} << "";
    QTest::newRow("answers to two logouts, one of a stray, end nothing")
        << "login +1100 ack:s1 logout ack:s2 login ack:s3 +200 end end +10000" << State::Holding
        << 3 << "s3" << QStringList{"s1", "s2"} << "";
    QTest::newRow("an end after a logout's time is the server's")
        << "login ack:s1 logout login ack:s2 +3000 end next" << State::Resuming << 3 << ""
        << QStringList{"s1"} << "";
    QTest::newRow("confirmation unasked in a fresh run is shown")
        << "ack:s1" << State::Holding << 0 << "s1" << none << "";
    QTest::newRow("unasked session ended: nothing to resume with")
        << "ack:s1 end +10000" << State::Left << 0 << "" << none << QString::number(int(Stop::Off));
}

void TestSessionMachine::sequences()
{
    QFETCH(QString, script);
    QFETCH(State, state);
    QFETCH(int, logins);
    QFETCH(QString, held);
    QFETCH(QStringList, loggedOut);
    QFETCH(QString, stops);

    for (quint32 seed = 1; seed <= 20; ++seed) {
        Recorder port;
        SessionMachine machine(port, SessionMachine::Timings{}, seed);
        machine.setResumeLimitMs(HourMs);
        port.machine = &machine;
        run(machine, port, script);
        const QString context = QStringLiteral("seed %1").arg(seed);
        QVERIFY2(port.violations.isEmpty(),
                 qPrintable(context + ": " + port.violations.join("; ")));
        QCOMPARE(machine.state(), state);
        if (logins >= 0)
            QVERIFY2(port.logins == logins,
                     qPrintable(context + QStringLiteral(": %1 logins").arg(port.logins)));
        QCOMPARE(port.held, held);
        QCOMPARE(port.loggedOut, loggedOut);
        QStringList stopped;
        for (const Stop why : std::as_const(port.stops))
            stopped << QString::number(int(why));
        QCOMPARE(stopped.join(' '), stops);
    }
}

namespace {

// One random sequence against a simulated server and network: each login the
// machine sends is answered (or refused, or not at all) after a random delay,
// sometimes twice, in any order; tests likewise; the server ends sessions and
// forgets them; the agent logs in, out and exits at random moments. Returns the
// violations found.
QStringList randomRun(quint32 seed, int *loginsOut)
{
    QRandomGenerator random(seed);
    Recorder port;
    SessionMachine machine(port, SessionMachine::Timings{}, seed);
    machine.setResumeLimitMs(random.bounded(4) == 0 ? 60000 : HourMs);
    port.machine = &machine;

    // The login generation each answer belongs to: the agent's logins count up.
    int generation = 0;
    std::multimap<qint64, std::function<void()>> network;
    const double loss = random.bounded(4) * 0.15;
    const int maxDelayMs = 20 + int(random.bounded(2400)); // below the machine's lateMs
    const bool refuses = random.bounded(6) == 0;
    const bool slowUntilMs = random.bounded(3) == 0;
    const qint64 takesLoginsFromMs = slowUntilMs ? random.bounded(200000) : 0;
    int sessions = 0;
    QMap<QString, int> sessionGeneration;

    const auto deliver = [&](std::function<void()> what) {
        if (random.generateDouble() < loss)
            return;
        const int copies = random.bounded(8) == 0 ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            network.emplace(port.now + random.bounded(maxDelayMs), what);
    };
    int seenLogins = 0;
    int seenTests = 0;
    int seenLogouts = 0;
    const auto serve = [&] {
        // The server answers each new login and test that got through to it.
        for (; seenLogins < port.logins; ++seenLogins) {
            if (random.generateDouble() < loss)
                continue;
            const int gen = generation;
            if (port.now < takesLoginsFromMs)
                continue;
            QString id;
            if (!refuses) {
                id = QStringLiteral("g%1-%2").arg(gen).arg(++sessions);
                port.serverKeeps.insert(id);
            }
            sessionGeneration.insert(id, gen);
            deliver([&machine, &port, id] { machine.loginAnswered(id, port.now); });
        }
        for (; seenTests < port.tests; ++seenTests)
            deliver([&machine, &port] { machine.testAnswered(port.now); });
        // Each logout that gets through is answered, whether the session was open
        // or not ("shutdown_ack").
        for (; seenLogouts < port.loggedOut.size(); ++seenLogouts) {
            if (random.generateDouble() < loss)
                continue;
            port.serverKeeps.remove(port.loggedOut.at(seenLogouts));
            deliver([&machine, &port] {
                port.answeringLogout = true;
                machine.endReceived(port.now);
                port.answeringLogout = false;
            });
        }
    };

    QString lastHeld;
    const auto checkTaken = [&] {
        if (port.held.isEmpty() || port.held == lastHeld) {
            lastHeld = port.held;
            return;
        }
        lastHeld = port.held;
        const int gen = sessionGeneration.value(port.held, -1);
        if (gen != generation)
            port.fail(QStringLiteral("session %1 of login %2 shown as login %3's")
                          .arg(port.held)
                          .arg(gen)
                          .arg(generation));
    };

    const qint64 endMs = 20 * 60 * 1000;
    qint64 nextAgentMs = random.bounded(2000);
    qint64 nextServerMs = 1000 + random.bounded(60000);
    while (port.now < endMs && port.violations.isEmpty()) {
        qint64 next = qMin(nextAgentMs, nextServerMs);
        const qint64 deadline = machine.nextDeadlineMs();
        if (deadline >= 0)
            next = qMin(next, deadline);
        if (!network.empty())
            next = qMin(next, network.begin()->first);
        port.now = qMax(port.now, next);

        if (!network.empty() && network.begin()->first <= port.now) {
            const auto what = network.begin()->second;
            network.erase(network.begin());
            what();
        } else if (deadline >= 0 && deadline <= port.now) {
            machine.timerFired(port.now);
        } else if (nextAgentMs <= port.now) {
            const int pick = int(random.bounded(100));
            if (port.exited) {
                // Nothing the agent does matters any more.
            } else if (pick < 45) {
                port.agentLeft = false;
                if (machine.logIn(QStringLiteral("agent%1").arg(generation + 1),
                                  QStringLiteral("d"), port.now)) {
                    ++generation;
                    port.draws = 0;
                    port.ends.clear();
                }
            } else if (pick < 75) {
                machine.loginTimedOut(port.now);
            } else if (pick < 97) {
                machine.logOut(port.now);
                if (machine.state() == State::Left)
                    port.agentLeft = true;
            } else {
                machine.exit(port.now);
                port.exited = true;
            }
            nextAgentMs = port.now + random.bounded(random.bounded(2) ? 4000 : 200000);
        } else {
            // The server: ends the session, or forgets it and answers a test for it.
            const int pick = int(random.bounded(3));
            if (pick == 0 && !port.held.isEmpty()) {
                port.serverKeeps.remove(port.held);
                deliver([&machine, &port] { machine.endReceived(port.now); });
            } else if (pick == 1)
                machine.linkLost(port.now);
            else
                machine.datagramReceived(port.now);
            nextServerMs = port.now + random.bounded(random.bounded(2) ? 1000 : 300000);
        }
        port.check();
        checkTaken();
        serve();
    }
    *loginsOut = port.logins;
    return port.violations;
}

} // namespace

void TestSessionMachine::randomRuns()
{
    const bool replay = qEnvironmentVariableIsSet("BRELLOW_SEED");
    const quint32 first = replay ? qEnvironmentVariable("BRELLOW_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
    const int runs = replay ? 1 : 20000;
    qint64 logins = 0;
    for (int i = 0; i < runs; ++i) {
        const quint32 seed = first + quint32(i);
        int sent = 0;
        const QStringList violations = randomRun(seed, &sent);
        logins += sent;
        QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("replay with BRELLOW_SEED=%1: %2")
                                                      .arg(seed)
                                                      .arg(violations.join("; "))));
    }
    qInfo("%d sequences of 20 simulated minutes from seed %u, %lld logins", runs, first, logins);
}

QTEST_GUILESS_MAIN(TestSessionMachine)
#include "tst_sessionmachine.moc"
