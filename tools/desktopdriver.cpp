/*
 * Drives the desktop build from outside, on X11. LoggedProcess runs a child, splits its standard
 * output into lines and lets callers wait for a line matching a pattern; startPracticeServer uses
 * it to launch the practice server and read back the port it listens on. Window lookup, clicks and
 * typing go through the xdotool command via run(), which blocks until the tool exits. Element
 * positions come from loading the home page in a separate QWebEngineView, and screen checks grab
 * the primary screen. Every wait spins a local event loop, so queued signals such as process
 * output and page loads keep arriving while the caller waits.
 */
#include <tools/desktopdriver.h>

#include <tools/childprocess.h>

#include <ui/brellowpage.h>
#include <ui/mainwindow.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

using namespace Brellow;

namespace DesktopDriver {

namespace {

// A local event loop instead of a sleep, so signals keep being delivered during the pause.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    // ApplicationWorld keeps these scripts apart from the page's own script variables but gives
    // them the same DOM, so element lookups work.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &r) {
        result = r;
        done = true;
        loop.quit();
    });
    // Gives up after 10 seconds and returns an invalid QVariant; the done check skips the loop if
    // the result has already arrived.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return result;
}

} // namespace

LoggedProcess::LoggedProcess(QObject *parent) : QObject(parent)
{
    // Standard error is passed through: unread, its pipe could fill and stall the child.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildProcess::dieWithParent(m_process);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &LoggedProcess::readOutput);
}

// Kills a child still running and waits up to 5 seconds for it to end.
LoggedProcess::~LoggedProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void LoggedProcess::readOutput()
{
    // A trailing fragment without a newline stays in m_partial until the rest arrives: "ab\ncd"
    // yields the line "ab" and keeps "cd". A final line with no newline is never added.
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

// Returns the index of the first matching line at or after from, or -1 on timeout; callers pass
// from to skip lines they have already handled. It reads output itself each round, so it does not
// depend on the ready-read signal having run, and it polls every 50 ms.
int LoggedProcess::waitForLine(const QRegularExpression &pattern, int from, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        readOutput();
        for (int i = from; i < m_lines.size(); ++i) {
            if (pattern.match(m_lines.at(i)).hasMatch())
                return i;
        }
        if (timer.elapsed() > timeoutMs)
            return -1;
        wait(50);
    }
}

// Scans only lines already collected; it does not read new output.
QStringList LoggedProcess::linesMatching(const QRegularExpression &pattern, int from) const
{
    QStringList found;
    for (int i = from; i < m_lines.size(); ++i) {
        if (pattern.match(m_lines.at(i)).hasMatch())
            found << m_lines.at(i);
    }
    return found;
}

// Already stopped counts as success. SIGTERM lets the child shut down in order. Output is read
// after the wait so the child's last lines are in lines(). On timeout the child is left running
// and false is returned.
bool LoggedProcess::terminate(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    const bool ended = m_process.waitForFinished(timeoutMs);
    readOutput();
    return ended;
}

quint16 startPracticeServer(LoggedProcess &sim, const QString &program, quint16 port,
                            const QStringList &arguments)
{
    // The listen address is put before the caller's arguments.
    sim.process().start(
        program, QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)} +
                     arguments);
    if (!sim.process().waitForStarted())
        return 0;
    // The port comes from the server's own "listening" line, so the caller learns the port the
    // server actually bound. A failed start or no such line before the wait ends gives 0.
    const QRegularExpression listening(QStringLiteral(R"( listening 127\.0\.0\.1:(\d+)$)"));
    const int line = sim.waitForLine(listening);
    if (line < 0)
        return 0;
    return quint16(listening.match(sim.lines().at(line)).captured(1).toUInt());
}

