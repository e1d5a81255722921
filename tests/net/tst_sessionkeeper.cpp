#include <net/sessionkeeper.h>
#include <tests/net/peer.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Brellow;
using NetTest::Peer;

// The session keeper against a stand-in server on 127.0.0.1: logins said again
// when nothing comes back, and a session the server ended taken back.
class TestSessionKeeper : public QObject
{
    Q_OBJECT

private slots:
    void unansweredLoginIsRepeated_data();
    void unansweredLoginIsRepeated();
    void resumeLogsInWithTheSameCredentials();
    void unaskedLogoutIsTheServersEnd();
    void resumeStops_data();
    void resumeStops();
    void nothingToResume();
    void confirmationAfterLogoutIsLoggedOut();
    void lateLogoutAnswerEndsNoNewSession();
    void exitWaitsBrieflyForAnswer_data();
    void exitWaitsBrieflyForAnswer();

private:
    static SessionKeeper::Timings fast()
    {
        SessionKeeper::Timings timings;
        timings.repeatMs = 150;
        timings.firstSpreadMs = 100;
        return timings;
    }
};

namespace {

// The resume limit the tests give the keeper, as a site does by default.
constexpr qint64 HourMs = 60 * 60 * 1000;

QJsonObject parse(const QByteArray &datagram)
{
    return QJsonDocument::fromJson(datagram).object();
}

QStringList commands(const QList<QByteArray> &datagrams)
{
    QStringList cmds;
    for (const QByteArray &d : datagrams)
        cmds << parse(d).value("cmd").toString();
    return cmds;
}

// Logged in through the keeper, as the agent's login does.
void holdSession(Peer &peer, SessionKeeper &keeper)
{
    keeper.logIn(QStringLiteral("anna"), QStringLiteral("secret"));
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("login"));
    peer.logIn("s-1");
    QCOMPARE(keeper.state(), SessionKeeper::State::Holding);
    peer.drain(50);
}

} // namespace

void TestSessionKeeper::unansweredLoginIsRepeated_data()
{
    QTest::addColumn<QByteArray>("answer"); // sent after the first repeat; empty: none
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<SessionKeeper::State>("state");
    QTest::newRow("silent server")
        << QByteArray() << QStringList{"login", "test", "login", "test", "login", "test"}
        << SessionKeeper::State::LoggingIn;
    // Only an answer to the login ends the repeats: the server is there, but the
    // login or its answer may still be lost.
    QTest::newRow("test answered") << QByteArray(R"({"cmd":"test_ack"})")
                                   << QStringList{"login", "test", "login", "test", "login"}
                                   << SessionKeeper::State::LoggingIn;
    QTest::newRow("accepted") << QByteArray(R"({"cmd":"login_ack","session_id":"s-1"})")
                              << QStringList{"login", "test", "login", "test"}
                              << SessionKeeper::State::Holding;
    QTest::newRow("refused") << QByteArray(R"({"cmd":"login_ack"})")
                             << QStringList{"login", "test", "login", "test"}
                             << SessionKeeper::State::Left;
}

void TestSessionKeeper::unansweredLoginIsRepeated()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, sent);
    QFETCH(SessionKeeper::State, state);
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 1);
    keeper.setResumeLimitMs(HourMs);
    QSignalSpy logins(&keeper, &SessionKeeper::loginSent);
    keeper.logIn(QStringLiteral("anna"), QStringLiteral("secret"));

    QList<QByteArray> datagrams = {peer.next(), peer.next()};
    if (!answer.isEmpty()) {
        QTRY_COMPARE(logins.size(), 2);
        datagrams << peer.next() << peer.next();
        peer.send(answer);
    }
    datagrams << peer.drain(600);
    QCOMPARE(commands(datagrams), sent);
    QCOMPARE(keeper.state(), state);
    // Every login the same datagram: the server's digest, never the password.
    for (const QByteArray &d : datagrams) {
        if (parse(d).value("cmd") == QLatin1String("login")) {
            QCOMPARE(d, datagrams.first());
            QCOMPARE(parse(d).value("password").toString(),
                     Receiver::hashPassword(QStringLiteral("secret")));
            QVERIFY(!d.contains("secret"));
        }
    }
    QCOMPARE(keeper.heardSinceLogin(), !answer.isEmpty());
}

