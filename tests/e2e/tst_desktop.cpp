/*
 * Runs the real program as a separate process on the test's X display, with desktop helpers
 * started per test. The tests check window-manager hints, closing with and without a tray, handing
 * over to a running instance, a stale lock, rounded corners as seen on screen, and the choice
 * between X and Wayland. Each test gets its own temporary folder from init, used as
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR, so settings, log and lock files are per test. cleanup ends
 * every process started through startBrellow and startHelper, and stops helpers in reverse order.
 * Only the Wayland compositor lives across tests; cleanupTestCase stops it.
 */
#include <tools/desktopdriver.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <tools/childprocess.h>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>
#include <vector>

// The real brellow on a private X server with the parts of a real desktop around
// it: a window manager (openbox), a panel with a system tray (tint2), a
// compositor (xcompmgr) and a Wayland compositor (weston, headless).
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowManagerKeepsWindowOffTaskbarOnEveryWorkspace();
    void closeWithoutTrayEndsBrellow();
    void closeWithTrayHidesAndSecondStartRaises();
    void lockOfKilledInstanceDoesNotBlock();
    void cornersShowTheDesktop_data();
    void cornersShowTheDesktop();
    void waylandSessionPrefersX_data();
    void waylandSessionPrefersX();

private:
    QProcessEnvironment brellowEnvironment() const;
    QProcess *startBrellow(const QProcessEnvironment &env, const QStringList &args = {});
    QProcess *
    startHelper(const QString &program, const QStringList &args,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    void stopHelpers();
    QString logText() const;
    QString configFile(const QString &name) const;

    // Replaced in init and reset in cleanup. brellowEnvironment, configFile and logText read it,
    // so they only work inside a test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here. stopHelpers deletes them in the reverse of their start order.
    std::vector<QProcess *> m_helpers;
    // Each program started in a test. cleanup ends it with SIGTERM and then deletes it.
    std::vector<QProcess *> m_brellows;
    // Null until the first row of waylandSessionPrefersX starts the compositor. Later rows reuse
    // it.
    QProcess *m_weston = nullptr;
    QString m_waylandSocket;
    // The compositor's runtime folder, kept apart from the per-test folder because the compositor
    // outlives each test's folder.
    QTemporaryDir m_westonDir;
};