// Returns the element's rectangle in page coordinates for the chosen face, rounded outward to
// whole pixels. It returns an empty rectangle if the page fails to load within 30 seconds, or if
// the script returns something other than four numbers, as when the selector matches nothing.
QRect elementRect(const QString &selector, Face face)
{
    const bool expanded = face == Face::LoggedInExpanded;
    QWebEngineView view;
    view.resize(MainWindow::WindowWidth,
                expanded ? MainWindow::ExpandedHeight : MainWindow::CompactHeight);
    view.move(0, 0);
    view.show();
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view.load(BrellowPage::homeUrl());
    loop.exec();
    if (!ok)
        return {};
    // The logged-in faces are imitated by script: the login panel is hidden, and the two top
    // panels and the toggle button for that face (collapse when expanded, expand when compact) are
    // shown.
    if (face != Face::LoggedOutCompact) {
        evaluate(view.page(),
                 QStringLiteral("document.getElementById('login_panel').style.display='none';"
                                "for (const id of ['top_panel1','top_panel2','%1'])"
                                " document.getElementById(id).style.display='block';")
                     .arg(expanded ? QStringLiteral("button_collapse")
                                   : QStringLiteral("button_expand")));
    }
    if (expanded) {
        evaluate(view.page(), QStringLiteral("document.getElementById('container')"
                                             ".classList.remove('container-collapsed');"));
    }
    const QVariantList r =
        evaluate(view.page(),
                 QStringLiteral(
                     "(function(){var r=document.querySelector(\"%1\").getBoundingClientRect();"
                     "return [r.left,r.top,r.width,r.height];})()")
                     .arg(selector))
            .toList();
    if (r.size() != 4)
        return {};
    return QRectF(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble())
        .toAlignedRect();
}

bool selectionOwned(const QByteArray &name)
{
    // Not running on X11, or no connection, answers false.
    const auto *native = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = native ? native->connection() : nullptr;
    if (!c)
        return false;
    // Interning with only_if_exists 0 creates the atom if it is new. Each reply is allocated by
    // xcb and must be released with free().
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    std::free(atom);
    if (!owner)
        return false;
    // The selection counts as owned when any window holds it.
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

// Polls every 100 ms and returns the first window id listed. The class name is passed to xdotool
// as given, unanchored, so it can match part of a longer name.
QString findWindow(const QString &className, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QString ids = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--classname"), className});
        if (!ids.isEmpty())
            return ids.section(QLatin1Char('\n'), 0, 0);
        wait(100);
    }
    return {};
}

QStringList brellowWindows()
{
    // The anchored pattern matches only windows whose class name is exactly brellow.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--classname"), QStringLiteral("^brellow$")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString findMainWindow(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The do-while checks at least once even with a zero timeout.
    do {
        for (const QString &id : brellowWindows()) {
            // Picks the visible window whose title is exactly "Brellow".
            if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}) ==
                QLatin1String("Brellow"))
                return id;
        }
        if (timer.elapsed() < timeoutMs)
            wait(100);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

// Waits up to 10 seconds and returns standard output with surrounding whitespace trimmed, so a
// failed or silent run gives an empty string. Standard error is not returned.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    ChildProcess::dieWithParent(p);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString findTrayIcon(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    do {
        for (const QString &id : brellowWindows()) {
            const QRect r = windowGeometry(id);
            // A visible window of the application no larger than 64 by 64 is taken as the tray
            // icon; the first one found wins.
            if (!r.isEmpty() && r.width() <= 64 && r.height() <= 64)
                return id;
        }
        if (timer.elapsed() < timeoutMs)
            wait(100);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

// failure must point to a string; it is set on every false return. The icon is right-clicked
// (button 3) 4 pixels inside its corner.
bool exitFromTray(QString *failure)
{
    const QString icon = findTrayIcon();
    if (icon.isEmpty()) {
        *failure = QStringLiteral("no tray icon");
        return false;
    }
    const QStringList before = brellowWindows();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("4"),
         QStringLiteral("4"), QStringLiteral("click"), QStringLiteral("3")});
    // The menu: a new window of Brellow's with its one entry, "Exit".
    QString menu;
    QElapsedTimer timer;
    timer.start();
    while (menu.isEmpty() && timer.elapsed() < 10000) {
        for (const QString &id : brellowWindows()) {
            // The menu is any window listed now but not before the click; if several appear, the
            // last one found is used.
            if (!before.contains(id))
                menu = id;
        }
        if (menu.isEmpty())
            wait(100);
    }
    if (menu.isEmpty()) {
        *failure = QStringLiteral("no tray menu");
        return false;
    }
    // The open menu holds the keyboard: the first entry, then Return. A menu that
    // is mapped but not yet taking keys gets them again.
    for (int tries = 0; tries < 5; ++tries) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        timer.restart();
        while (timer.elapsed() < 2000) {
            if (!brellowWindows().contains(menu))
                return true;
            wait(50);
        }
    }
    *failure = QStringLiteral("the tray menu did not take the keys");
    return false;
}