void TestSessionKeeper::resumeLogsInWithTheSameCredentials()
{
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 1);
    keeper.setResumeLimitMs(HourMs);
    holdSession(peer, keeper);
    QSignalSpy resumed(&keeper, &SessionKeeper::resumed);
    QSignalSpy ended(&keeper, &SessionKeeper::ended);

    // The server restarted: our ping is answered by ending the session.
    peer.send(R"({"cmd":"shutdown_ack"})");
    QTRY_VERIFY(!peer.receiver->isLoggedIn());
    QCOMPARE(peer.receiver->lastSessionEnd(), Receiver::SessionEnd::ByServer);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(keeper.state(), SessionKeeper::State::Resuming);

    // The first attempt soon, without the old session.
    const QJsonObject login = parse(peer.next());
    QCOMPARE(login.value("cmd").toString(), QStringLiteral("login"));
    QCOMPARE(login.value("username").toString(), QStringLiteral("anna"));
    QCOMPARE(login.value("password").toString(), Receiver::hashPassword("secret"));
    QVERIFY(!login.contains("session_id"));
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("test"));
    // A server that does not answer its test is not there yet: no repeats, only
    // the next attempt after the back-off's wait.
    QVERIFY(peer.drain(400).isEmpty());
    const QByteArray second = peer.next(5000);
    QCOMPARE(parse(second).value("cmd").toString(), QStringLiteral("login"));
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("test"));
    // Once it answers, a login still unanswered goes again.
    peer.send(R"({"cmd":"test_ack"})");
    QCOMPARE(peer.next(), second);

    peer.send(R"({"cmd":"login_ack","session_id":"s-2"})");
    QTRY_COMPARE(resumed.size(), 1);
    QCOMPARE(resumed.first().first().toInt(), 2); // attempts
    QCOMPARE(keeper.state(), SessionKeeper::State::Holding);
    QVERIFY(peer.receiver->isLoggedIn());
    for (const QByteArray &d : peer.drain(500))
        QVERIFY2(parse(d).value("cmd") != QLatin1String("login"), d.constData());

    // The agent's own logout is no end by the server, and its answer ends nothing.
    keeper.logOut();
    const QJsonObject logout = parse(peer.next());
    QCOMPARE(logout.value("cmd").toString(), QStringLiteral("logout"));
    QCOMPARE(logout.value("session_id").toString(), QStringLiteral("s-2"));
    QVERIFY(!peer.receiver->isLoggedIn());
    QSignalSpy answered(peer.receiver.get(), &Receiver::endReceived);
    peer.send(R"({"cmd":"logout_ack"})");
    QTRY_COMPARE(answered.size(), 1);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(keeper.state(), SessionKeeper::State::Left);
}

void TestSessionKeeper::unaskedLogoutIsTheServersEnd()
{
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 2);
    keeper.setResumeLimitMs(HourMs);
    holdSession(peer, keeper);
    QSignalSpy ended(&keeper, &SessionKeeper::ended);
    // A supervisor's logout, say: nothing of ours asked for it.
    peer.send(R"({"cmd":"logout_ack"})");
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<SessionKeeper::End>(), SessionKeeper::End::ByServer);
    QCOMPARE(peer.receiver->lastSessionEnd(), Receiver::SessionEnd::ByServer);
    QCOMPARE(keeper.state(), SessionKeeper::State::Resuming);
}

void TestSessionKeeper::resumeStops_data()
{
    QTest::addColumn<QString>("server"); // how the server meets the attempts
    QTest::addColumn<qint64>("limitMs");
    QTest::addColumn<SessionKeeper::Stop>("why");
    QTest::newRow("refused") << "refuse" << qint64(60000) << SessionKeeper::Stop::Refused;
    // A server that answers tests but no logins yet is slow, not refusing: the
    // attempts go on until the limit.
    QTest::newRow("logins ignored")
        << "ignore logins" << qint64(3000) << SessionKeeper::Stop::Expired;
    QTest::newRow("limit") << "silent" << qint64(500) << SessionKeeper::Stop::Expired;
}

