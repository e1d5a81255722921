/*
 * Tests the Application's start-up, its log file and what gets into that file. Each test first
 * points user-scope INI settings at a fresh temporary directory and binds a loopback UDP port for
 * the server. It then builds an Application, starts it with AppTest::startApplication and reads
 * brellow.log from the Brellow folder. Log lines must match linePattern: a timestamp, a tab, then
 * the message. Tests that install messageHandler send Qt's debug output into the log, and cleanup
 * uninstalls it again.
 */
#include <tests/support/appstart.h>

#include <app/application.h>
#include <net/receiver.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Brellow;

// Each test builds its own Application against a settings folder of its own.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunCreatesFolderAndLogs();
    void eachStartTruncatesTheLog();
    void qtMessagesGoToTheLog();
    void testAckTextCannotForgeLines();
    void longTestAckTextIsCut();
    void unwritableLogIsHarmless();

private:
    QStringList logLines() const;
    QString logPath() const { return m_config->path() + "/Brellow/brellow.log"; }

    // Held by pointer so each init() replaces the previous test's directory, which is then
    // removed.
    std::unique_ptr<QTemporaryDir> m_config;
    // The server's end: a UDP port of this test's own on 127.0.0.1, bound before
    // any Qt application object exists.
    int m_serverSocket = -1;
    quint16 m_serverPort = 0;
    // argv must outlive every Application built from it, so it is kept as members rather than as
    // locals.
    int m_argc = 1;
    char m_arg0[16] = "tst_application";
    char *m_argv[2] = {m_arg0, nullptr};
};

// Group 1 is the timestamp (day name, month, day padded to two places, time, four-digit year);
// group 2 is the message after the tab.
static const QRegularExpression
    linePattern(QStringLiteral("^(\\w{3} \\w{3} [ \\d]?\\d \\d\\d:\\d\\d:\\d\\d \\d{4})\\t(.*)$"));

void TestApplication::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Redirects where the application's settings, and so its log folder, are created.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config->path());

    // A raw POSIX socket, so the port is reserved before any Qt application object exists.
    m_serverSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(m_serverSocket >= 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose; getsockname reads back the port it picked.
    QCOMPARE(::bind(m_serverSocket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::getsockname(m_serverSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
    m_serverPort = ntohs(address.sin_port);
    QVERIFY(m_serverPort != 0);
}

void TestApplication::cleanup()
{
    if (m_serverSocket >= 0)
        ::close(m_serverSocket);
    m_serverSocket = -1;
    // Resets the handler even when a test failed before removing it, so no handler outlives its
    // Application.
    qInstallMessageHandler(nullptr);
}

QStringList TestApplication::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // A trailing newline leaves an empty last element: "a\nb\n" gives two lines, and an empty file
    // gives none.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TestApplication::firstRunCreatesFolderAndLogs()
{
    // The folder must not exist yet, so this test covers its creation.
    QVERIFY(!QDir(m_config->path() + "/Brellow").exists());
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, m_serverPort));
        QCOMPARE(QDir::cleanPath(app.logFileName()), QDir::cleanPath(logPath()));
        QCOMPARE(QFileInfo(app.settings()->fileName()).absolutePath(),
                 QFileInfo(logPath()).absolutePath());
        QCOMPARE(app.settings()->format(), QSettings::IniFormat);
        QVERIFY(app.receiver()->isConnected());
        QCOMPARE(app.receiver()->parent(), &app);
        QCOMPARE(Application::instance(), &app);
        const QStringList lines = logLines();
        // While the app is alive only "started" has been written.
        QCOMPARE(lines.size(), 1);
        const auto match = linePattern.match(lines.first());
        QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
        QVERIFY(QDateTime::fromString(match.captured(1), Qt::TextDate).isValid());
        QCOMPARE(match.captured(2), QStringLiteral("started"));
    }
    const QStringList lines = logLines();
    // Destroying the Application appends "terminated".
    QCOMPARE(lines.size(), 2);
    QCOMPARE(linePattern.match(lines.last()).captured(2), QStringLiteral("terminated"));
}

void TestApplication::eachStartTruncatesTheLog()
{
    QVERIFY(QDir().mkpath(m_config->path() + "/Brellow"));
    {
        QFile old(logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is irregular, so the test can check that rotation keeps it byte for
        // byte.
        old.write(QByteArray(4096, 'x') + "\nan earlier run\n");
    }
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, m_serverPort));
        app.log("second line");
    }
    const QStringList lines = logLines();
    // None of the old content survives in the new log.
    QCOMPARE(lines.size(), 3);
    QStringList texts;
    for (const QString &line : lines)
        texts << linePattern.match(line).captured(2);
    QCOMPARE(texts, QStringList({"started", "second line", "terminated"}));

    // The earlier run is kept beside it.
    QFile previous(logPath() + ".1");
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray(4096, 'x') + "\nan earlier run\n");
}

