#include <net/messages.h>
#include <tests/support/udptestclient.h>
#include <tools/childprocess.h>
#include <tools/desktopdriver.h>
#include <ui/mainwindow.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Brellow;
using namespace DesktopDriver;

// The real brellow against the practice server playing servers that are less
// cooperative: one that ends every session a moment after taking it (a supervisor's
// forced logout, a full server evicting old sessions), one that allows a user one
// desk while the same agent works at another, and one that answers logins late or
// twice. Brellow logs in a bounded number of times, never loops, holds the session
// the server holds, and leaves nothing open when it quits with a login unanswered.
class TestHostileServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionsEndedByTheServer_data();
    void sessionsEndedByTheServer();
    void lateOrDoubleAnswers_data();
    void lateOrDoubleAnswers();
    void exitWithTheLoginUnanswered_data();
    void exitWithTheLoginUnanswered();

private:
    QProcess *m_windowManager = nullptr;
};

namespace {

const QString User = QStringLiteral("demo");
const QString Password = QStringLiteral("demo");
// The first login and its two repeats.
constexpr int LoginsPerAttempt = 3;

constexpr QRgb FigureGreen = qRgb(0x73, 0xba, 0x62);

int pixelsNear(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) + qAbs(qGreen(p) - qGreen(colour)) +
                    qAbs(qBlue(p) - qBlue(colour)) <
                40)
                ++count;
        }
    }
    return count;
}

// The practice server with the given behaviour, on a free port.
struct Server
{
    LoggedProcess process;
    quint16 port = 0;

    bool start(const QStringList &arguments)
    {
        port = startPracticeServer(
            process, BRELLOW_SIM_PATH, 0,
            arguments + QStringList{"--stat-interval", "600000", "--first-call", "600000"});
        return port != 0;
    }
    // The peers that sent a "login", one entry per login datagram, in order.
    QStringList loginPeers() const
    {
        static const QRegularExpression login(QStringLiteral(R"( in (\S+) \{"cmd":"login")"));
        QStringList peers;
        for (const QString &line : process.lines()) {
            const QRegularExpressionMatch m = login.match(line);
            if (m.hasMatch())
                peers << m.captured(1);
        }
        return peers;
    }
    bool waitFor(const QString &pattern, int timeoutMs = 15000)
    {
        return process.waitForLine(QRegularExpression(pattern), 0, timeoutMs) >= 0;
    }
};

// The real brellow with a home of its own, logged in to `port` by the agent's keys.
struct Desk
{
    QTemporaryDir home;
    LoggedProcess brellow;
    QRect geometry;

    QString logPath() const { return home.filePath("config/Brellow/brellow.log"); }
    QStringList log() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int logged(const QString &text) const { return log().filter(text).size(); }
    bool waitForLog(const QString &text, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return logged(text) > 0; }, timeoutMs);
    }

    bool start(quint16 port)
    {
        if (!home.isValid())
            return false;
        for (const char *folder : {"config", "site/Brellow", "run"})
            QDir(home.path()).mkpath(folder);
        QFile::setPermissions(home.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        brellow.process().setProcessEnvironment(brellowEnvironment(home.path()));
        brellow.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brellow.process().start(BRELLOW_PATH,
                                {"--server", QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!brellow.process().waitForStarted())
            return false;
        const QString window = findMainWindow();
        if (window.isEmpty())
            return false;
        geometry = waitForWindowSize(
            window, QSize(MainWindow::WindowWidth, MainWindow::CompactHeight), 15000);
        return !geometry.isNull() && waitForFace(geometry);
    }
};

// The same agent at a second desk: logs in, and logs in again as soon as its session
// is ended, as an agent who finds the login form would.
class SecondDesk : public TestSupport::UdpTestClient
{
public:
    using UdpTestClient::UdpTestClient;
    void logIn()
    {
        send(QJsonDocument(QJsonObject{{Messages::Cmd, Messages::Login},
                                       {Messages::Username, User},
                                       {Messages::Password, Messages::passwordDigest(Password)}})
                 .toJson(QJsonDocument::Compact));
    }

protected:
    void receive(const QByteArray &datagram) override
    {
        UdpTestClient::receive(datagram);
        if (datagram.contains(R"("cmd":"logout_ack")"))
            logIn();
    }
};

} // namespace

void TestHostileServer::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under an X server");
    m_windowManager = new QProcess(this);
    ChildProcess::dieWithParent(*m_windowManager);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start("openbox", {});
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);
}

void TestHostileServer::cleanupTestCase()
{
    if (m_windowManager) {
        m_windowManager->terminate();
        m_windowManager->waitForFinished(5000);
    }
}

void TestHostileServer::sessionsEndedByTheServer_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<bool>("secondDesk");
    QTest::newRow("every session ended after 300 ms")
        << QStringList{"--end-sessions-after", "300"} << false;
    QTest::newRow("one desk per user, the agent at two")
        << QStringList{"--one-session-per-user"} << true;
}