void TestSessionKeeper::resumeStops()
{
    QFETCH(QString, server);
    QFETCH(qint64, limitMs);
    QFETCH(SessionKeeper::Stop, why);
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 7);
    keeper.setResumeLimitMs(limitMs);
    holdSession(peer, keeper);
    QSignalSpy stopped(&keeper, &SessionKeeper::resumeStopped);
    QSignalSpy attempts(&keeper, &SessionKeeper::resumeAttempt);
    QSignalSpy failed(&keeper, &SessionKeeper::resumeAttemptFailed);
    peer.send(R"({"cmd":"shutdown_ack"})");
    QTRY_COMPARE(keeper.state(), SessionKeeper::State::Resuming);

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QByteArray &d : peer.drain(20)) {
                const QString cmd = parse(d).value("cmd").toString();
                if (server == QLatin1String("refuse") && cmd == QLatin1String("login"))
                    peer.send(R"({"cmd":"login_ack","session_id":""})");
                if (server == QLatin1String("ignore logins") && cmd == QLatin1String("test"))
                    peer.send(R"({"cmd":"test_ack"})");
            }
            return !stopped.isEmpty();
        }(),
        15000);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().value<SessionKeeper::Stop>(), why);
    QCOMPARE(keeper.state(), SessionKeeper::State::Left);
    QCOMPARE(keeper.username(), QString());
    if (server == QLatin1String("ignore logins")) {
        // More than the two heard attempts that once counted as a refusal.
        QVERIFY2(failed.size() >= 2, qPrintable(QString::number(failed.size())));
        for (const QList<QVariant> &f : std::as_const(failed))
            QVERIFY(f.at(1).toBool()); // the server answers
    }
    // Nothing more goes out once it has stopped.
    const int made = attempts.size();
    QVERIFY(made >= 1);
    for (const QByteArray &d : peer.drain(2500))
        QVERIFY2(parse(d).value("cmd") != QLatin1String("login"), d.constData());
    QCOMPARE(attempts.size(), made);
}

void TestSessionKeeper::nothingToResume()
{
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 3);
    keeper.setResumeLimitMs(0);
    holdSession(peer, keeper);
    QSignalSpy stopped(&keeper, &SessionKeeper::resumeStopped);
    peer.send(R"({"cmd":"shutdown_ack"})");
    QTRY_COMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().value<SessionKeeper::Stop>(), SessionKeeper::Stop::Off);
    QCOMPARE(keeper.state(), SessionKeeper::State::Left);
    QVERIFY(peer.drain(300).isEmpty());
}

void TestSessionKeeper::confirmationAfterLogoutIsLoggedOut()
{
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 4);
    keeper.setResumeLimitMs(HourMs);
    holdSession(peer, keeper);
    keeper.logOut();
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("logout"));
    QSignalSpy stray(&keeper, &SessionKeeper::strayLoggedOut);
    // A late or doubled confirmation of the session the agent left.
    peer.send(R"({"cmd":"login_ack","session_id":"s-9"})");
    const QJsonObject logout = parse(peer.next());
    QCOMPARE(logout.value("cmd").toString(), QStringLiteral("logout"));
    QCOMPARE(logout.value("session_id").toString(), QStringLiteral("s-9"));
    QCOMPARE(stray.size(), 1);
    QVERIFY(!peer.receiver->isLoggedIn());
    QCOMPARE(keeper.state(), SessionKeeper::State::Left);
}

