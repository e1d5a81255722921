#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace Brellow {

class PageBridge;

// Brellow's face in words the window can use: every element of the embedded page
// that the program writes or reads is named here and nowhere else, and so is the
// way the server's "update_stat" and "update_live" members map onto the page. The
// window decides what to show and when; this class knows where it goes.
class StatusPage
{
public:
    // What an "update_live" said, for the window's own decisions (growing,
    // shrinking, telling the agent).
    struct CallUpdate
    {
        bool started = false;      // a new call began with this update
        bool outcomeKnown = false; // "call_completed" holds an outcome
        bool completed = false;    // ...and the call was completed
        QString score;             // the call's score, when its outcome is known
    };

    // The bridge must outlive the page.
    explicit StatusPage(PageBridge *bridge);

    // The login form.
    // The logged-out face: the form, no figures, none of the window's buttons,
    // and the password gone (the agent's data goes with clearAgentData).
    void showLoggedOut();
    // A login under way: the button says so and the fields wait.
    void showLoggingIn();
    // A login that did not come through: the form is the agent's again, the
    // password cleared, and the user name too when `clearUsername`.
    void showLoginAgain(bool clearUsername);
    // The logged-in face; `mediaLinks` (the server's list of [value, text]
    // pairs) fill the call reasons, and `showExpand` offers "+".
    void showLoggedIn(const QVariantList &mediaLinks, bool showExpand);
    void setUsername(const QString &name);
    // Reads the user name and password as they stand when every earlier write
    // has landed.
    void readLogin(std::function<void(const QString &username, const QString &password)> done);

    // View modes: which box shows and whether the window's own buttons do.
    void showCompact(bool loggedIn);
    void showExpanded(bool loggedIn);
    void showMedia(bool loggedIn);

    // The figures of an "update_stat" datagram's data.
    void showFigures(const QVariantMap &data);
    // Greys the figures (and the call) while they may be out of date.
    void setStale(bool stale);

    // The call panel from an "update_live" datagram's data.
    CallUpdate showCall(const QVariantMap &data);
    // Empties the survey form (the media box's fields).
    void clearSurveyForm();
    // Figures, call, survey form and reason: workstations are shared, and the
    // next agent must see nothing of this one's.
    void clearAgentData();

    // The error panel: a text on show, or none.
    void showPanel(const QString &text);
    void hidePanel();

    // The no-transfer reason.
    void readReason(std::function<void(const QString &reason)> done);
    // The reason was taken: the field empties and says so for a moment.
    void showReasonSent();
    void showReasonPrompt();

private:
    // One of the three views: the compact or the grown window, the main or the
    // media box.
    void showView(bool loggedIn, bool compact, bool media);

    PageBridge *m_bridge;
};

} // namespace Brellow
