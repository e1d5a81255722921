#include <ui/mainwindow.h>

#include <app/application.h>
#include <app/dtlspolicy.h>
#include <app/resumepolicy.h>
#include <app/settingstable.h>
#include <app/translations.h>
#include <net/pingwatch.h>
#include <net/receiver.h>
#include <net/sessionjournal.h>
#include <net/sessionkeeper.h>
#include <ui/activewindowwatch.h>
#include <ui/brellowpage.h>
#include <ui/keyboardlosswatch.h>
#include <ui/pagebridge.h>
#include <ui/pagekeys.h>
#include <ui/pagetexts.h>
#include <ui/placement.h>
#include <ui/savedgeometry.h>
#include <ui/screenlayout.h>
#include <ui/screenwatcher.h>
#include <ui/statuspage.h>
#include <ui/uwebview.h>
#include <ui/windowshape.h>
#include <ui/x11desktop.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>

#include <limits>

namespace Brellow {

namespace {

const char *const LoginFailedText = QT_TRANSLATE_NOOP(
    "Brellow::MainWindow", "Please check your username and password and try again.");
const char *const ServerSilentText = QT_TRANSLATE_NOOP(
    "Brellow::MainWindow", "The server does not answer. Please try again in a moment.");
QTimer *makeTimer(QObject *parent, const char *name, int intervalMs, bool singleShot)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const WindowTimings &timings, SessionKeeper *keeper)
    : QMainWindow(parent), m_timings(timings), m_keeper(keeper)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::CustomizeWindowHint);

    const QIcon icon(QStringLiteral(":/agent.png"));
    setWindowIcon(icon);

    m_trayIcon = new QSystemTrayIcon(icon, this);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayIconClick);

    auto *exitAction = new QAction(tr("Exit"), m_trayIcon);
    connect(exitAction, &QAction::triggered, this, &MainWindow::onExit);
    // The menu lives as long as the program; the tray icon does not own it.
    auto *menu = new QMenu(this);
    menu->addAction(exitAction);
    m_trayIcon->setContextMenu(menu);
    m_trayIcon->setVisible(true);

    m_webView = new UWebView;
    m_webView->setAttribute(Qt::WA_TranslucentBackground, true);
    m_webView->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // With the page's transparent body only its rounded boxes are painted.
    m_webView->page()->setBackgroundColor(Qt::transparent);
    m_bridge = new PageBridge(m_webView->page(), this);
    m_page = std::make_unique<StatusPage>(m_bridge);
    m_keys = new PageKeys(m_webView, m_bridge);
    connect(m_keys, &PageKeys::escapePressed, this, &MainWindow::handBackFocus);
    // However the agent comes back (a click on the strip, on the page, the tray, a
    // second start), the first key must find its field: it is put there as soon as
    // the keyboard leaves, not when it returns.
    auto *keyboard = new KeyboardLossWatch(this);
    connect(keyboard, &KeyboardLossWatch::keyboardLost, m_keys, &PageKeys::parkFocus);
    connect(m_webView, &UWebView::stripClicked, m_keys, &PageKeys::parkFocus);
    m_activeWindows = new ActiveWindowWatch(this);

    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCentralWidget(m_webView);

    setWindowTitle(QStringLiteral("Brellow"));
    // The native window must exist before the first show, so that the desktop
    // hints are in place when the window manager first sees it.
    winId();

    setViewMode(ViewMode::Compact, true);

    // A window whose screen went away or shrank comes back onto a screen; the
    // agent's place is kept otherwise.
    auto *screens = new ScreenWatcher(this);
    connect(screens, &ScreenWatcher::changed, this,
            [this](const ScreenLayout &before, const ScreenLayout &after) {
                if (const auto to = ScreenLayout::afterChange(geometry(), before, after))
                    move(*to);
            });

    m_webView->setUrl(BrellowPage::homeUrl());
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);

    connect(m_bridge, &PageBridge::ready, this, &MainWindow::frameLoaded);
    connect(m_webView, &UWebView::linkClicked, this, &MainWindow::browserClick);

    Receiver *receiver = Application::instance()->receiver();
    // Before the window's own connections: it sees the session's state first.
    if (!m_keeper) {
        m_keeper = new SessionKeeper(receiver, this);
        m_keeper->setResumeLimitMs(ResumePolicy::fromText(QString(), QString()).limitMs());
        new SessionJournal(
            m_keeper, [](const QString &line) { Application::instance()->log(line); }, m_keeper);
    }
    connect(m_keeper, &SessionKeeper::stateChanged, this, &MainWindow::onSessionState);
    connect(m_keeper, &SessionKeeper::loginRefused, this, &MainWindow::onLoginRefused);
    connect(m_keeper, &SessionKeeper::resumeStarted, this, &MainWindow::enterResuming);
    connect(m_keeper, &SessionKeeper::resumed, this, &MainWindow::onResumed);
    connect(m_keeper, &SessionKeeper::resumeStopped, this, &MainWindow::onResumeStopped);
    connect(receiver, &Receiver::updateStat, this, &MainWindow::onUpdateStat);
    connect(receiver, &Receiver::updateLive, this, &MainWindow::onUpdateLive);
    connect(receiver, &Receiver::ackNoTransfer, this, &MainWindow::onAckNoTransfer);
    connect(receiver, &Receiver::linkFailed, this, &MainWindow::onLinkFailed);

    m_pings = new PingWatch(receiver, m_keeper, m_timings.pingIntervalMs, this);
    connect(m_pings, &PingWatch::lostChanged, this, &MainWindow::onConnectionLostChanged);
    m_loginTimer = makeTimer(this, "loginTimer", m_timings.loginTimeoutMs, true);
    connect(m_loginTimer, &QTimer::timeout, this, &MainWindow::onLoginTimeout);
    m_callEndTimer = makeTimer(this, "callEndTimer", m_timings.callEndMs, true);
    connect(m_callEndTimer, &QTimer::timeout, this, &MainWindow::onCallEndTimeout);
}