void TestSessionKeeper::lateLogoutAnswerEndsNoNewSession()
{
    Peer peer;
    SessionKeeper::Timings timings = fast();
    timings.lateMs = 800;
    SessionKeeper keeper(peer.receiver.get(), timings, 5);
    keeper.setResumeLimitMs(HourMs);
    holdSession(peer, keeper);
    QSignalSpy ended(&keeper, &SessionKeeper::ended);
    QSignalSpy answered(peer.receiver.get(), &Receiver::endReceived);

    // The agent logs out and in again at once; the answer to the logout, which
    // names no session, comes after the new session's confirmation.
    QElapsedTimer sinceLogout;
    sinceLogout.start();
    keeper.logOut();
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("logout"));
    keeper.logIn(QStringLiteral("anna"), QStringLiteral("secret"));
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("login"));
    peer.logIn("s-2");
    QCOMPARE(keeper.state(), SessionKeeper::State::Holding);
    peer.send(R"({"cmd":"logout_ack"})");
    peer.send(R"({"cmd":"shutdown_ack"})"); // doubled on the way, or said twice
    QTRY_COMPARE(answered.size(), 2);
    QCOMPARE(ended.size(), 0);
    QCOMPARE(keeper.state(), SessionKeeper::State::Holding);
    QVERIFY(peer.receiver->isLoggedIn());
    peer.receiver->ping();
    QJsonObject ping;
    for (ping = parse(peer.next()); ping.value("cmd") != QLatin1String("ping");
         ping = parse(peer.next()))
        QVERIFY(!ping.isEmpty());
    QCOMPARE(ping.value("session_id").toString(), QStringLiteral("s-2"));

    // Ends keep coming: each is taken for the logout's answer while one is due, and
    // the first after that is the server's own.
    QVERIFY(QTest::qWaitFor(
        [&] {
            peer.send(R"({"cmd":"shutdown_ack"})");
            return !ended.isEmpty();
        },
        10 * timings.lateMs));
    // Whole milliseconds of two clocks: the keeper's may turn over up to 1 ms before
    // this one does.
    QVERIFY2(sinceLogout.elapsed() >= timings.lateMs - 1,
             qPrintable(QStringLiteral("ended %1 ms after the logout").arg(sinceLogout.elapsed())));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<SessionKeeper::End>(), SessionKeeper::End::ByServer);
    QCOMPARE(peer.receiver->lastSessionEnd(), Receiver::SessionEnd::ByServer);
    QVERIFY(!peer.receiver->isLoggedIn());
    QCOMPARE(keeper.state(), SessionKeeper::State::Resuming);
}

void TestSessionKeeper::exitWaitsBrieflyForAnswer_data()
{
    QTest::addColumn<int>("answerAfterMs"); // -1: never
    QTest::newRow("answered") << 100;
    QTest::newRow("silent") << -1;
}

void TestSessionKeeper::exitWaitsBrieflyForAnswer()
{
    QFETCH(int, answerAfterMs);
    Peer peer;
    SessionKeeper keeper(peer.receiver.get(), fast(), 5);
    keeper.setResumeLimitMs(HourMs);
    keeper.logIn(QStringLiteral("anna"), QStringLiteral("secret"));
    QCOMPARE(parse(peer.next()).value("cmd").toString(), QStringLiteral("login"));
    peer.drain(20);
    if (answerAfterMs >= 0) {
        QTimer::singleShot(answerAfterMs,
                           [&peer] { peer.send(R"({"cmd":"login_ack","session_id":"s-5"})"); });
    }
    QSignalSpy over(&keeper, &SessionKeeper::exitWaitOver);
    QElapsedTimer waited;
    waited.start();
    keeper.finish(400);
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.first().first().toBool(), answerAfterMs >= 0);
    QCOMPARE(keeper.state(), SessionKeeper::State::Exited);
    if (answerAfterMs >= 0) {
        // The session the answer brought is not left to the server.
        const QList<QByteArray> sent = peer.drain(200);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(parse(sent.first()).value("cmd").toString(), QStringLiteral("logout"));
        QCOMPARE(parse(sent.first()).value("session_id").toString(), QStringLiteral("s-5"));
    } else {
        QVERIFY(waited.elapsed() >= 400);
        QVERIFY(peer.drain(300).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestSessionKeeper)
#include "tst_sessionkeeper.moc"
