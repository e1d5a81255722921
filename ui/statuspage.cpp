/*
 * Maps the window's decisions and the server's datagram data onto the embedded page, writing and
 * reading its elements only through PageBridge by selector. Apart from the bridge pointer it keeps
 * no state, so each show method writes every element it is responsible for rather than tracking
 * what changed. Reads go through elementValues callbacks, which answer after all earlier writes,
 * so a read right after a show sees that show's result. The window picks which methods to call and
 * in what order; for example showLoggingIn and showLoginAgain only touch the login button and
 * fields and assume showLoggedOut set up the rest.
 */
#include <ui/statuspage.h>

#include <net/messages.h>
#include <ui/pageaccessibility.h>
#include <ui/pagebridge.h>
#include <ui/pagetexts.h>

#include <cmath>

namespace Brellow {

namespace {

// The page's elements.
const QString Container = QStringLiteral("#container");
// Selectors in '#id' form as the bridge takes them; the key script in pagekeys.cpp uses several of
// the same ids without the '#'.
const QString LoginPanel = QStringLiteral("#login_panel");
const QString Username = QStringLiteral("#username");
const QString Password = QStringLiteral("#password");
const QString LoginButton = QStringLiteral("#login_button");
const QString ExpandButton = QStringLiteral("#button_expand");
const QString CollapseButton = QStringLiteral("#button_collapse");
const QString MediaButton = QStringLiteral("#media_button");
const QString MainBox = QStringLiteral("#main_box");
const QString MediaBox = QStringLiteral("#media_box");
const QString ErrorPanel = QStringLiteral("#error_panel");
const QString ErrorText = QStringLiteral("#error_text");
const QString NoTransfer = QStringLiteral("#no_transfer");
const QString CallReason = QStringLiteral("#reason");
const QString CallCli = QStringLiteral("#cli");
const QString CallCheck = QStringLiteral("#call_check");
const QString CallCross = QStringLiteral("#call_cross");
const QString CallScore = QStringLiteral("#call_score");
// Both panels are shown, hidden and greyed together.
const QString FigurePanels[] = {QStringLiteral("#top_panel1"), QStringLiteral("#top_panel2")};
// The survey form's fields besides the caller's number.
const QString SurveyFields[] = {QStringLiteral("#email"), QStringLiteral("#title"),
                                QStringLiteral("#fname"), QStringLiteral("#sname"), CallReason};

// A class name, not a selector; adding it is what makes the key script treat clipped controls as
// off screen.
const QString Collapsed = QStringLiteral("container-collapsed");
const QString Stale = QStringLiteral("stale");
// While the login fields carry this attribute, the key script's neededField finds nothing to
// focus.
const QString Disabled = QStringLiteral("disabled");
const QString Placeholder = QStringLiteral("placeholder");

// Each figure's element and the "update_stat" member it shows.
struct Figure
{
    QString element;
    // The key looked up in the datagram's map, and compared in showFigures to pick the percent
    // format.
    QLatin1StringView member;
};
// Only AverageScore is formatted as a percentage; every other member shows a plain integer.
const Figure Figures[] = {{QStringLiteral("#user_surveys"), Messages::UserSurveys},
                          {QStringLiteral("#average_score"), Messages::AverageScore},
                          {QStringLiteral("#team_position"), Messages::TeamPosition},
                          {QStringLiteral("#team_surveys"), Messages::TeamSurveys}};

// The page has five answer bars.
constexpr int BarCount = 5;
// One-based, as showCall counts: bar(3) gives "#call_bar_3".
QString bar(int question)
{
    return QStringLiteral("#call_bar_%1").arg(question);
}

// A figure's cell when it holds no figure: the page's own empty value.
const QString EmptyFigure = QStringLiteral("\u00a0");

// The score as a whole percentage: narrowed to single precision first, then
// scaled and rounded half up, so 0.755 shows 75 and 0.745 shows 75. A value too
// large to show (infinity from a huge number) counts as unconvertible: 0.
qint64 percent(const QVariant &score)
{
    // A missing or non-numeric score converts to 0 and so shows "0%".
    const float fraction = score.toFloat();
    const double x = static_cast<double>(fraction) * 100.0;
    // Worked: 0.5 gives x = 50.0, floor(50.5) = 50; -0.004 gives -0.4, floor(0.1) = 0.
    const double rounded = std::floor(x + 0.5);
    // The bound keeps the value below qint64's maximum, so the cast below stays in range.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.0e18)
        return 0;
    return static_cast<qint64>(rounded);
}

QString number(const QVariant &value)
{
    // A missing member converts to 0, so it shows "0" rather than the empty figure.
    return QStringLiteral("%1").arg(qint64(value.toInt()));
}

} // namespace

// Only stores the pointer; nothing is written until a show method is called.
StatusPage::StatusPage(PageBridge *bridge) : m_bridge(bridge)
{
}

void StatusPage::showLoggedOut()
{
    m_bridge->showElement(LoginPanel);
    for (const QString &panel : FigurePanels)
        m_bridge->hideElement(panel);
    // Logged out is always the compact face, whatever view was shown before.
    m_bridge->addElementClass(Container, Collapsed);
    m_bridge->setElementText(LoginButton, PageTexts::text(PageTexts::Text::Login));
    m_bridge->hideElement(ExpandButton);
    m_bridge->hideElement(CollapseButton);
    // The user name is left in place so the next login can start from it.
    m_bridge->setElementValue(Password, QString());
    m_bridge->hideElement(MediaButton);
}

void StatusPage::showLoggingIn()
{
    m_bridge->setElementText(LoginButton, PageTexts::text(PageTexts::Text::LoggingIn));
    // The key script reads this attribute as "a login under way" and gives no field the focus.
    m_bridge->setElementAttribute(Username, Disabled, QStringLiteral("true"));
    m_bridge->setElementAttribute(Password, Disabled, QStringLiteral("true"));
}

void StatusPage::showLoginAgain(bool clearUsername)
{
    m_bridge->setElementText(LoginButton, PageTexts::text(PageTexts::Text::Login));
    // Undoes showLoggingIn; the panel itself was never hidden.
    m_bridge->removeElementAttribute(Username, Disabled);
    m_bridge->removeElementAttribute(Password, Disabled);
    if (clearUsername)
        m_bridge->setElementValue(Username, QString());
    m_bridge->setElementValue(Password, QString());
}

void StatusPage::showLoggedIn(const QVariantList &mediaLinks, bool showExpand)
{
    m_bridge->hideElement(LoginPanel);
    for (const QString &panel : FigurePanels)
        m_bridge->showElement(panel);
    m_bridge->setElementText(LoginButton, PageTexts::text(PageTexts::Text::Logout));
    // Re-enabled even with the panel hidden, so a later showLoggedOut shows usable fields without
    // a showLoginAgain.
    m_bridge->removeElementAttribute(Username, Disabled);
    m_bridge->removeElementAttribute(Password, Disabled);
    // When false the expand button stays as showLoggedOut left it, hidden.
    if (showExpand)
        m_bridge->showElement(ExpandButton);

    // Cleared first, so a second login does not append the reasons twice; the prompt option with
    // an empty value always comes first.
    m_bridge->clearOptions(CallReason);
    m_bridge->addOption(CallReason, PageTexts::text(PageTexts::Text::CallReason), QString());
    // An entry needs a value and a text; anything shorter is skipped, since an
    // option with an empty value could not be told from "Call Reason...".
    for (const QVariant &link : mediaLinks) {
        const QVariantList entry = Messages::toList(link);
        if (entry.size() < 2)
            continue;
        // Element 0 is the value and element 1 the text; further elements are ignored.
        m_bridge->addOption(CallReason, entry.at(1).toString(), entry.at(0).toString());
    }
}

void StatusPage::setUsername(const QString &name)
{
    m_bridge->setElementValue(Username, name);
}

void StatusPage::readLogin(
    std::function<void(const QString &username, const QString &password)> done)
{
    // Values come back in the order of the selectors, name first.
    m_bridge->elementValues(
        {Username, Password},
        [done = std::move(done)](const QStringList &values) { done(values.at(0), values.at(1)); });
}

// The three views use two flags: compact (true, false), expanded (false, false) and media (false,
// true); there is no compact media view.
void StatusPage::showCompact(bool loggedIn)
{
    showView(loggedIn, true, false);
}

void StatusPage::showExpanded(bool loggedIn)
{
    showView(loggedIn, false, false);
}

void StatusPage::showMedia(bool loggedIn)
{
    showView(loggedIn, false, true);
}

void StatusPage::showView(bool loggedIn, bool compact, bool media)
{
    // Logged out, the size buttons are left as showLoggedOut hid them.
    if (loggedIn) {
        // The button that leads to the other size.
        m_bridge->showElement(compact ? ExpandButton : CollapseButton);
        m_bridge->hideElement(compact ? CollapseButton : ExpandButton);
    }
    if (compact)
        m_bridge->addElementClass(Container, Collapsed);
    else
        m_bridge->removeElementClass(Container, Collapsed);
    // Exactly one of the two boxes is shown afterwards.
    m_bridge->hideElement(media ? MainBox : MediaBox);
    m_bridge->showElement(media ? MediaBox : MainBox);
    // The button names the box it leads to: Main while the media box shows, Email otherwise.
    m_bridge->setElementText(
        MediaButton, PageTexts::text(media ? PageTexts::Text::Main : PageTexts::Text::Email));
}

void StatusPage::showFigures(const QVariantMap &data)
{
    for (const Figure &figure : Figures) {
        // An absent member gives an invalid QVariant, shown as "0" or "0%".
        const QVariant value = data.value(figure.member);
        m_bridge->setElementText(figure.element, figure.member == Messages::AverageScore
                                                     ? QStringLiteral("%1%").arg(percent(value))
                                                     : number(value));
    }
}

void StatusPage::setStale(bool stale)
{
    for (const QString &panel : FigurePanels) {
        // Adding a class already present or removing one absent is left to the bridge; both panels
        // get the same call.
        if (stale)
            m_bridge->addElementClass(panel, Stale);
        else
            m_bridge->removeElementClass(panel, Stale);
    }
}

StatusPage::CallUpdate StatusPage::showCall(const QVariantMap &data)
{
    // Bars 1..q show the first q answers, the rest are hidden. The page has five
    // bars, so counting past five would change nothing: stop there. A bar whose
    // answer has not arrived yet shows empty.
    const QVariantList answers = Messages::toList(data.value(Messages::CallAnswers));
    // A missing question reads as 0 and hides every bar. Worked: question 3 with two answers shows
    // bars 1 and 2 with them, bar 3 empty, and hides bars 4 and 5.
    const int question = data.value(Messages::CallQuestion).toInt();
    for (int i = 1; i <= BarCount; ++i) {
        if (i <= question) {
            const QString answer =
                i - 1 < answers.size() ? answers.at(i - 1).toString() : QString();
            m_bridge->showElement(bar(i));
            m_bridge->setElementText(bar(i), answer);
            // The accessible description follows the visible text, also when it is empty.
            PageAccessibility::describeBar(*m_bridge, i, answer);
        } else {
            m_bridge->hideElement(bar(i));
        }
    }

    // Absent and null both mean the outcome is still open; anything else, a
    // numeric 0 included, is an outcome.
    CallUpdate update;
    const QVariant completed = data.value(Messages::CallCompleted);
    // With no outcome both marks are hidden and the score below is written empty.
    update.outcomeKnown = !completed.isNull();
    // true shows the check; false or 0 shows the cross.
    update.completed = update.outcomeKnown && completed.toBool();
    if (update.completed)
        m_bridge->showElement(CallCheck);
    else
        m_bridge->hideElement(CallCheck);
    if (update.outcomeKnown && !update.completed)
        m_bridge->showElement(CallCross);
    else
        m_bridge->hideElement(CallCross);
    if (update.outcomeKnown)
        update.score = data.value(Messages::CallScore).toString();
    // Always written, so an open outcome wipes the score a previous call left.
    m_bridge->setElementText(CallScore, update.score);

    // Without "started" the CLI and survey form keep what the agent typed.
    update.started = data.value(Messages::CallStarted).toBool();
    if (update.started) {
        m_bridge->setElementValue(CallCli, data.value(Messages::CallCli).toString());
        // A new call starts on a blank form, the reason selector included.
        for (const QString &field : SurveyFields)
            m_bridge->setElementValue(field, QString());
    }
    return update;
}

void StatusPage::clearSurveyForm()
{
    // The caller's number is emptied along with the survey fields.
    m_bridge->setElementValue(CallCli, QString());
    for (const QString &field : SurveyFields)
        m_bridge->setElementValue(field, QString());
}

void StatusPage::clearAgentData()
{
    // Figures get the page's empty value, not "0" as an absent member would show.
    for (const Figure &figure : Figures)
        m_bridge->setElementText(figure.element, EmptyFigure);
    for (int i = 1; i <= BarCount; ++i) {
        m_bridge->setElementText(bar(i), QString());
        PageAccessibility::describeBar(*m_bridge, i, QString());
        // Emptied and described empty before hiding, so nothing of this agent remains in the bars
        // even if later shown.
        m_bridge->hideElement(bar(i));
    }
    m_bridge->hideElement(CallCheck);
    m_bridge->hideElement(CallCross);
    m_bridge->setElementText(CallScore, QString());
    clearSurveyForm();
    // Only the value goes; the placeholder stays whatever it last said.
    m_bridge->setElementValue(NoTransfer, QString());
}

void StatusPage::showPanel(const QString &text)
{
    // Text is set before the panel shows, so the old text never appears.
    m_bridge->setElementText(ErrorText, text);
    m_bridge->showElement(ErrorPanel);
}

void StatusPage::hidePanel()
{
    m_bridge->hideElement(ErrorPanel);
}

void StatusPage::readReason(std::function<void(const QString &reason)> done)
{
    m_bridge->elementValues(
        {NoTransfer}, [done = std::move(done)](const QStringList &values) { done(values.at(0)); });
}

void StatusPage::showReasonSent()
{
    // Emptying the value is what lets the placeholder be seen.
    m_bridge->setElementValue(NoTransfer, QString());
    m_bridge->setElementAttribute(NoTransfer, Placeholder,
                                  PageTexts::text(PageTexts::Text::MessageSent));
}

void StatusPage::showReasonPrompt()
{
    // Leaves the value alone; a reason typed meanwhile stays.
    m_bridge->setElementAttribute(NoTransfer, Placeholder,
                                  PageTexts::text(PageTexts::Text::NoTransferReason));
}

} // namespace Brellow