MainWindow::~MainWindow()
{
    setViewMode(ViewMode::Compact, false);

    QSettings *settings = Application::instance()->settings();
    settings->setValue(SettingsTable::key(Setting::MainWindowGeometry), saveGeometry());
    settings->sync();
    if (settings->status() != QSettings::NoError)
        note(QStringLiteral("cannot write the settings %1").arg(settings->fileName()));

    // Only the log hears the keeper now: the window is on its way out.
    disconnect(m_keeper, &SessionKeeper::stateChanged, this, &MainWindow::onSessionState);
    disconnect(Application::instance()->receiver(), nullptr, this, nullptr);
    m_pings->stop();
    m_loginTimer->stop();
    m_keeper->finish();

    // Page reads still on their way must find the window gone, not half destroyed.
    m_bridge->detach();
    delete m_webView;
}

QTimer *MainWindow::pingTimer() const
{
    return m_pings->timer();
}

bool MainWindow::isConnectionLost() const
{
    return m_pings->isLost();
}

// Shell.

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        setVisible(false);
        return;
    }
    // Without a tray a hidden window could never come back: closing leaves
    // Brellow the way "Exit" does.
    onExit();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // The window manager forgets these states whenever the window is hidden, and
    // may reset them when it takes the window on, so they are asked for both
    // before the window is mapped (now) and after (from the event loop).
    X11Desktop::setStatesBeforeMap(winId());
    QTimer::singleShot(0, this, [this] { X11Desktop::requestStates(winId()); });
    // Asked here rather than at every resize: a resize must not wait on the X server.
    m_cutCorners = X11Desktop::isActive() && !X11Desktop::compositorRunning(winId());
    updateShape();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    updateShape();
}