void TestApplication::qtMessagesGoToTheLog()
{
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, m_serverPort));
        // Installed after start-up, so "started" is still the first line.
        qInstallMessageHandler(messageHandler);
        qDebug("a debug message");
        qInfo("an info message");
        qWarning("a warning: %d", 42);
        qCritical() << "a critical" << 7;
    }
    qInstallMessageHandler(nullptr);
    QStringList texts;
    for (const QString &line : logLines()) {
        const auto match = linePattern.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        texts << match.captured(2);
    }
    // qCritical's stream output joins its parts with a blank, which gives "a critical 7".
    QCOMPARE(texts, QStringList({"started", "a debug message", "an info message", "a warning: 42",
                                 "a critical 7", "terminated"}));
}

void TestApplication::testAckTextCannotForgeLines()
{
    // A Qt socket here, because this test must read the request and answer it.
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, server.localPort()));
        qInstallMessageHandler(messageHandler);
        app.receiver()->test();
        QVERIFY(server.waitForReadyRead(2000));
        QHostAddress from;
        quint16 port = 0;
        QByteArray ignored(server.pendingDatagramSize(), 0);
        // The request is read only to learn the client's address and port.
        server.readDatagram(ignored.data(), ignored.size(), &from, &port);
        // The data holds a newline, a tab, a carriage return and U+2028. The log must keep them
        // escaped on one line, so that no forged timestamped "terminated" line can appear.
        server.writeDatagram(
            R"({"cmd":"test_ack","data":"hello\nThu Dec 10 04:00:00 2026\tterminated\r\u2028x"})",
            from, port);
        server.writeDatagram(R"({"cmd":"test_ack","data":"after"})", from, port);
        // Waits until "started" and both acks are logged. The second ack proves that the first did
        // not break the logging.
        QTRY_COMPARE(logLines().size(), 3);
    }
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(linePattern.match(lines.at(1)).captured(2),
             QStringLiteral("\"hello\\nThu Dec 10 04:00:00 2026\\tterminated\\r\\u2028x\" "));
    // Each logged ack is the quoted data followed by a blank.
    QCOMPARE(linePattern.match(lines.at(2)).captured(2), QStringLiteral("\"after\" "));
}

// A server's 60 KB "test_ack" adds a few kilobytes to the log, not 60.
void TestApplication::longTestAckTextIsCut()
{
    QUdpSocket server;
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    // 61440 bytes is 60 KB of data in one datagram.
    const QByteArray data(61440, 'z');
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, server.localPort()));
        qInstallMessageHandler(messageHandler);
        app.receiver()->test();
        QVERIFY(server.waitForReadyRead(2000));
        QHostAddress from;
        quint16 port = 0;
        QByteArray ignored(server.pendingDatagramSize(), 0);
        server.readDatagram(ignored.data(), ignored.size(), &from, &port);
        server.writeDatagram(R"({"cmd":"test_ack","data":")" + data + R"("})", from, port);
        QTRY_COMPARE(logLines().size(), 2);
    }
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    // The message is the quoted text and a blank: 61443 characters, cut after 4096.
    QCOMPARE(linePattern.match(lines.at(1)).captured(2),
             "\"" + QString(4095, 'z') +
                 QString::fromUtf8(" \u2026 [cut at 4096 of 61443 characters]"));
    // The whole log stays far below the 60 KB received.
    QVERIFY(QFileInfo(logPath()).size() < 5000);
}

void TestApplication::unwritableLogIsHarmless()
{
    // A file where the settings folder should be: neither folder nor log can be made.
    QFile blocker(m_config->path() + "/Brellow");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        Application app(m_argc, m_argv);
        QVERIFY(AppTest::startApplication(app, m_serverPort));
        qInstallMessageHandler(messageHandler);
        // Neither logging call may crash, even though the log file cannot be opened.
        app.log("nowhere to go");
        qWarning("nor this");
        QVERIFY(app.receiver()->isConnected());
    }
    QVERIFY(QFileInfo(m_config->path() + "/Brellow").isFile());
    // The blocking file is still empty, so nothing was written through it.
    QCOMPARE(QFileInfo(m_config->path() + "/Brellow").size(), 0);
}

// Appless, because each test builds its own Application.
QTEST_APPLESS_MAIN(TestApplication)
#include "tst_application.moc"
