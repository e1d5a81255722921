/*
 * Runs the real brellow and practice server as child processes on an X display, with a DTLS
 * terminator in front of the server and a UDP relay in front of the terminator. initTestCase makes
 * the certificates, a users file and a one-message figures script, then starts the window manager
 * and the server. The one test restarts the terminator at the same port with each certificate
 * bundle in turn and points brellow at the relay. It then judges the run by brellow's log file,
 * the server's logged lines, screenshots of the window and every datagram the relay saw.
 */
#include <net/messages.h>
#include <tests/support/dtlsterminator.h>
#include <tests/support/testcertificates.h>
#include <tools/childprocess.h>
#include <tools/desktopdriver.h>
#include <tools/udprelay.h>
#include <ui/mainwindow.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Brellow;
using namespace DesktopDriver;
using namespace TestSupport;

// The real brellow over DTLS: brellow, a relay that keeps every datagram on the
// line, Debian's socat as the site's DTLS terminator, and the real practice
// server behind it in plain UDP. The agent logs in and sees the figures while
// nothing of the protocol crosses the line in clear; a certificate from another
// authority or for another name stops the login with a box; a terminator killed
// and started again is found again without the agent.
class TestDtls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void encryptedLinkToThePracticeServer();

private:
    // Holds the certificates, the users file and the script for the whole run; QTemporaryDir
    // removes it when the test object goes.
    QTemporaryDir m_dir;
    // Made in initTestCase; bundle() and certificate() look up the names given to makeAuthority
    // and makeServer there.
    std::unique_ptr<TestCertificates> m_certificates;
    LoggedProcess m_sim;
    // Stays 0 until the server reports its listening port; initTestCase fails on 0.
    quint16 m_simPort = 0;
    // Parented to the test object, so Qt deletes it with the test.
    QProcess *m_windowManager = nullptr;
};

namespace {

const QString User = QStringLiteral("agent7");
const QString Password = QStringLiteral("s3cret-Pw");
// The name in both the valid and the foreign certificate and in the site settings; the misnamed
// certificate carries a different one.
const QString ServerName = QStringLiteral("stats.test");

// Rereads the whole file on each call; a log that cannot be opened yet gives an empty list, so
// pollers keep waiting instead of failing.
QStringList readLog(const QString &path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Counts pixels whose summed red, green and blue differences stay under 40: a pixel 0x80,0xba,0x62
// differs from FigureGreen by 13 and counts, one at 0x73,0xba,0x90 differs by 46 and does not.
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

// The badge colour the other test expects for #user_surveys, so enough of it on screen means the
// figures were painted.
constexpr QRgb FigureGreen = qRgb(0x73, 0xba, 0x62);

} // namespace

void TestDtls::initTestCase()
{
    // brellow and the window manager both need an X server to draw on.
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under an X server");
    QVERIFY(m_dir.isValid());
    m_windowManager = new QProcess(this);
    ChildProcess::dieWithParent(*m_windowManager);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    // Output goes to the null device so the window manager cannot clutter the test log.
    m_windowManager->start("openbox", {});

    m_certificates = std::make_unique<TestCertificates>(m_dir.path());
    TestCertificates &c = *m_certificates;
    // Two authorities and three server certificates: one right, one from the other authority, one
    // for the wrong name; any failure stops the run with the tool's message.
    QVERIFY2(c.makeAuthority("ca"), qPrintable(c.errorString()));
    QVERIFY2(c.makeAuthority("other-ca"), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("server", "ca", ServerName), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("foreign", "other-ca", ServerName), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("misnamed", "ca", "elsewhere.test"), qPrintable(c.errorString()));

    const QString users = m_dir.filePath("users");
    QFile usersFile(users);
    QVERIFY(usersFile.open(QIODevice::WriteOnly));
    // One line per account: user name, a space, the password digest; the server checks logins
    // against it.
    usersFile.write((User + ' ' + Messages::passwordDigest(Password) + '\n').toUtf8());
    usersFile.close();
    const QString script = m_dir.filePath("figures.jsonl");
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    // A single script entry with no delay that pushes update_stat with the four figures.
    scriptFile.write(
        R"({"delay_ms":0,"msg":{"cmd":"update_stat","data":)"
        R"({"user_surveys":12,"average_score":0.5,"team_position":3,"team_surveys":140}}})"
        "\n");
    scriptFile.close();
    // Port 0 lets the server pick a free port, which startPracticeServer returns; 0 means it never
    // listened.
    m_simPort = startPracticeServer(m_sim, BRELLOW_SIM_PATH, 0,
                                    {"--users", users, "--script", script, "--idle-timeout", "0"});
    QVERIFY(m_simPort != 0);
    // A window manager owns the WM_S0 selection once it manages screen 0; windows are only looked
    // for after that.
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);
}