void MainWindow::updateShape()
{
    if (m_cutCorners)
        setMask(WindowShape::roundedBox(size(), CornerRadius));
    else if (!mask().isEmpty())
        clearMask();
}

void MainWindow::bringToFront()
{
    setVisible(true);
    raise();
    m_webView->setFocus(Qt::OtherFocusReason);
    // The keyboard comes only once the field has the focus: the agent starts
    // typing the moment the window has it. A page that does not answer in time
    // still gets the keyboard.
    const quint64 request = ++m_frontRequests;
    m_keys->focusFirstField([this, request](const QString &field) {
        note(field.isEmpty()
                 ? QStringLiteral("brought to the front, nothing to type into")
                 : QStringLiteral("brought to the front, typing goes to #%1").arg(field));
        if (request == m_frontRequests && m_frontPending) {
            m_frontPending = false;
            activateWindow();
        }
    });
    m_frontPending = true;
    QTimer::singleShot(m_timings.activationFallbackMs, this, [this, request] {
        if (request == m_frontRequests && m_frontPending) {
            m_frontPending = false;
            activateWindow();
        }
    });
}

void MainWindow::handBackFocus()
{
    if (!m_activeWindows->handBack())
        note(QStringLiteral("Escape: no other window to give the keyboard back to"));
}

void MainWindow::onTrayIconClick(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        bringToFront();
}

void MainWindow::onExit()
{
    Application::instance()->requestQuit();
}

QMessageBox *MainWindow::showCritical(const QString &text)
{
    // Opened, not run: this is called from the page's answers and from timers, and
    // a nested event loop there would hold up everything the engine delivers.
    auto *box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The agent may be typing elsewhere: a box Brellow opens on its own must not
    // take the keyboard.
    if (!isActiveWindow()) {
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    }
    box->open();
    return box;
}

// Page commands.

void MainWindow::browserClick(QUrl url)
{
    const QString command = url.fragment();
    if (command == QLatin1String("login")) {
        loginCommand();
    } else if (command == QLatin1String("add")) {
        addCommand();
    } else if (command == QLatin1String("expand")) {
        setViewMode(ViewMode::Expanded, false);
    } else if (command == QLatin1String("collapse")) {
        setViewMode(ViewMode::Compact, false);
    } else if (command == QLatin1String("media")) {
        setViewMode(m_viewMode == ViewMode::Media ? ViewMode::Compact : ViewMode::Media, false);
    } else if (command == QLatin1String("survey")) {
        surveyCommand();
    }
}

void MainWindow::loginCommand()
{
    if (m_loginState == LoginState::LoggingIn)
        return;
    if (m_loginState == LoginState::LoggedIn || m_loginState == LoginState::Resuming) {
        note(m_loginState == LoginState::Resuming
                 ? QStringLiteral("logout asked by the agent; resuming stopped")
                 : QStringLiteral("logout asked by the agent"));
        m_keeper->logOut();
        return;
    }

    m_page->readLogin([this](const QString &username, const QString &password) {
        // Decided when the page answers: a second click read meanwhile finds the
        // first one's login under way and is ignored.
        if (m_loginState != LoginState::LoggedOut)
            return;
        if (username.isEmpty() || password.isEmpty()) {
            showCritical(tr("Please enter your username and password and try again."));
            return;
        }
        Application::instance()->settings()->setValue(SettingsTable::key(Setting::LoginUsername),
                                                      username);
        m_page->showLoggingIn();
        m_keeper->logIn(username, password);
    });
}

void MainWindow::addCommand()
{
    m_page->readReason([](const QString &reason) {
        if (!reason.isEmpty())
            Application::instance()->receiver()->noTransfer(reason);
    });
}

void MainWindow::surveyCommand()
{
    m_page->showPanel(PageTexts::text(PageTexts::Text::SurveySent));
    m_panelShowsStatus = false;
    QTimer::singleShot(m_timings.feedbackMs, this,
                       [this, calls = m_callsStarted] { onSurveySentTimerFire(calls); });
}