namespace {

// The X connection of this test's own QApplication, or null when Qt is not on xcb. initTestCase
// requires it.
xcb_connection_t *x11()
{
    const auto *native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

using DesktopDriver::run;
using DesktopDriver::selectionOwned;

// Brellow's main window, by class and title: its tray icon is a window of the
// same class.
QStringList visibleBrellowWindows()
{
    QStringList windows;
    const QString ids =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", "^brellow$"});
    for (const QString &id : ids.split('\n', Qt::SkipEmptyParts)) {
        // The tray icon's window has the same class, so only windows titled exactly Brellow are
        // counted.
        if (run(QStringLiteral("xdotool"), {"getwindowname", id}) == QLatin1String("Brellow"))
            windows << id;
    }
    return windows;
}

QString waitForBrellowWindow(int timeoutMs = 20000)
{
    QStringList ids;
    // The return value is not needed. ids stays empty on timeout, so the caller gets an empty
    // string.
    [[maybe_unused]] const bool found = QTest::qWaitFor(
        [&] {
            ids = visibleBrellowWindows();
            return !ids.isEmpty();
        },
        timeoutMs);
    return ids.isEmpty() ? QString() : ids.first();
}

QString windowProperty(const QString &window, const QString &name)
{
    return run(QStringLiteral("xprop"), {"-id", window, name});
}

QString mapState(const QString &window)
{
    const QString info = run(QStringLiteral("xwininfo"), {"-id", window});
    // Reads the "Map State:" line of the window info, such as IsViewable. Returns empty when there
    // is no such line.
    for (const QString &line : info.split('\n')) {
        if (line.trimmed().startsWith("Map State:"))
            return line.section(':', 1).trimmed();
    }
    return {};
}

QRect windowRect(const QString &window)
{
    const QString info = run(QStringLiteral("xwininfo"), {"-id", window});
    // Lines that are never found leave the position at -1 and the size at 0.
    int x = -1, y = -1, w = 0, h = 0;
    for (const QString &line : info.split('\n')) {
        const QString key = line.section(':', 0, 0).trimmed();
        // Lines without a colon or a number give 0 here. The value is used only when the key
        // matches.
        const int value = line.section(':', 1).trimmed().toInt();
        if (key == "Absolute upper-left X")
            x = value;
        else if (key == "Absolute upper-left Y")
            y = value;
        else if (key == "Width")
            w = value;
        else if (key == "Height")
            h = value;
    }
    return QRect(x, y, w, h);
}

QImage grab(const QRect &area)
{
    // Window id 0 grabs the whole screen at screen coordinates, so the picture shows the desktop
    // around the window as well as the window.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

int colourDistance(const QColor &a, const QColor &b)
{
    // The sum of the absolute channel differences, from 0 to 765. Alpha is ignored.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

void TestDesktop::initTestCase()
{
    // The grabs, window lookups and selection checks must see the same X display the program under
    // test uses.
    QVERIFY2(QGuiApplication::platformName() == "xcb", "run under scripts/with-xvfb.sh");
    QVERIFY(x11());
    QVERIFY(m_westonDir.isValid());
}

void TestDesktop::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir("run"));
    // Owner-only access for the folder that becomes XDG_RUNTIME_DIR, where the lock files are
    // kept.
    QVERIFY(QFile::setPermissions(m_dir->filePath("run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestDesktop::cleanup()
{
    for (QProcess *brellow : m_brellows) {
        // SIGTERM comes first so the program can end in order and finish its log. It is killed
        // only if it has not finished within 10 s.
        if (brellow->state() != QProcess::NotRunning) {
            ::kill(pid_t(brellow->processId()), SIGTERM);
            if (!brellow->waitForFinished(10000))
                brellow->kill();
            brellow->waitForFinished(5000);
        }
        delete brellow;
    }
    m_brellows.clear();
    stopHelpers();
    // Deleting the folder removes the config, log and lock files, so the next test starts with
    // none of them.
    m_dir.reset();
}

void TestDesktop::cleanupTestCase()
{
    if (m_weston) {
        m_weston->terminate();
        if (!m_weston->waitForFinished(5000))
            m_weston->kill();
        m_weston->waitForFinished(5000);
        delete m_weston;
        m_weston = nullptr;
    }
}

QProcessEnvironment TestDesktop::brellowEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    env.insert("XDG_RUNTIME_DIR", m_dir->filePath("run"));
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // Removed so the program picks its platform itself, unless a test sets them again, as
    // waylandSessionPrefersX does.
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        env.remove(name);
    return env;
}

QProcess *TestDesktop::startBrellow(const QProcessEnvironment &env, const QStringList &args)
{
    auto *brellow = new QProcess;
    ChildProcess::dieWithParent(*brellow);
    // Recorded before start, so cleanup ends it even when a check fails midway through the test.
    m_brellows.push_back(brellow);
    brellow->setProcessEnvironment(env);
    brellow->setProcessChannelMode(QProcess::ForwardedChannels);
    brellow->start(BRELLOW_PATH, args);
    return brellow;
}

QProcess *TestDesktop::startHelper(const QString &program, const QStringList &args,
                                   const QProcessEnvironment &env)
{
    auto *helper = new QProcess;
    ChildProcess::dieWithParent(*helper);
    m_helpers.push_back(helper);
    helper->setProcessEnvironment(env);
    // Their chatter is of no interest; unread pipes could stall them.
    helper->setStandardOutputFile(QProcess::nullDevice());
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->start(program, args);
    return helper;
}

void TestDesktop::stopHelpers()
{
    // Last started first: the tray before the window manager.
    for (auto it = m_helpers.rbegin(); it != m_helpers.rend(); ++it) {
        QProcess *helper = *it;
        helper->terminate();
        if (!helper->waitForFinished(5000))
            helper->kill();
        helper->waitForFinished(5000);
        delete helper;
    }
    m_helpers.clear();
    // Let the next test find a bare display.
    QTRY_VERIFY_WITH_TIMEOUT(!selectionOwned("WM_S0") && !selectionOwned("_NET_WM_CM_S0") &&
                                 !selectionOwned("_NET_SYSTEM_TRAY_S0"),
                             10000);
}

QString TestDesktop::configFile(const QString &name) const
{
    // Settings and log sit under Brellow inside XDG_CONFIG_HOME, which brellowEnvironment points
    // at the config folder.
    return m_dir->filePath("config/Brellow/" + name);
}

QString TestDesktop::logText() const
{
    QFile log(configFile("brellow.log"));
    // With no log yet the text is empty, so polling checks keep waiting instead of failing.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll());
}

void TestDesktop::windowManagerKeepsWindowOffTaskbarOnEveryWorkspace()
{
    QVERIFY(startHelper("openbox", {})->waitForStarted());
    // WM_S0 is owned once a window manager manages screen 0. Waiting for it keeps the program from
    // starting before a manager is there.
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);

    QProcess *brellow = startBrellow(brellowEnvironment());
    const QString window = waitForBrellowWindow();
    QVERIFY2(!window.isEmpty(), "no brellow window appeared");

    // The states may come after the window appears, so the test waits for one flag and then reads
    // them all once.
    QTRY_VERIFY_WITH_TIMEOUT(
        windowProperty(window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_PAGER"), 10000);
    const QString state = windowProperty(window, "_NET_WM_STATE");
    QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(state));
    QVERIFY2(state.contains("_NET_WM_STATE_ABOVE"), qPrintable(state));
    // On every workspace: the sticky state, or (openbox) the desktop number for all.
    const QString desktop = windowProperty(window, "_NET_WM_DESKTOP");
    QVERIFY2(state.contains("_NET_WM_STATE_STICKY") || desktop.endsWith("= 4294967295"),
             qPrintable(state + '\n' + desktop));
    QVERIFY(windowProperty(window, "_NET_WM_NAME").endsWith("= \"Brellow\""));
    QVERIFY(windowProperty(window, "WM_NAME").endsWith("= \"Brellow\""));

    // It stays in view when the agent switches workspace.
    QCOMPARE(run("wmctrl", {"-s", "1"}), QString());
    QTRY_VERIFY_WITH_TIMEOUT(run("xprop", {"-root", "_NET_CURRENT_DESKTOP"}).endsWith("= 1"), 5000);
    // Still viewable after the switch, which only a window shown on every workspace would be.
    QCOMPARE(mapState(window), QStringLiteral("IsViewable"));
    QCOMPARE(brellow->state(), QProcess::Running);
}

void TestDesktop::closeWithoutTrayEndsBrellow()
{
    QVERIFY(startHelper("openbox", {})->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);
    // No tray panel runs here, so closing must end the program instead of hiding it.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());

    QProcess *brellow = startBrellow(brellowEnvironment());
    const QString window = waitForBrellowWindow();
    QVERIFY(!window.isEmpty());

    // The window manager's close, as from a task switcher or Alt+F4.
    run("wmctrl", {"-i", "-c", window});
    // A close from the window manager must end the program with exit code 0 and a log from started
    // to terminated.
    QVERIFY2(brellow->waitForFinished(15000), "closing the window did not end brellow");
    QCOMPARE(brellow->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brellow->exitCode(), 0);
    const QStringList lines = logText().split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.first().endsWith("\tstarted"));
    QVERIFY(lines.last().endsWith("\tterminated"));

    QFile settings(configFile("brellow.ini"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Ending this way saves the window geometry into the settings file.
    QVERIFY(settings.readAll().contains("mainWindowGeometry="));
}

void TestDesktop::closeWithTrayHidesAndSecondStartRaises()
{
    QVERIFY(startHelper("openbox", {})->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("WM_S0"), 10000);
    QVERIFY(startHelper("tint2", {})->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("_NET_SYSTEM_TRAY_S0"), 10000);

    const QProcessEnvironment env = brellowEnvironment();
    QProcess *first = startBrellow(env);
    const QString window = waitForBrellowWindow();
    QVERIFY(!window.isEmpty());
    // Waiting for this log line means the first instance is fully up before its window is closed.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("\tplatform xcb\n"), 10000);

    run("wmctrl", {"-i", "-c", window});
    QTRY_VERIFY_WITH_TIMEOUT(mapState(window) != "IsViewable", 10000);
    // Hidden, not ended: with a tray present the process keeps running.
    QVERIFY(!first->waitForFinished(500));
    QCOMPARE(first->state(), QProcess::Running);

    const QString logBefore = logText();
    QVERIFY(logBefore.contains("\tstarted\n"));

    // The second start must exit with code 0 on its own while the first instance's window comes
    // back.
    QProcess *second = startBrellow(env);
    QVERIFY2(second->waitForFinished(20000), "the second start did not leave");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    // The first one's window is back, the only one, and still kept off the task bar.
    QTRY_COMPARE_WITH_TIMEOUT(mapState(window), QStringLiteral("IsViewable"), 10000);
    QCOMPARE(visibleBrellowWindows(), QStringList{window});
    QTRY_VERIFY_WITH_TIMEOUT(
        windowProperty(window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"), 10000);
    QCOMPARE(first->state(), QProcess::Running);
    // The second start never opened the log.
    QVERIFY(logText().startsWith(logBefore));
    // Only the first instance wrote "started", so the second never wrote to the log.
    QCOMPARE(logText().count("\tstarted\n"), 1);
}

void TestDesktop::lockOfKilledInstanceDoesNotBlock()
{
    const QProcessEnvironment env = brellowEnvironment();
    QProcess *crashed = startBrellow(env);
    const QString window = waitForBrellowWindow();
    QVERIFY(!window.isEmpty());
    // kill sends SIGKILL, so the program gets no chance to remove its lock file.
    crashed->kill();
    QVERIFY(crashed->waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(visibleBrellowWindows().isEmpty(), 10000);
    // The crash left its lock file behind.
    QVERIFY(!QDir(m_dir->filePath("run")).entryList({"brellow*.lock"}, QDir::Files).isEmpty());

    QProcess *next = startBrellow(env);
    // Starting again with the same runtime folder must succeed even though the old lock file is
    // still there.
    QVERIFY2(!waitForBrellowWindow().isEmpty(), "a stale lock kept brellow from starting");
    QCOMPARE(next->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("\tstarted\n"), 5000);
}

void TestDesktop::cornersShowTheDesktop_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("no compositor") << false;
    QTest::newRow("xcompmgr") << true;
}

void TestDesktop::cornersShowTheDesktop()
{
    QFETCH(bool, compositor);
    const QColor desktop("#4a6f8a");
    // This test's own connection keeps the X server from resetting the colour.
    QCOMPARE(ChildProcess::execute("xsetroot", {"-solid", desktop.name()}), 0);
    if (compositor) {
        QVERIFY(startHelper("xcompmgr", {})->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(selectionOwned("_NET_WM_CM_S0"), 10000);
    }
    // Where the window sits on a first start.
    const QRect expected(778, 950, 364, 90);
    startBrellow(brellowEnvironment());
    // The window is looked up again on each poll, so the check passes only once it has its
    // first-start position and size.
    QTRY_COMPARE_WITH_TIMEOUT(windowRect(waitForBrellowWindow()), expected, 20000);

    // The window with a 2 pixel margin of desktop around it; wait for the page,
    // whose header is white.
    const QRect area = expected.adjusted(-2, -2, 2, 2);
    // A point in the header, offset by the 2-pixel margin. The loop grabs until that point is
    // white, which means the page has been painted.
    const QPoint header(2 + 60, 2 + 3);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shot = grab(area), colourDistance(shot.pixelColor(header), Qt::white) < 10), 20000);
    shot.save(m_dir->filePath("corners.png"));

    // The last pixel column and row of the window in the shot. For a width of 364 the shot is 368
    // wide, and 368 − 3 = 365 = 2 + 364 − 1.
    const int right = area.width() - 3;
    const int bottom = area.height() - 3;
    // The outermost pixel of each corner shows the desktop beside the window.
    const struct
    {
        QPoint inWindow;
        QPoint beside;
    } corners[] = {{{2, 2}, {0, 2}},
                   {{right, 2}, {right + 2, 2}},
                   {{2, bottom}, {0, bottom}},
                   {{right, bottom}, {right + 2, bottom}}};
    // Each outermost corner pixel must look like the desktop pixel two columns outside the window,
    // which means the corner is left unpainted.
    for (const auto &corner : corners) {
        const QColor seen = shot.pixelColor(corner.inWindow);
        const QColor desktop = shot.pixelColor(corner.beside);
        // Black beside the window would mean no desktop colour to compare with, so the corner
        // check would prove nothing.
        QVERIFY2(desktop != Qt::black, qPrintable(desktop.name()));
        QVERIFY2(colourDistance(seen, desktop) < 12,
                 qPrintable(QString("corner (%1,%2) shows %3 where the desktop shows %4")
                                .arg(corner.inWindow.x() - 2)
                                .arg(corner.inWindow.y() - 2)
                                .arg(seen.name(), desktop.name())));
        // One pixel further in, the rounded edge blends the white box with the
        // desktop, or shows the desktop alone: never anything darker.
        const QPoint inward = corner.inWindow + QPoint(corner.inWindow.x() == 2 ? 1 : -1,
                                                       corner.inWindow.y() == 2 ? 1 : -1);
        // The lightness may fall at most 6 below the desktop's, so any darker ring at the rounded
        // edge fails.
        QVERIFY2(shot.pixelColor(inward).lightness() >= desktop.lightness() - 6,
                 qPrintable(shot.pixelColor(inward).name()));
    }
    // Inside the rounded outline the box is painted.
    QVERIFY(colourDistance(shot.pixelColor(2 + 6, 2 + 6), Qt::white) < 10);
    // Two points 6 pixels in from the top corners must be white, which shows the rounding does not
    // cut into the box.
    QVERIFY(colourDistance(shot.pixelColor(right - 6, 2 + 6), Qt::white) < 10);
}

void TestDesktop::waylandSessionPrefersX_data()
{
    // Rows vary three things: whether an X display is there, QT_QPA_PLATFORM, and the -platform
    // option. In a Wayland session xcb is expected unless one of these asks for wayland or DISPLAY
    // is missing.
    QTest::addColumn<bool>("xDisplay");
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("XWayland there") << true << QString() << QStringList() << "xcb";
    QTest::newRow("no X display") << false << QString() << QStringList() << "wayland";
    QTest::newRow("chosen by variable") << true << "wayland" << QStringList() << "wayland";
    QTest::newRow("chosen by option")
        << true << QString() << QStringList{"-platform", "wayland"} << "wayland";
}

void TestDesktop::waylandSessionPrefersX()
{
    QFETCH(bool, xDisplay);
    QFETCH(QString, qpaPlatform);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);

    // The compositor is started once, on the first row, and left running for the other rows.
    if (!m_weston) {
        // weston insists on a runtime folder of its own for its socket.
        QVERIFY(QFile::setPermissions(m_westonDir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_westonDir.path());
        m_weston = new QProcess;
        ChildProcess::dieWithParent(*m_weston);
        m_weston->setProcessEnvironment(env);
        m_weston->setStandardOutputFile(m_westonDir.filePath("weston.log"));
        m_weston->setStandardErrorFile(m_westonDir.filePath("weston.log"));
        // The headless backend needs no output device; the compositor only serves the socket named
        // here.
        m_weston->start("weston", {"--backend=headless-backend.so", "--socket=brellow-wl"});
        QVERIFY(m_weston->waitForStarted());
        m_waylandSocket = m_westonDir.filePath("brellow-wl");
    }
    // Every row waits for the socket, because the compositor creates it some time after it starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_waylandSocket).exists(), 10000);
    QCOMPARE(m_weston->state(), QProcess::Running);

    QProcessEnvironment env = brellowEnvironment();
    // WAYLAND_DISPLAY is given as the full path to the socket in the compositor's own folder.
    env.insert("WAYLAND_DISPLAY", m_waylandSocket);
    env.insert("XDG_SESSION_TYPE", "wayland");
    if (!xDisplay)
        env.remove("DISPLAY");
    if (!qpaPlatform.isEmpty())
        env.insert("QT_QPA_PLATFORM", qpaPlatform);
    QProcess *brellow = startBrellow(env, args);

    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("\tplatform "), 20000);
    const QStringList platformLines =
        logText().split('\n').filter(QRegularExpression("\tplatform "));
    // Exactly one platform line is expected per run.
    QCOMPARE(platformLines.size(), 1);
    QVERIFY2(platformLines.first().endsWith("\tplatform " + expected),
             qPrintable(platformLines.first()));
    // On xcb a window must appear on the X display. On wayland none may appear there.
    if (expected == "xcb")
        QVERIFY2(!waitForBrellowWindow().isEmpty(), "no brellow window on the X display");
    else
        QVERIFY(visibleBrellowWindows().isEmpty());
    QCOMPARE(brellow->state(), QProcess::Running);
}

int main(int argc, char **argv)
{
    // A full QApplication is needed: isSystemTrayAvailable and the screen grabs need a GUI
    // application with its X connection.
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