void TestHostileServer::sessionsEndedByTheServer()
{
    QFETCH(QStringList, serverArguments);
    QFETCH(bool, secondDesk);

    Server server;
    QVERIFY(server.start(serverArguments));
    Desk desk;
    QVERIFY2(desk.start(server.port), "the window never showed its page");
    typeLogin(desk.geometry, User, Password);
    std::unique_ptr<SecondDesk> other;
    if (secondDesk) {
        QVERIFY(desk.waitForLog("\tlogin accepted for user " + User, 15000));
        other = std::make_unique<SecondDesk>(server.port);
        other->logIn();
    }
    const auto brellowLogins = [&] {
        QStringList peers = server.loginPeers();
        if (other)
            peers.removeAll(other->peer());
        return peers.size();
    };

    // Ended three times: the first login and two resumes, the second after the
    // back-off's next wait, not at once.
    const QString stopped =
        QStringLiteral("\tresume stopped: the server ended the session 3 times within 10 min");
    QVERIFY2(QTest::qWaitFor([&] { return desk.logged(stopped) == 1; }, 30000),
             qPrintable(desk.log().join('\n')));
    QCOMPARE(desk.logged(QStringLiteral("\tsession ended by the server")), 3);
    QCOMPARE(desk.logged(QStringLiteral("\tsession resumed for user ") + User), 2);
    QCOMPARE(brellowLogins(), 3);

    // The login form is back, no figures on show, and no further login comes.
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(desk.geometry), FigureGreen) == 0, 10000);
    // Nothing more for five seconds: no loop.
    QVERIFY(!QTest::qWaitFor([&] { return brellowLogins() > 3; }, 5000));

    QVERIFY(desk.brellow.terminate(15000));
    QCOMPARE(desk.brellow.process().exitCode(), 0);
    QCOMPARE(desk.logged(stopped), 1);
}

void TestHostileServer::lateOrDoubleAnswers_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::newRow("answered 2.5 s late, after both repeats")
        << QStringList{"--answer-logins-late", "2500"};
    QTest::newRow("answered 4 s late, near the login's 5 s")
        << QStringList{"--answer-logins-late", "4000"};
    QTest::newRow("twice") << QStringList{"--answer-logins-twice"};
}

// Logins repeated while nothing answers them, at most two repeats; whatever answers
// come, Brellow is logged in once and holds the session the server holds: its pings
// are answered, not refused.
void TestHostileServer::lateOrDoubleAnswers()
{
    QFETCH(QStringList, serverArguments);

    Server server;
    QVERIFY(server.start(serverArguments));
    Desk desk;
    QVERIFY2(desk.start(server.port), "the window never showed its page");
    typeLogin(desk.geometry, User, Password);
    QVERIFY2(desk.waitForLog("\tlogin accepted for user " + User, 15000),
             qPrintable(desk.log().join('\n')));

    const QStringList logins = server.loginPeers();
    QVERIFY(!logins.isEmpty());
    QVERIFY2(logins.size() <= LoginsPerAttempt, qPrintable(logins.join(' ')));
    QCOMPARE(logins.count(logins.first()), logins.size()); // one socket for the attempt
    const QString peer = QRegularExpression::escape(logins.first());
    QVERIFY2(server.waitFor(" out " + peer + R"( \{"cmd":"ping_ack"\}$)", 30000),
             qPrintable(server.process.lines().join('\n')));
    QVERIFY(server.process.linesMatching(QRegularExpression(" out " + peer + ".*shutdown_ack"))
                .isEmpty());
    QCOMPARE(desk.logged("\tlogin accepted for user " + User), 1);
    QCOMPARE(desk.logged("\tsession ended by the server"), 0);

    QVERIFY(desk.brellow.terminate(15000));
    QCOMPARE(desk.brellow.process().exitCode(), 0);
    // The session it held is the one logged out.
    QVERIFY(server.waitFor(" session " + peer + " [0-9a-f]+ closed logout$"));
}

void TestHostileServer::exitWithTheLoginUnanswered_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("answeredBeforeExit");
    QTest::newRow("answered while Brellow leaves") << 300 << true;
    QTest::newRow("answered after Brellow left") << 3000 << false;
}

// SIGTERM just after the agent's Login, while the server has not answered: an answer
// that comes within the exit's short wait is logged out; a later one leaves a session
// that only the server's idle timeout ends.
void TestHostileServer::exitWithTheLoginUnanswered()
{
    QFETCH(int, lateMs);
    QFETCH(bool, answeredBeforeExit);

    Server server;
    QVERIFY(
        server.start({"--answer-logins-late", QString::number(lateMs), "--idle-timeout", "2000"}));
    Desk desk;
    QVERIFY2(desk.start(server.port), "the window never showed its page");
    typeLogin(desk.geometry, User, Password);
    QVERIFY(server.waitFor(R"( in \S+ \{"cmd":"login")"));
    QVERIFY(desk.brellow.terminate(15000));
    QCOMPARE(desk.brellow.process().exitCode(), 0);

    const QString peer = QRegularExpression::escape(server.loginPeers().first());
    const QString log = desk.log().join('\n');
    if (answeredBeforeExit) {
        // Waited for and logged out; or, on a slow machine, held by the time the
        // signal came and logged out as any session is.
        QVERIFY2(log.contains("\texit: the login under way was confirmed and logged out") ||
                     log.contains("\tlogout at exit"),
                 qPrintable(log));
        QVERIFY(server.waitFor(" session " + peer + " [0-9a-f]+ closed logout$"));
    } else {
        QVERIFY2(log.contains("\texit: no answer to the login under way"), qPrintable(log));
        QVERIFY(server.waitFor(" session " + peer + " [0-9a-f]+ opened user demo$", 10000));
        QVERIFY(server.waitFor(" session " + peer + " [0-9a-f]+ closed idle$", 10000));
    }
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHostileServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostileserver.moc"