// View modes and placement.

void MainWindow::setViewMode(ViewMode mode, bool placeFromSettings)
{
    const ScreenLayout screens = ScreenLayout::current();
    QPoint position = pos();
    QSize from = size();
    if (placeFromSettings) {
        const QSettings *settings = Application::instance()->settings();
        const QString key = SettingsTable::key(Setting::MainWindowGeometry);
        std::optional<QRect> saved;
        if (settings->contains(key))
            saved = SavedGeometry::windowRect(settings->value(key).toByteArray());
        // A window comes back compact, whatever size it was saved at.
        from = QSize(WindowWidth, CompactHeight);
        if (saved)
            saved->setSize(from);
        position = screens.restoredPosition(saved);
    }
    // The window's own screen: the one that holds most of it.
    const int own = screens.screenOf(QRect(position, from));
    // Without any screen (none plugged in for a moment) nothing bounds the window.
    const int limit = own < 0 ? std::numeric_limits<int>::max() / 2
                              : ScreenLayout::limit(screens.screens().at(own));

    const bool loggedIn = m_loginState == LoginState::LoggedIn;
    int newHeight = ExpandedHeight;
    switch (mode) {
    case ViewMode::Expanded:
    case ViewMode::Media:
        if (m_viewMode == mode)
            return;
        if (m_bridge->isReady()) {
            if (mode == ViewMode::Expanded)
                m_page->showExpanded(loggedIn);
            else
                m_page->showMedia(loggedIn);
            m_viewMode = mode;
        }
        break;
    case ViewMode::Compact:
        if (m_viewMode == ViewMode::Compact && !placeFromSettings)
            return;
        if (m_bridge->isReady()) {
            m_page->showCompact(loggedIn);
            m_viewMode = ViewMode::Compact;
        }
        newHeight = CompactHeight;
        break;
    }

    const bool collapsing = newHeight == CompactHeight && !placeFromSettings;
    position.setY(Placement::settleY(position.y(), height(), newHeight, limit, collapsing));
    // Size and place in one request: a resize followed by a move shows the grown
    // window at its old place for a moment, hanging below the screen's edge.
    setMinimumSize(WindowWidth, qMin(height(), newHeight));
    setMaximumSize(WindowWidth, qMax(height(), newHeight));
    setGeometry(QRect(position, QSize(WindowWidth, newHeight)));
    setFixedSize(WindowWidth, newHeight);
    setVisible(true);
    raise();
}

// Login session.

void MainWindow::frameLoaded()
{
    PageTexts::apply(m_bridge, Translations::installed());
    const QString name = Application::instance()
                             ->settings()
                             ->value(SettingsTable::key(Setting::LoginUsername))
                             .toString();
    m_page->setUsername(name);
}

void MainWindow::note(const QString &text) const
{
    Application::instance()->log(text);
}

// The keeper decides what becomes of logins and sessions; each of its states has
// a face here.
void MainWindow::onSessionState(SessionMachine::State from, SessionMachine::State to)
{
    using State = SessionMachine::State;
    switch (to) {
    case State::LoggingIn:
    case State::Settling:
        m_loginState = LoginState::LoggingIn;
        // The login's time runs from when it goes, not from a wait before it.
        m_loginTimer->start();
        break;
    case State::Holding:
        showLoggedIn(from == State::Resuming);
        break;
    case State::Resuming:
        m_loginState = LoginState::Resuming;
        m_figuresStale = true;
        m_pings->stop();
        showStatus();
        updateStaleMarks();
        break;
    case State::Idle:
    case State::TimedOut:
    case State::Left:
    case State::Exited:
        if (from == State::Holding || from == State::Resuming)
            endSession();
        else
            m_loginState = LoginState::LoggedOut;
        break;
    }
}

