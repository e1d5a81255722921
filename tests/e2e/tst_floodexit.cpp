/*
 * Starts the real brellow against an in-process UDP server on loopback, logs in through the
 * window, then has a background thread send "update_live" datagrams without pause while the test
 * ends brellow by signal or tray Exit. The server's read() runs on the test thread whenever the
 * event loop turns, recording the client's port at the first login and answering every request,
 * including the logout at exit. flood() needs that port, so it must follow a login that loggedIn()
 * confirms. stopFlood() joins the sender thread. Each row gets a fresh server, home folder and
 * process.
 */
#include <net/messages.h>
#include <tools/childprocess.h>
#include <tools/desktopdriver.h>
#include <ui/mainwindow.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <csignal>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace Brellow;
using namespace DesktopDriver;

// A server that floods Brellow with "update_live" as fast as it can does not keep
// it from ending: the real brellow, logged in on 127.0.0.1, gets SIGTERM at several
// moments of the flood, SIGINT, SIGHUP or the tray's Exit, and leaves with exit
// code 0, logged out, while the flood goes on.
class TestFloodExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endsDuringFlood_data();
    void endsDuringFlood();

private:
    // Output goes to the null device and each helper is tied to this process's lifetime, so a
    // crashed test leaves no window manager or panel behind.
    QProcess *startHelper(const QString &program);

    QList<QProcess *> m_helpers;
};

namespace {

// The flood never outlasts this, whatever becomes of Brellow.
constexpr int FloodLimitMs = 25000;

// Takes every login and answers pings, tests and logouts; once a session is held,
// flood() sends "update_live" to its client from the server's own port, from a
// thread of its own, until stopFlood().
class FloodingServer : public QObject
{
public:
    // Replies go out only while the event loop runs, which the test's qWait and qWaitFor calls
    // provide.
    FloodingServer() { connect(&m_socket, &QUdpSocket::readyRead, this, &FloodingServer::read); }
    // Joining here means the thread never outlives the socket whose descriptor it writes to.
    ~FloodingServer() override { stopFlood(); }

    // Port 0 lets the system choose a free loopback port, which port() then reports.
    bool listen() { return m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }
    // m_clientPort is set only by the first login, so zero means no client has logged in yet.
    bool loggedIn() const { return m_clientPort != 0; }
    int logouts() const { return m_logouts; }
    qint64 sent() const { return m_sent; }