bool writeCallScript(const QString &path, const CallTimes &times)
{
    // One JSON object per line: a delay and a message. The last two lines share %3, and
    // QString::arg fills every occurrence, so both answer updates wait answerMs.
    const QString text =
        QStringLiteral(
            R"({"delay_ms": %1, "msg": {"cmd":"update_stat","data":{"user_surveys":12,"average_score":0.755,"team_position":3,"team_surveys":140}}})"
            "\n"
            R"({"delay_ms": %2, "msg": {"cmd":"update_live","data":{"call_started":true,"call_cli":"07700 900123","call_question":1,"call_answers":[5]}}})"
            "\n"
            R"({"delay_ms": %3, "msg": {"cmd":"update_live","data":{"call_question":2,"call_answers":[5,4]}}})"
            "\n"
            R"({"delay_ms": %3, "msg": {"cmd":"update_live","data":{"call_question":3,"call_answers":[5,4,2],"call_completed":true,"call_score":"4.5"}}})"
            "\n")
            .arg(times.figuresMs)
            .arg(times.callMs)
            .arg(times.answerMs);
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

QProcessEnvironment brellowEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so the child cannot be steered off X11, rescaled, given other engine flags or
    // pointed at another server by the caller's environment.
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                             "QT_SCALE_FACTOR", "QTWEBENGINE_CHROMIUM_FLAGS", "BRELLOW_SERVER"})
        env.remove(QLatin1String(name));
    const QDir dir(home);
    // Config, site config and runtime files all go under home, so each run starts from its own
    // files.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("site")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

bool waitForFace(const QRect &window, int timeoutMs)
{
    // The page's face has many colours; an empty window, or one still loading, few.
    QElapsedTimer timer;
    timer.start();
    do {
        const QImage shot = grab(window);
        QSet<QRgb> colours;
        // Samples every second pixel of every second row and stops once 16 colours are seen; a 364
        // by 90 window gives at most 182 by 45 samples.
        for (int y = 0; y < shot.height() && colours.size() < 16; y += 2) {
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        }
        if (colours.size() >= 16)
            return true;
        wait(100);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

void typeLogin(const QRect &window, const QString &username, const QString &password)
{
    // Static, so the page is loaded only on the first call and later calls reuse the positions;
    // this assumes the compact logged-out layout does not change during the run.
    static const QRect user = elementRect(QStringLiteral("#username"), Face::LoggedOutCompact);
    static const QRect pass = elementRect(QStringLiteral("#password"), Face::LoggedOutCompact);
    static const QRect login = elementRect(QStringLiteral("#login_button"), Face::LoggedOutCompact);
    // The window's top-left plus a page position gives the screen point, which assumes the page
    // starts at the window's top-left corner.
    click(window.topLeft() + user.center());
    type(username);
    click(window.topLeft() + pass.center());
    type(password);
    click(window.topLeft() + login.center());
}

QRect windowGeometry(const QString &windowId)
{
    // The --shell output has KEY=VALUE lines; no WIDTH line, as when the window is gone, gives an
    // empty rectangle.
    const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                          QStringLiteral("--shell"), windowId});
    QMap<QString, int> values;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        values.insert(key, line.section(QLatin1Char('='), 1).toInt());
    }
    if (!values.contains(QStringLiteral("WIDTH")))
        return {};
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// Polls every 100 ms and returns the geometry once the size matches, or an empty rectangle on
// timeout.
QRect waitForWindowSize(const QString &windowId, const QSize &size, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QRect geometry = windowGeometry(windowId);
        if (geometry.size() == size)
            return geometry;
        wait(100);
    }
    return {};
}

void click(const QPoint &globalPos)
{
    // --sync waits until the pointer reaches the point before clicking; the pause afterwards gives
    // the application time to react.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(globalPos.x()),
         QString::number(globalPos.y()), QStringLiteral("click"), QStringLiteral("1")});
    wait(150);
}

void type(const QString &text)
{
    // A 25 ms gap between keys.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
    wait(150);
}

QImage grab(const QRect &area)
{
    // Window id 0 grabs the screen itself, so the area is given in screen coordinates.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

} // namespace DesktopDriver