void MainWindow::showLoggedIn(bool resumed)
{
    m_loginState = LoginState::LoggedIn;

    m_page->showLoggedIn(Application::instance()->receiver()->mediaLinks(),
                         !resumed || m_viewMode == ViewMode::Compact);

    // The box of an attempt that timed out would now contradict the window.
    if (m_loginFailedBox)
        m_loginFailedBox->close();

    m_pings->start();
    showStatus();
    updateStaleMarks();
    m_loginTimer->stop();
}

void MainWindow::endSession()
{
    m_loginState = LoginState::LoggedOut;

    m_page->showLoggedOut();
    setViewMode(ViewMode::Compact, false);
    clearAgentData();

    m_figuresStale = false;
    m_pings->clear();
    m_pings->stop();
    showStatus();
    updateStaleMarks();
    m_callEndTimer->stop();
}

void MainWindow::clearAgentData()
{
    // Workstations are shared: the next agent must not see this one's figures,
    // call or customer.
    m_page->clearAgentData();
}

void MainWindow::enterResuming()
{
    emit agentNotice(AgentNotice(AgentNotice::Kind::SessionEndedResuming));
}

void MainWindow::onResumed()
{
    emit agentNotice(AgentNotice(AgentNotice::Kind::SessionResumed));
}

void MainWindow::onResumeStopped(SessionMachine::Stop why)
{
    const AgentNotice notice(why == SessionMachine::Stop::EndedRepeatedly
                                 ? AgentNotice::Kind::SessionEndedRepeatedly
                                 : AgentNotice::Kind::SessionEnded);
    emit agentNotice(notice);
    if (why == SessionMachine::Stop::Refused)
        showCritical(tr(LoginFailedText));
    else if (why == SessionMachine::Stop::EndedRepeatedly)
        showCritical(notice.body());
}

void MainWindow::onLoginRefused()
{
    // Said at once: there is nothing to wait for.
    m_loginTimer->stop();
    showLoginFormAgain(false);
    m_loginFailedBox = showCritical(tr(LoginFailedText));
}

void MainWindow::showLoginFormAgain(bool keepUsername)
{
    m_loginState = LoginState::LoggedOut;
    m_page->showLoginAgain(!keepUsername);
}

void MainWindow::onLinkFailed(const LinkFailure &failure)
{
    // The keeper ends what went over the link; no other way is tried: the agent is
    // told, and the login form is back.
    const LocalizedText text = DtlsPolicy::failureText(failure);
    note(QStringLiteral("no encrypted link to the server: %1").arg(text.english()));
    const bool loggingIn = m_loginState == LoginState::LoggingIn;
    const bool hadSession =
        m_loginState == LoginState::LoggedIn || m_loginState == LoginState::Resuming;
    m_loginTimer->stop();
    m_keeper->linkFailed();
    if (loggingIn)
        showLoginFormAgain(true);
    else if (hadSession)
        emit agentNotice(AgentNotice(AgentNotice::Kind::SessionEnded));
    if (m_loginFailedBox)
        m_loginFailedBox->close();
    m_loginFailedBox = showCritical(text.translated());
}

void MainWindow::onLoginTimeout()
{
    // Nothing at all from the server since the login: the network's fault or the
    // server's, not the agent's password.
    const bool serverHeard = m_keeper->heardSinceLogin();
    if (m_loginState == LoginState::LoggingIn)
        note(serverHeard ? QStringLiteral("login timed out: the server answers, the login was "
                                          "not confirmed")
                         : QStringLiteral("login timed out: the server does not answer"));
    m_keeper->loginTimedOut();
    showLoginFormAgain(!serverHeard);

    if (m_keeper->state() == SessionKeeper::State::Holding)
        return;
    m_loginFailedBox = showCritical(serverHeard ? tr(LoginFailedText) : tr(ServerSilentText));
}