    void flood()
    {
        // Clearing the flag lets flood() run again after an earlier stopFlood().
        m_stop = false;
        // The thread writes to the raw descriptor rather than through QUdpSocket, so datagrams
        // leave from the port brellow sent its login to.
        const int fd = int(m_socket.socketDescriptor());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // The client port is copied into `to` by value, so the thread never reads m_clientPort.
        to.sin_port = htons(m_clientPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_thread = std::thread([this, fd, to] {
            // Each datagram changes every bar, the outcome and the caller's number,
            // so none of it is a repeat the window could skip.
            QList<QByteArray> datagrams;
            // Ten messages are built once. For example, i = 3 gives q = 4, answers 4, 5, 1, 2,
            // "started" because 3 is odd, and, since 3 % 3 == 0, "completed" false and score
            // "3.5".
            for (int i = 0; i < 10; ++i) {
                const int q = 1 + i % 5;
                QJsonArray answers;
                for (int a = 0; a < q; ++a)
                    answers.append((a + i) % 5 + 1);
                QJsonObject data{
                    {Messages::CallQuestion, q},
                    {Messages::CallAnswers, answers},
                    {Messages::CallCli, QStringLiteral("07700 90%1").arg(i, 4, 10, QChar('0'))}};
                if (i % 2)
                    data.insert(Messages::CallStarted, true);
                if (i % 3 == 0) {
                    data.insert(Messages::CallCompleted, i % 2 == 0);
                    data.insert(Messages::CallScore, QStringLiteral("%1.5").arg(i % 5));
                }
                datagrams << QJsonDocument(QJsonObject{{Messages::Cmd, Messages::UpdateLive},
                                                       {Messages::Data, data}})
                                 .toJson(QJsonDocument::Compact);
            }
            QElapsedTimer limit;
            limit.start();
            // No delay between sends: the loop ends only when m_stop is set or FloodLimitMs
            // passes, cycling through the ten messages by n modulo 10.
            for (qint64 n = 0; !m_stop && limit.elapsed() < FloodLimitMs; ++n) {
                const QByteArray &d = datagrams.at(int(n % datagrams.size()));
                // A send that fails, for instance when the socket buffer is full, is not counted,
                // and the loop simply goes on.
                if (::sendto(fd, d.constData(), size_t(d.size()), 0,
                             reinterpret_cast<const sockaddr *>(&to), sizeof to) > 0)
                    ++m_sent;
            }
        });
    }

    void stopFlood()
    {
        // The flag is set before the join so the loop sees it. The joinable check makes a second
        // call, from the destructor after the test's own call, do nothing.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            // The buffer is sized to the pending datagram, then cut to the bytes actually read.
            QByteArray data(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
            QHostAddress from;
            quint16 port = 0;
            const qint64 size = m_socket.readDatagram(data.data(), data.size(), &from, &port);
            if (size < 0)
                break;
            data.truncate(size);
            // A datagram that is not a JSON object gives an empty command and matches no branch,
            // so it is ignored.
            const QJsonObject request = QJsonDocument::fromJson(data).object();
            const QString cmd = request.value(Messages::Cmd).toString();
            if (cmd == Messages::Login) {
                // Later logins are still acknowledged, but the flood keeps targeting the first
                // client's port.
                if (!m_clientPort)
                    m_clientPort = port;
                // Every login gets the same session id, followed by statistics so the window has
                // figures to show.
                send(from, port,
                     {{Messages::Cmd, Messages::LoginAck}, {Messages::SessionId, "flooded-1"}});
                send(from, port,
                     {{Messages::Cmd, Messages::UpdateStat},
                      {Messages::Data, QJsonObject{{Messages::UserSurveys, 12},
                                                   {Messages::AverageScore, 0.5},
                                                   {Messages::TeamPosition, 3},
                                                   {Messages::TeamSurveys, 140}}}});
            } else if (cmd == Messages::Test) {
                send(from, port,
                     {{Messages::Cmd, Messages::TestAck}, {Messages::Data, request.value("data")}});
            } else if (cmd == Messages::Ping) {
                send(from, port, {{Messages::Cmd, Messages::PingAck}});
            } else if (cmd == Messages::Logout) {
                // The test expects this count to reach exactly 1.
                ++m_logouts;
                send(from, port, {{Messages::Cmd, Messages::LogoutAck}});
            }
        }
    }

    void send(const QHostAddress &to, quint16 port, const QJsonObject &message)
    {
        m_socket.writeDatagram(QJsonDocument(message).toJson(QJsonDocument::Compact), to, port);
    }

    QUdpSocket m_socket;
    quint16 m_clientPort = 0;
    int m_logouts = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
};

// A missing log gives an empty list, so polling callers simply retry until the file appears.
QStringList readLog(const QString &path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

QProcess *TestFloodExit::startHelper(const QString &program)
{
    auto *helper = new QProcess(this);
    ChildProcess::dieWithParent(*helper);
    helper->setStandardOutputFile(QProcess::nullDevice());
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->start(program, {});
    m_helpers << helper;
    return helper;
}

void TestFloodExit::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under an X server");
    // A window manager, and a panel whose tray holds Brellow's icon for the tray's Exit.
    QVERIFY(startHelper("openbox")->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);
    QVERIFY(startHelper("tint2")->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("_NET_SYSTEM_TRAY_S0"), 10000);
}

void TestFloodExit::cleanupTestCase()
{
    // Each helper is asked to terminate and given up to five seconds.
    for (QProcess *helper : std::as_const(m_helpers)) {
        helper->terminate();
        helper->waitForFinished(5000);
    }
}

void TestFloodExit::endsDuringFlood_data()
{
    QTest::addColumn<QString>("how"); // SIGTERM, SIGINT, SIGHUP or tray
    QTest::addColumn<int>("floodMs"); // how long the flood has gone on then
    for (int ms : {1000, 3000, 6000})
        QTest::newRow(qPrintable(QStringLiteral("SIGTERM after %1 ms of flood").arg(ms)))
            << "SIGTERM" << ms;
    QTest::newRow("SIGINT after 3000 ms of flood") << "SIGINT" << 3000;
    QTest::newRow("SIGHUP after 3000 ms of flood") << "SIGHUP" << 3000;
    QTest::newRow("tray Exit after 3000 ms of flood") << "tray" << 3000;
}

void TestFloodExit::endsDuringFlood()
{
    QFETCH(QString, how);
    QFETCH(int, floodMs);

    FloodingServer server;
    QVERIFY(server.listen());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("run"));
    QFile::setPermissions(home.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString logPath = home.filePath("config/Brellow/brellow.log");

    LoggedProcess brellow;
    brellow.process().setProcessEnvironment(brellowEnvironment(home.path()));
    brellow.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    brellow.process().start(BRELLOW_PATH,
                            {"--server", QStringLiteral("127.0.0.1:%1").arg(server.port())});
    QVERIFY(brellow.process().waitForStarted());
    const QString window = findMainWindow();
    QVERIFY(!window.isEmpty());
    const QRect geometry =
        waitForWindowSize(window, QSize(MainWindow::WindowWidth, MainWindow::CompactHeight), 15000);
    QVERIFY(!geometry.isNull());
    QVERIFY2(waitForFace(geometry), "the page never showed");
    typeLogin(geometry, QStringLiteral("agent7"), QStringLiteral("pw"));
    // The log line, not the server, is what shows that brellow itself has accepted the session
    // before the flood begins.
    QVERIFY(QTest::qWaitFor([&] { return readLog(logPath).filter("\tlogin accepted").size() == 1; },
                            15000));
    // This guarantees the flood has a client port to aim at.
    QVERIFY(server.loggedIn());

    server.flood();
    // How long the flood has gone on is what this row is about.
    QTest::qWait(floodMs);
    QElapsedTimer ending;
    ending.start();
    QString trayFailure;
    // For signals, kill() returning 0 only means the signal was delivered, not that brellow
    // handled it.
    const bool asked = how == QLatin1String("tray")
                           ? exitFromTray(&trayFailure)
                           : ::kill(pid_t(brellow.process().processId()),
                                    how == QLatin1String("SIGINT")   ? SIGINT
                                    : how == QLatin1String("SIGHUP") ? SIGHUP
                                                                     : SIGTERM) == 0;
    // The flood goes on meanwhile; ten seconds tell a Brellow that cannot get to
    // its quit from a slow exit on a loaded machine.
    const bool ended =
        QTest::qWaitFor([&] { return brellow.process().state() == QProcess::NotRunning; }, 10000);
    // The time is taken before stopping the flood, so it covers only the exit while under load.
    const qint64 took = ending.elapsed();
    // The flood is stopped before the checks, so it ends whether or not they pass.
    server.stopFlood();
    if (!ended) {
        brellow.process().kill();
        brellow.process().waitForFinished(5000);
    }
    qInfo("ended %lld ms after %s; %lld datagrams sent", took, qPrintable(how), server.sent());
    // The log is read once brellow has ended, so its last line is final.
    const QStringList lines = readLog(logPath);
    // The request is checked only after the process has been killed if needed, so a failed tray
    // click leaves nothing running.
    QVERIFY2(asked, qPrintable(QStringLiteral("%1 not asked: %2").arg(how, trayFailure)));
    QVERIFY2(
        ended,
        qPrintable(
            QStringLiteral("still running 10 s after %1; log:\n%2").arg(how, lines.join('\n'))));
    QCOMPARE(brellow.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(brellow.process().exitCode(), 0);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().endsWith("\tterminated"), qPrintable(lines.join('\n')));
    QCOMPARE(lines.filter("\tlogout at exit").size(), 1);
    // The logout datagram may still be queued on the server socket, so this retries while
    // processing events.
    QTRY_COMPARE(server.logouts(), 1);
}

int main(int argc, char **argv)
{
    // The attribute must be set before the QApplication is constructed to take effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestFloodExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_floodexit.moc"
