#include <net/messages.h>
#include <tools/childprocess.h>
#include <tools/desktopdriver.h>
#include <ui/mainwindow.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace Brellow;
using namespace DesktopDriver;

// The real brellow against a server that ends every session a moment after taking
// it (a supervisor's forced logout, one desk per user, a full server evicting old
// sessions): Brellow logs in again a bounded number of times, then stops, shows the
// login form and says why, instead of looping.
class TestHostileServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverEndsEverySession();

private:
    QProcess *m_windowManager = nullptr;
};

namespace {

const QString User = QStringLiteral("agent7");
constexpr int EndAfterMs = 300;

// Takes every login, answers tests and pings, and ends each session EndAfterMs after
// it took it, with a "logout_ack" nobody asked for.
class EvictingServer : public QObject
{
public:
    bool listen() { return m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }
    int logins() const { return m_logins; }
    int ended() const { return m_ended; }

    EvictingServer() { connect(&m_socket, &QUdpSocket::readyRead, this, &EvictingServer::read); }

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray data(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
            QHostAddress from;
            quint16 port = 0;
            data.truncate(m_socket.readDatagram(data.data(), data.size(), &from, &port));
            const QJsonObject request = QJsonDocument::fromJson(data).object();
            const QString cmd = request.value(Messages::Cmd).toString();
            if (cmd == Messages::Login) {
                ++m_logins;
                const QString id = QStringLiteral("evicted-%1").arg(m_logins);
                send(from, port, {{"cmd", "login_ack"}, {"session_id", id}});
                send(from, port,
                     {{"cmd", "update_stat"},
                      {"data", QJsonObject{{"user_surveys", 12},
                                           {"average_score", 0.5},
                                           {"team_position", 3},
                                           {"team_surveys", 140}}}});
                QTimer::singleShot(EndAfterMs, this, [this, from, port] {
                    ++m_ended;
                    send(from, port, {{"cmd", "logout_ack"}});
                });
            } else if (cmd == Messages::Test) {
                send(from, port, {{"cmd", "test_ack"}, {"data", request.value("data")}});
            } else if (cmd == Messages::Ping) {
                send(from, port, {{"cmd", "ping_ack"}});
            } else if (cmd == Messages::Logout) {
                send(from, port, {{"cmd", "shutdown_ack"}});
            }
        }
    }

    void send(const QHostAddress &to, quint16 port, const QJsonObject &message)
    {
        m_socket.writeDatagram(QJsonDocument(message).toJson(QJsonDocument::Compact), to, port);
    }

    QUdpSocket m_socket;
    int m_logins = 0;
    int m_ended = 0;
};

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

QStringList readLog(const QString &path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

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

void TestHostileServer::serverEndsEverySession()
{
    EvictingServer server;
    QVERIFY(server.listen());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    for (const char *folder : {"config", "site/Brellow", "run"})
        QVERIFY(QDir(home.path()).mkpath(folder));
    QFile::setPermissions(home.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString logPath = home.filePath("config/Brellow/brellow.log");
    const auto logged = [&logPath](const QString &text) {
        return readLog(logPath).filter(text).size();
    };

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
    typeLogin(geometry, User, QStringLiteral("pw"));

    // Ended three times: the first login and two resumes, the second after the
    // back-off's next wait, not at once.
    const QString stopped =
        QStringLiteral("\tresume stopped: the server ended the session 3 times within 10 min");
    QVERIFY2(QTest::qWaitFor([&] { return logged(stopped) == 1; }, 30000),
             qPrintable(readLog(logPath).join('\n')));
    QCOMPARE(logged(QStringLiteral("\tsession ended by the server")), 3);
    QCOMPARE(logged(QStringLiteral("\tsession resumed for user ") + User), 2);
    QCOMPARE(server.logins(), 3);

    // The login form is back, no figures on show, and no further login comes.
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(geometry), FigureGreen) == 0, 10000);
    // Nothing more for five seconds: no loop.
    QVERIFY(!QTest::qWaitFor([&] { return server.logins() > 3; }, 5000));
    QCOMPARE(server.logins(), 3);
    QCOMPARE(server.ended(), 3);

    QVERIFY(brellow.terminate(15000));
    QCOMPARE(brellow.process().exitCode(), 0);
    QCOMPARE(logged(stopped), 1);
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHostileServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostileserver.moc"