void MainWindow::onConnectionLostChanged(bool lost)
{
    if (m_loginState == LoginState::LoggedIn) {
        note(lost ? QStringLiteral("connection lost: %1 pings unanswered")
                        .arg(PingWatch::LostAfterUnanswered)
                  : QStringLiteral("connection back"));
        emit agentNotice(AgentNotice(lost ? AgentNotice::Kind::ConnectionLost
                                          : AgentNotice::Kind::ConnectionBack));
    }
    updateStaleMarks();
    showStatus();
}

void MainWindow::updateStaleMarks()
{
    const bool stale =
        m_loginState != LoginState::LoggedOut &&
        (m_pings->isLost() || m_figuresStale || m_loginState == LoginState::Resuming);
    m_page->setStale(stale);
}

QString MainWindow::statusText() const
{
    if (m_loginState == LoginState::Resuming)
        return PageTexts::text(PageTexts::Text::Reconnecting);
    if (m_loginState == LoginState::LoggedIn && m_pings->isLost())
        return PageTexts::text(PageTexts::Text::ConnectionLost);
    return {};
}

void MainWindow::showStatus()
{
    const QString text = statusText();
    if (!text.isEmpty()) {
        m_page->showPanel(text);
        m_panelShowsStatus = true;
    } else if (m_panelShowsStatus) {
        // A transient message on show instead keeps its own time.
        m_page->hidePanel();
        m_panelShowsStatus = false;
    }
}

// Forms and acknowledgements. Each piece of feedback schedules its own
// single-shot; none is kept or cancelled.

void MainWindow::onAckNoTransfer()
{
    m_page->showReasonSent();
    QTimer::singleShot(m_timings.feedbackMs, this, &MainWindow::onAckNoTransferTimerFire);
    m_callEndTimer->start();
}

void MainWindow::onAckNoTransferTimerFire()
{
    m_page->showReasonPrompt();
}

void MainWindow::onSurveySentTimerFire(quint64 callsAtClick)
{
    // A call that started since the click has filled the form and expanded the
    // window for itself: only the feedback goes.
    const bool sameCall = callsAtClick == m_callsStarted;
    if (sameCall)
        m_page->clearSurveyForm();
    endPanelFeedback();
    if (sameCall)
        setViewMode(ViewMode::Compact, false);
}

void MainWindow::endPanelFeedback()
{
    // The panel goes back to its standing text, or away when there is none.
    m_panelShowsStatus = true;
    showStatus();
}

void MainWindow::showMediaError(const QString &text)
{
    m_page->showPanel(text);
    m_panelShowsStatus = false;
    QTimer::singleShot(m_timings.feedbackMs, this, &MainWindow::onMediaErrorTimerFire);
}

void MainWindow::onMediaErrorTimerFire()
{
    endPanelFeedback();
}

// Statistics panel.

void MainWindow::onUpdateStat(QVariantMap data)
{
    // Figures for a session this window does not hold are nobody's to show.
    if (m_loginState != LoginState::LoggedIn)
        return;
    if (m_figuresStale) {
        m_figuresStale = false;
        updateStaleMarks();
    }
    m_page->showFigures(data);
}

// Live call panel.

void MainWindow::onUpdateLive(QVariantMap data)
{
    if (m_loginState != LoginState::LoggedIn)
        return;
    if (m_viewMode != ViewMode::Media)
        setViewMode(ViewMode::Expanded, false);

    const StatusPage::CallUpdate call = m_page->showCall(data);
    if (call.outcomeKnown) {
        m_callEndTimer->start();
        emit agentNotice(AgentNotice(call.completed ? AgentNotice::Kind::CallCompleted
                                                    : AgentNotice::Kind::CallNotCompleted,
                                     call.score));
    } else {
        m_callEndTimer->stop();
    }
    if (call.started) {
        ++m_callsStarted;
        emit agentNotice(AgentNotice(AgentNotice::Kind::CallStarted));
    }
}

void MainWindow::onCallEndTimeout()
{
    if (m_viewMode != ViewMode::Media)
        setViewMode(ViewMode::Compact, false);
}

} // namespace Brellow