void TestDtls::cleanupTestCase()
{
    // The terminator and brellow belong to the test method, so only the server and the window
    // manager are stopped here.
    m_sim.terminate();
    if (m_windowManager) {
        m_windowManager->terminate();
        m_windowManager->waitForFinished(5000);
    }
}

void TestDtls::encryptedLinkToThePracticeServer()
{
    DtlsTerminator terminator;
    // Started first without a fixed port only to get one; every later start passes terminatorPort,
    // so brellow keeps talking to the same address.
    QVERIFY2(terminator.start(m_certificates->bundle("foreign"), m_simPort),
             qPrintable(terminator.errorString()));
    const quint16 terminatorPort = terminator.port();
    // The relay forwards to the terminator, and brellow is given the relay's port, so every
    // datagram in both directions passes it.
    UdpRelay relay(QHostAddress::LocalHost, terminatorPort, {}, 1);
    QVERIFY2(relay.listen(), qPrintable(relay.errorString()));
    QList<QByteArray> line;
    connect(&relay, &UdpRelay::datagramSeen, this,
            [&line](UdpRelay::Direction, const QByteArray &datagram) { line << datagram; });
    const QByteArray digest = Messages::passwordDigest(Password).toLatin1();
    // A datagram counts as clear text if it holds the "cmd" key, the password digest or the user
    // name; matches are percent-encoded so binary data prints readably in the failure message.
    const auto lineInClear = [&] {
        QStringList found;
        for (const QByteArray &datagram : std::as_const(line)) {
            if (datagram.contains("\"cmd\"") || datagram.contains(digest) ||
                datagram.contains(User.toUtf8()))
                found << QString::fromLatin1(datagram.toPercentEncoding());
        }
        return found;
    };

    QTemporaryDir home;
    QVERIFY(home.isValid());
    for (const char *folder : {"config", "site/Brellow", "run"})
        QVERIFY(QDir(home.path()).mkpath(folder));
    // Only the owner may enter, read or write the run folder.
    QFile::setPermissions(home.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile site(home.filePath("site/Brellow/brellow.ini"));
    QVERIFY(site.open(QIODevice::WriteOnly));
    // DTLS on, only the "ca" certificate trusted, and ServerName as the name to check, although
    // brellow connects to 127.0.0.1.
    site.write(
        "[General]\ndtls=true\ncaCertificates=" + m_certificates->certificate("ca").toUtf8() +
        "\nserverName=" + ServerName.toUtf8() + "\n");
    site.close();
    const QString logPath = home.filePath("config/Brellow/brellow.log");
    // A timeout of 0 only checks what is already in the log.
    const auto waitForLog = [&logPath](const QString &text, int timeoutMs) {
        return QTest::qWaitFor([&] { return !readLog(logPath).filter(text).isEmpty(); }, timeoutMs);
    };

    LoggedProcess brellow;
    brellow.process().setProcessEnvironment(brellowEnvironment(home.path()));
    brellow.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    brellow.process().start(BRELLOW_PATH,
                            {"--server", QStringLiteral("127.0.0.1:%1").arg(relay.port())});
    QVERIFY(brellow.process().waitForStarted());
    const QString window = findMainWindow();
    QVERIFY(!window.isEmpty());
    const QRect geometry =
        waitForWindowSize(window, QSize(MainWindow::WindowWidth, MainWindow::CompactHeight), 15000);
    QVERIFY(!geometry.isNull());
    QVERIFY2(waitForFace(geometry), "the page never showed");
    // The link kind must already be logged by the time the page shows.
    QVERIFY(waitForLog("\tlink: DTLS 1.2", 0));

    // Certificates that do not pass, one after the other at the same address: a box
    // that names the problem each time, and the login form back with the name kept.
    struct Refusal
    {
        const char *bundle;
        QString logged;
    };
    const QList<Refusal> refusals{
        {"foreign", QStringLiteral("\tno encrypted link to the server: The server's certificate "
                                   "\"%1\" was not issued by an authority this computer trusts.")
                        .arg(ServerName)},
        {"misnamed", QStringLiteral("\tno encrypted link to the server: The server's certificate "
                                    "\"elsewhere.test\" is not made out to the name %1.")
                         .arg(ServerName)}};
    // Typed only on the first attempt and then cleared: from then on an empty name is passed,
    // which relies on the form keeping the name typed first.
    QString typedUser = User;
    // The server's line count before the refused attempts; unchanged afterwards means nothing got
    // through the terminator.
    const qsizetype simLinesBefore = m_sim.lines().size();
    for (const Refusal &refusal : refusals) {
        QVERIFY2(
            terminator.start(m_certificates->bundle(refusal.bundle), m_simPort, terminatorPort),
            qPrintable(terminator.errorString()));
        // The error box shows up as an extra brellow window; each one apart from the main window
        // is closed with wmctrl, and the loop waits for the count to drop back.
        const int windowsBefore = int(brellowWindows().size());
        typeLogin(geometry, typedUser, Password);
        typedUser.clear();
        QVERIFY2(waitForLog(refusal.logged, 15000), qPrintable(readLog(logPath).join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(int(brellowWindows().size()) > windowsBefore, 10000);
        for (const QString &id : brellowWindows()) {
            if (id != window)
                ChildProcess::execute("wmctrl", {"-i", "-c", id});
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(brellowWindows().size()), windowsBefore, 10000);
    }
    // Nothing reached the server behind the terminator.
    QCOMPARE(m_sim.lines().size(), simLinesBefore);
    QVERIFY(readLog(logPath).filter("login accepted").isEmpty());
    // A non-empty capture shows the handshakes really crossed the relay, so the clear-text check
    // below is not empty by default.
    QVERIFY(!line.isEmpty());
    QVERIFY2(lineInClear().isEmpty(), qPrintable(lineInClear().join('\n')));

    // The site's own certificate: logged in, the figures on show.
    QVERIFY2(terminator.start(m_certificates->bundle("server"), m_simPort, terminatorPort),
             qPrintable(terminator.errorString()));
    // typedUser is empty here, so this login again relies on the kept name.
    typeLogin(geometry, typedUser, Password);
    QVERIFY2(waitForLog("\tlogin accepted for user " + User, 15000),
             qPrintable(readLog(logPath).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(geometry), FigureGreen) > 50, 10000);

    // The terminator killed and back at once: the old association is gone with it.
    // Brellow finds out from the silence, makes a new one and resumes the session.
    const int simFrom = int(m_sim.lines().size());
    // Killed rather than stopped, so brellow gets no closing message and must notice the loss from
    // silence; hence the 40-second wait.
    terminator.kill();
    QVERIFY2(terminator.start(m_certificates->bundle("server"), m_simPort, terminatorPort),
             qPrintable(terminator.errorString()));
    QVERIFY2(waitForLog("\tsession resumed for user " + User, 40000),
             qPrintable(readLog(logPath).join('\n')));
    QVERIFY(waitForLog("\tDTLS association gone: a new one at the next request", 0));
    QVERIFY(m_sim.waitForLine(QRegularExpression(" opened user " + User + "$"), simFrom) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(grab(geometry), FigureGreen) > 50, 10000);

    // Prints the link- and session-related log lines to the test output to help diagnose a
    // failure.
    for (const QString &logged :
         readLog(logPath).filter(QRegularExpression("link|DTLS|session|resum|login|connection")))
        qInfo("%s", qPrintable(logged));
    QVERIFY(brellow.terminate(15000));
    QCOMPARE(brellow.process().exitCode(), 0);
    // Both ways, the whole run: datagrams, none of them the protocol's in clear.
    QVERIFY(relay.counts(UdpRelay::Up).received > 5);
    QVERIFY(relay.counts(UdpRelay::Down).received > 5);
    QVERIFY2(lineInClear().isEmpty(), qPrintable(lineInClear().join('\n')));
}

int main(int argc, char **argv)
{
    // The attribute must be set before QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestDtls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dtls.moc"
