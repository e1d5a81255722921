/*
 * Checks that the page shows every text in the language Brellow runs in and that each translation
 * fits the window's fixed size. LanguageInUse installs one language for a test's lifetime, and
 * reopen() then opens a fresh window so the page is written in that language. Each test drives the
 * window through its states by clicking in the page and sending server messages as JSON, waiting
 * for each write to land with settle(). It then inspects the live page by script: pageTexts()
 * against the English and translated sets, and layoutFaults() for geometry. m_language is shared
 * with checkLayout() only to name the optional screenshots, and CHECKED leaves a test as soon as a
 * helper has failed.
 */
#include <tests/support/messageboxes.h>
#include <tests/support/pseudotranslator.h>
#include <tests/support/windowtestcase.h>

#include <app/application.h>
#include <app/translations.h>
#include <net/messages.h>
#include <ui/agentnotice.h>
#include <ui/brellowpage.h>
#include <ui/mainwindow.h>
#include <ui/pageaccessibility.h>
#include <ui/pagebridge.h>
#include <ui/pagetexts.h>
#include <ui/uwebview.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTranslator>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using namespace Brellow;

namespace {

// The languages everyFace() and notices() run in; "pseudo" and "en" are added as rows of their own
// by everyFace_data().
const QStringList Languages = {QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                               QStringLiteral("pl"), QStringLiteral("pt_BR")};

// One language for the program while it lives, installed as Brellow installs
// it at start ("pseudo" for the made-up one, "en" for none).
class LanguageInUse
{
public:
    // "pseudo" installs a PseudoTranslator held by m_pseudo; any other name goes through
    // Translations::install, as the program does at start.
    explicit LanguageInUse(const QString &language)
    {
        if (language == QLatin1String("pseudo")) {
            m_pseudo = std::make_unique<UiTest::PseudoTranslator>();
            QCoreApplication::installTranslator(m_pseudo.get());
        } else {
            Translations::install(QCoreApplication::instance(), language);
        }
    }
    // The pseudo translator is only removed here and is freed with m_pseudo. Every QTranslator
    // that is a child of the application is then removed and deleted, so no language leaks into
    // the next test.
    ~LanguageInUse()
    {
        if (m_pseudo)
            QCoreApplication::removeTranslator(m_pseudo.get());
        const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>();
        for (QTranslator *translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        // Puts back the English the other tests and the next window expect.
        Translations::install(QCoreApplication::instance(), QStringLiteral("en"));
    }
    // The page's language attribute that goes with it.
    static QString pageLanguage(const QString &language)
    {
        // For example "pt_BR" gives "pt-BR", and "pseudo" gives "en".
        return language == QLatin1String("pseudo") ? QStringLiteral("en")
                                                   : QString(language).replace('_', '-');
    }

private:
    // Set only for "pseudo"; the destructor tests it to know whether to remove it.
    std::unique_ptr<UiTest::PseudoTranslator> m_pseudo;
};

// Every text the page can show, in English: its own and those the window writes.
QSet<QString> englishTexts()
{
    QSet<QString> texts;
    // The table's entries are the texts standing in the page itself, each with the element and
    // attribute that holds it.
    for (const PageTexts::Entry &entry : PageTexts::entries())
        texts << QString::fromUtf8(entry.source);
    // The numbered texts, 0 to TextCount - 1, are the ones the window writes into the page as it
    // runs.
    for (std::size_t i = 0; i < PageTexts::TextCount; ++i)
        texts << QString::fromUtf8(PageTexts::source(PageTexts::Text(i)));
    return texts;
}

// The same texts passed through the translator installed now; under "en" the two sets are equal,
// so checkNoEnglish() finds nothing left in English.
QSet<QString> translatedTexts()
{
    QSet<QString> texts;
    // Each English text goes back to UTF-8 because translate() takes the same kind of string the
    // table holds.
    for (const QString &english : englishTexts())
        texts << PageTexts::translate(english.toUtf8().constData());
    return texts;
}

// Every text of the page, hidden or shown: text nodes (blanks folded), the
// placeholders, titles and screen-reader names, and the list's own first option. The options the
// server sent are its data and are left out.
QStringList pageTexts(MainWindow &w)
{
    // A tree walker visits every text node under the body, hidden or not. Option nodes are skipped
    // unless their value is empty, which keeps the list's first option and drops the server's.
    // Blank runs fold to one space and the ends are trimmed: "\n  Call   Reason " gives "Call
    // Reason". Attribute values are taken as they stand, untrimmed.
    return UiTest::evaluate(w, QStringLiteral(R"((function() {
        var out = [];
        var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (var n = walk.nextNode(); n; n = walk.nextNode()) {
            var p = n.parentElement;
            if (p.tagName === 'OPTION' && p.value !== '') continue;
            var t = n.data.replace(/\s+/g, ' ').trim();
            if (t) out.push(t);
        }
        document.querySelectorAll('[placeholder],[title],[aria-label]').forEach(function(e) {
            ['placeholder', 'title', 'aria-label'].forEach(function(a) {
                if (e.hasAttribute(a)) out.push(e.getAttribute(a));
            });
        });
        return out;
    })())"))
        .toStringList();
}

// What a longer text breaks in the page as it is now: a scroll bar, a label
// cut off by its own box, by a box around it or by the window, a label outside
// its panel, two labels over each other. Labels are the elements' own text
// nodes that the agent sees; empty when all is well.
QStringList layoutFaults(MainWindow &w)
{
    // Measures each shown, non-empty, non-option text node through a range. The line trim shrinks
    // the glyph box to the lines' own height: glyphs 40 px high over 2 line tops with a 16 px line
    // height give (40 - 32) / 2 = 4 px off the top and the bottom. inside() and apart() allow half
    // a pixel. A label wholly outside one clipping box is skipped, while one partly outside is
    // cut. Text without letters escapes the own-box check, and every pair of kept labels is tested
    // for overlap.
    return UiTest::evaluate(w, QStringLiteral(R"((function() {
        var faults = [];
        var root = document.documentElement;
        if (root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight)
            faults.push('the page scrolls: ' + root.scrollWidth + 'x' + root.scrollHeight +
                        ' in ' + root.clientWidth + 'x' + root.clientHeight);
        function shown(e) {
            for (var n = e; n && n.nodeType === 1; n = n.parentElement) {
                var s = getComputedStyle(n);
                if (s.display === 'none' || s.visibility === 'hidden') return false;
            }
            return true;
        }
        function inside(a, b) {
            return a.left >= b.left - 0.5 && a.top >= b.top - 0.5 &&
                   a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;
        }
        function apart(a, b) {
            return a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
                   a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
        }
        var view = {left: 0, top: 0, right: innerWidth, bottom: innerHeight};
        var labels = [];
        var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (var n = walk.nextNode(); n; n = walk.nextNode()) {
            var e = n.parentElement;
            if (!n.data.trim() || e.tagName === 'OPTION' || !shown(e)) continue;
            // Symbols and figures (the view buttons' + and -, the badges) are
            // the same in every language.
            var symbol = !/\p{L}/u.test(n.data);
            var range = document.createRange();
            range.selectNodeContents(n);
            var glyphs = range.getBoundingClientRect();
            if (glyphs.width < 1 || glyphs.height < 1) continue;
            // The lines' boxes, as layout allots them: a font's glyph box is
            // taller than a tight line height, and its ink stays in the line.
            var tops = {};
            Array.prototype.forEach.call(range.getClientRects(), function(c) {
                tops[Math.round(c.top)] = true;
            });
            var lines = Object.keys(tops).length;
            var lineHeight = parseFloat(getComputedStyle(e).lineHeight) || glyphs.height / lines;
            var trim = Math.max(0, (glyphs.height - lines * lineHeight) / 2);
            var r = {left: glyphs.left, right: glyphs.right, top: glyphs.top + trim,
                     bottom: glyphs.bottom - trim};
            var name = (e.id || e.className || e.tagName) + ' "' + n.data.trim() + '"';
            // Cut off by the boxes that clip what is in them: wholly outside
            // one is out of sight (the compact view's lower rows), partly is cut.
            var clips = [view], hidden = false, cut = false;
            for (var a = e; a && a !== document.body; a = a.parentElement) {
                var s = getComputedStyle(a);
                if (s.overflowX !== 'visible' || s.overflowY !== 'visible')
                    clips.push(a.getBoundingClientRect());
            }
            clips.forEach(function(c) {
                if (!apart(r, c)) { if (!inside(r, c)) cut = true; } else hidden = true;
            });
            if (hidden) continue;
            if (cut) faults.push(name + ' is cut off');
            // The text fits its own box (a button's face, a badge, a notice).
            var own = e.getBoundingClientRect();
            if (!symbol && getComputedStyle(e).display !== 'inline' && !inside(r, own))
                faults.push(name + ' overflows its box');
            if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).display !== 'inline')
                faults.push(name + ' is ellipsized or clipped');
            var panel = e.closest('.box-panel, .right-wrap, .latest-calls, .no-transfers-form, ' +
                                  '.corvane-container');
            if (panel && !inside(own.width ? own : r, panel.getBoundingClientRect()))
                faults.push(name + ' leaves its panel ' + (panel.id || panel.className));
            labels.push({name: name, rect: r});
        }
        for (var i = 0; i < labels.length; ++i)
            for (var j = i + 1; j < labels.length; ++j)
                if (!apart(labels[i].rect, labels[j].rect))
                    faults.push(labels[i].name + ' lies over ' + labels[j].name);
        return faults;
    })())"))
        .toStringList();
}

// Runs a helper that checks, and leaves the test function when it failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

} // namespace

// The page in the agent's language: every text translated, and every
// translation fitting the window's fixed size.
class TestPageTexts : public UiTest::WindowTestCase
{
    Q_OBJECT

protected:
    // Nothing ends by itself while a test looks at it.
    WindowTimings windowTimings() const override
    {
        // Ten minutes for each timing: no ping, login timeout, call end or feedback fires while a
        // face is checked.
        WindowTimings timings;
        timings.pingIntervalMs = 600000;
        timings.loginTimeoutMs = 600000;
        timings.callEndMs = 600000;
        timings.feedbackMs = 600000;
        return timings;
    }

private slots:
    // Reads the compiled page and the first texts the window writes, in English.
    void pageHoldsTheEnglishOfTheTable();
    // Rows of everyFace() and notices(): the languages, pseudo and en.
    void everyFace_data();
    void everyFace();
    void notices_data();
    void notices();
    void screenReaderTexts_data();
    void screenReaderTexts();
    // Message box, tray menu and figures under German.
    void boxesAndNumbers();
    void sentAsTyped();
    // Kills the page's render process and checks it comes back translated.
    void translatedAgainAfterTheRenderProcessDies();

private:
    // A fresh window, opened with the language now in use.
    void reopen(const WindowTimings &timings);
    // Uses this class's timings, where nothing ends by itself.
    void reopen() { reopen(windowTimings()); }
    // Every write made so far has reached the page.
    void settle();
    // Logs in as "anna" and loads the figures, with team_surveys at -40.
    void logIn();
    // Starts a call with five answers, which expands the view.
    void showCall();
    // Each fault of the layout as it is now, named after the face.
    void checkLayout(const QString &face);
    void checkNoEnglish(const QString &face);
    // Both, on the face as it is now.
    void checkFace(const QString &face);
    // The language of the faces checkLayout() looks at, for their pictures.
    QString m_language;
    // The next datagram from Brellow with this command; empty when none comes.
    QJsonObject nextCommand(const QString &command);
};

// One 15 s deadline covers every message read; those with another command are thrown away.
QJsonObject TestPageTexts::nextCommand(const QString &command)
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // At least 1 ms is asked for, even when the deadline has just run out.
        const QJsonObject message = server->next(int(qMax<qint64>(1, deadline.remainingTime())));
        if (message.value(QStringLiteral("cmd")).toString() == command)
            return message;
    }
    // Callers compare fields of this object, so an empty one fails their checks.
    return {};
}

void TestPageTexts::reopen(const WindowTimings &timings)
{
    // The old window is closed with the server's help before the new one reads the language now
    // installed.
    UiTest::closeWindow(window, *server);
    window = UiTest::openWindow(timings);
    // The page must have loaded before settle() can rely on the bridge.
    QVERIFY(UiTest::waitForPage(*window));
    CHECKED(settle());
}

// Waits until the bridge has no write pending and no script running.
void TestPageTexts::settle()
{
    PageBridge *bridge = window->bridge();
    QTRY_VERIFY(!bridge->hasPending() && !bridge->isScriptInFlight());
    // One more script runs through the page after that, so the last write has been run before
    // anything is read.
    UiTest::evaluate(*window, QStringLiteral("0"));
}

void TestPageTexts::logIn()
{
    // Credentials are typed before clicking so the window leaves LoggedOut.
    UiTest::setValue(*window, "#username", "anna");
    UiTest::setValue(*window, "#password", "secret");
    UiTest::click(*window, "login");
    // Waiting for LoggingIn first lets the button's in-between text be read before the server
    // answers.
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggingIn);
    CHECKED(settle());
    QCOMPARE(UiTest::text(*window, "#login_button"), PageTexts::text(PageTexts::Text::LoggingIn));
    // One media link is sent so the account view has an entry.
    server->send(
        QByteArray(R"({"cmd":"login_ack","session_id":"s-1","media_links":[["b","Billing"]]})"));
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggedIn);
    server->send(QByteArray(R"({"cmd":"update_stat","data":{"user_surveys":12345,)"
                            R"("average_score":0.755,"team_position":7,"team_surveys":-40}})"));
    // team_surveys showing -40 tells that the figures were written; a negative value also tries
    // the minus sign.
    QTRY_COMPARE(UiTest::text(*window, "#team_surveys"), QStringLiteral("-40"));
    CHECKED(settle());
}

void TestPageTexts::showCall()
{
    server->send(QByteArray(R"({"cmd":"update_live","data":{"call_question":5,)"
                            R"("call_answers":[9,8,10,7,6],"call_completed":false,)"
                            R"("call_score":"4.5","call_started":true,"call_cli":"0123"}})"));
    // A started call switches the window to the expanded view.
    QTRY_COMPARE(window->viewMode(), MainWindow::ViewMode::Expanded);
    // Waiting for the score shows the call's data reached the page.
    QTRY_COMPARE(UiTest::text(*window, "#call_score"), QStringLiteral("4.5"));
    CHECKED(settle());
}

void TestPageTexts::checkLayout(const QString &face)
{
    CHECKED(settle());
    // The faults are measured before any screenshot wait, from the state settle() left.
    const QStringList faults = layoutFaults(*window);
    // BRELLOW_SHOTS_DIR=DIR keeps a picture of each face the check looked at.
    const QString shots = qEnvironmentVariable("BRELLOW_SHOTS_DIR");
    // Screenshots are taken only in tests that set m_language.
    if (!shots.isEmpty() && !m_language.isEmpty()) {
        QString name = m_language + QLatin1Char('-') + face;
        // Runs of anything but letters, digits and "_" become "-": "pt_BR" and "logged in,
        // compact" give "pt_BR-logged-in-compact.png".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("-"));
        // The engine paints the page's changes a few frames after they land.
        QTest::qWait(400);
        window->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    // All faults of the face go into one failure message, joined by "; ".
    QVERIFY2(faults.isEmpty(), qPrintable(face + ": " + faults.join(QStringLiteral("; "))));
}

void TestPageTexts::checkNoEnglish(const QString &face)
{
    CHECKED(settle());
    const QSet<QString> english = englishTexts();
    const QSet<QString> translated = translatedTexts();
    // Names and figures are the same in every language.
    static const QRegularExpression figures(QStringLiteral("^[-0-9.%/+ ]*$"));
    QStringList left;
    QStringList unknown;
    for (const QString &text : pageTexts(*window)) {
        // The program's name stays as it is in every language.
        if (text == QLatin1String("Brellow") || figures.match(text).hasMatch())
            continue;
        // A text that is English and also its own translation counts as translated and passes. A
        // text found in neither set is reported as unknown, so the check also catches texts
        // outside the table.
        if (english.contains(text) && !translated.contains(text))
            left << text;
        else if (!translated.contains(text))
            unknown << text;
    }
    QVERIFY2(left.isEmpty(), qPrintable(face + ", left in English: " + left.join(" | ")));
    QVERIFY2(unknown.isEmpty(), qPrintable(face + ", not Brellow's: " + unknown.join(" | ")));
}

void TestPageTexts::checkFace(const QString &face)
{
    // The layout is measured only once the face has no English left.
    CHECKED(checkNoEnglish(face));
    CHECKED(checkLayout(face));
}

void TestPageTexts::pageHoldsTheEnglishOfTheTable()
{
    // The page as compiled in, before any write: each entry of the table names
    // exactly one element, which holds the entry's English.
    QFile file(
        BrellowPage::homeUrl().toString().replace(QLatin1String("qrc:"), QLatin1String(":")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The file is parsed in a separate document, so writes the window has made to the live page do
    // not count.
    const QString html = QString::fromUtf8(file.readAll());
    for (const PageTexts::Entry &entry : PageTexts::entries()) {
        // With no attribute the script gets null and compares the element's trimmed text. With
        // more or fewer matches than one it returns a count such as "2 elements", which then fails
        // the comparison and shows the count.
        const QString script =
            QStringLiteral(R"((function() {
                var doc = new DOMParser().parseFromString(%1, 'text/html');
                var all = doc.querySelectorAll(%2);
                if (all.length !== 1) return all.length + ' elements';
                var a = %3;
                return a ? all[0].getAttribute(a) : all[0].textContent.trim();
            })())")
                .arg(UiTest::jsString(html), UiTest::jsString(QString::fromUtf8(entry.selector)),
                     entry.attribute ? UiTest::jsString(QString::fromUtf8(entry.attribute))
                                     : QStringLiteral("null"));
        // Each entry's source must be found exactly where the entry points.
        QCOMPARE(UiTest::evaluate(*window, script).toString(), QString::fromUtf8(entry.source));
    }
    // The texts the window writes at start stand in the page in English too.
    QCOMPARE(UiTest::text(*window, "#media_button"), QStringLiteral("Email"));
    QCOMPARE(UiTest::text(*window, "#login_button"), QStringLiteral("Login"));
    QCOMPARE(
        UiTest::evaluate(*window, "document.querySelector('#reason').options[0].text").toString(),
        QStringLiteral("Call Reason..."));
    // The page starts in English before any language is applied.
    QCOMPARE(UiTest::attribute(*window, "html", "lang").toString(), QStringLiteral("en"));
    // An English desktop sees Brellow's own English texts.
    CHECKED(checkNoEnglish(QStringLiteral("English")));
}

void TestPageTexts::everyFace_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : Languages)
        QTest::newRow(qPrintable(language)) << language;
    // The pseudo language lengthens the texts, so it tests the layout beyond the real languages.
    QTest::newRow("pseudo") << QStringLiteral("pseudo");
    // Brellow's own English texts fit too.
    QTest::newRow("en") << QStringLiteral("en");
}

// Every face the agent can meet, in each language: no English left in it, and
// nothing that scrolls, is cut off or lies over another text.
void TestPageTexts::everyFace()
{
    // The language is installed before reopen(), so the new window is written in it from its
    // start.
    QFETCH(QString, language);
    LanguageInUse inUse(language);
    m_language = language;
    // Clears m_language on every way out, CHECKED returns included, so later tests take no
    // screenshots.
    const auto forget = qScopeGuard([this] { m_language.clear(); });
    CHECKED(reopen());
    // The page's lang attribute follows the language, pseudo giving "en".
    QCOMPARE(UiTest::attribute(*window, "html", "lang").toString(),
             LanguageInUse::pageLanguage(language));
    CHECKED(checkFace(QStringLiteral("logged out, compact")));

    UiTest::setValue(*window, "#username", "anna");
    UiTest::setValue(*window, "#password", "secret");
    UiTest::click(*window, "login");
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggingIn);
    CHECKED(settle());
    // The button's LoggingIn text must be the translated one before that face is checked.
    QCOMPARE(UiTest::text(*window, "#login_button"), PageTexts::text(PageTexts::Text::LoggingIn));
    CHECKED(checkFace(QStringLiteral("logging in, compact")));
    server->send(
        QByteArray(R"({"cmd":"login_ack","session_id":"s-1","media_links":[["b","Billing"]]})"));
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggedIn);
    server->send(QByteArray(R"({"cmd":"update_stat","data":{"user_surveys":12345,)"
                            R"("average_score":0.755,"team_position":7,"team_surveys":99999}})"));
    QTRY_COMPARE(UiTest::text(*window, "#team_surveys"), QStringLiteral("99999"));
    CHECKED(checkFace(QStringLiteral("logged in, compact")));

    CHECKED(showCall());
    CHECKED(checkFace(QStringLiteral("logged in, expanded")));
    // The bars' values, which the window writes as answers come, are spoken in
    // the language too; answers beyond the scale are said as they stand.
    const QStringList answers{"9", "8", "10", "7", "6"};
    // The bars are numbered from 1; the i-th bar holds answers[i - 1].
    for (int i = 1; i <= answers.size(); ++i) {
        const QString bar = QStringLiteral("#call_bar_%1").arg(i);
        const QString value = UiTest::attribute(*window, bar, "aria-valuetext").toString();
        QCOMPARE(value, PageAccessibility::barValueText(i, answers.at(i - 1)));
        // Outside English, the English pattern itself must not appear.
        if (language != QLatin1String("en"))
            QVERIFY2(value != QStringLiteral("Question %1: %2").arg(i).arg(answers.at(i - 1)),
                     qPrintable(bar + " left in English: " + value));
    }
    // The server's acknowledgement puts MessageSent in the field's placeholder.
    server->send(QByteArray(R"({"cmd":"notransfer_ack"})"));
    QTRY_COMPARE(UiTest::attribute(*window, "#no_transfer", "placeholder").toString(),
                 PageTexts::text(PageTexts::Text::MessageSent));
    CHECKED(checkFace(QStringLiteral("message sent, expanded")));

    // The media button opens the account view.
    UiTest::click(*window, "media");
    QTRY_COMPARE(window->viewMode(), MainWindow::ViewMode::Media);
    CHECKED(checkFace(QStringLiteral("account details")));
    // Sending the survey writes SurveySent and turns the media button into the way back.
    UiTest::click(*window, "survey");
    CHECKED(settle());
    QCOMPARE(UiTest::text(*window, "#error_text"), PageTexts::text(PageTexts::Text::SurveySent));
    QCOMPARE(UiTest::text(*window, "#media_button"), PageTexts::text(PageTexts::Text::Main));
    CHECKED(checkFace(QStringLiteral("survey sent, account details")));

    // Clicking login while logged in logs out.
    UiTest::click(*window, "login");
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggedOut);
    QCOMPARE(UiTest::text(*window, "#login_button"), PageTexts::text(PageTexts::Text::Login));
    CHECKED(checkFace(QStringLiteral("logged out again")));
    // The logged-out window can be expanded too; that face is checked last.
    UiTest::click(*window, "expand");
    CHECKED(checkFace(QStringLiteral("logged out, expanded")));
}

void TestPageTexts::notices_data()
{
    // Same rows: every language, pseudo and en.
    everyFace_data();
}

void TestPageTexts::notices()
{
    QFETCH(QString, language);
    LanguageInUse inUse(language);
    m_language = language;
    const auto forget = qScopeGuard([this] { m_language.clear(); });
    // Pings unanswered for three intervals call the connection lost.
    WindowTimings timings = windowTimings();
    // A 100 ms interval makes the connection count as lost soon after login.
    timings.pingIntervalMs = 100;
    CHECKED(reopen(timings));
    CHECKED(logIn());
    QTRY_VERIFY(window->isConnectionLost());
    CHECKED(settle());
    QCOMPARE(UiTest::text(*window, "#error_text"),
             PageTexts::text(PageTexts::Text::ConnectionLost));
    // The notice must be shown, not only written.
    QVERIFY(UiTest::isShown(*window, "#error_panel"));
    CHECKED(checkLayout(QStringLiteral("connection lost, compact")));
    UiTest::click(*window, "expand");
    CHECKED(checkLayout(QStringLiteral("connection lost, expanded")));

    // The server ends the session: Brellow logs in again by itself.
    server->send(QByteArray(R"({"cmd":"shutdown_ack"})"));
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::Resuming);
    CHECKED(settle());
    QCOMPARE(UiTest::text(*window, "#error_text"), PageTexts::text(PageTexts::Text::Reconnecting));
    CHECKED(checkLayout(QStringLiteral("reconnecting, expanded")));
    UiTest::click(*window, "collapse");
    CHECKED(checkLayout(QStringLiteral("reconnecting, compact")));
    // The English check runs once at the end; the notice states before it are checked for layout
    // only.
    CHECKED(checkNoEnglish(QStringLiteral("reconnecting")));
}

void TestPageTexts::screenReaderTexts_data()
{
    // What Brellow tells a screen reader and the desktop's notifications: a
    // notice, or else the value of a bar (question, answer).
    QTest::addColumn<QString>("language");
    // A question above 0 selects a bar's value; 0 selects the notice.
    QTest::addColumn<AgentNotice>("notice");
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("english");
    // The same call must give english before the language is installed and translated after.
    QTest::addColumn<QString>("translated");
    using Kind = AgentNotice::Kind;
    QTest::newRow("es, call started")
        << "es" << AgentNotice(Kind::CallStarted) << 0 << QString() << "Call started"
        << "Llamada iniciada";
    QTest::newRow("de, call completed with its score")
        << "de" << AgentNotice(Kind::CallCompleted, QStringLiteral("4.5")) << 0 << QString()
        << "Call completed, score 4.5"
        << "Anruf abgeschlossen, Bewertung 4.5";
    QTest::newRow("de, call not completed")
        << "de" << AgentNotice(Kind::CallNotCompleted) << 0 << QString() << "Call not completed"
        << "Anruf nicht abgeschlossen";
    QTest::newRow("de, session ended: headline and what to do")
        << "de" << AgentNotice(Kind::SessionEnded) << 0 << QString()
        << "The server ended your session. Please log in again."
        << "Der Server hat Ihre Sitzung beendet. Bitte melden Sie sich erneut an.";
    QTest::newRow("fr, session ended again and again: resuming stopped")
        << "fr" << AgentNotice(Kind::SessionEndedRepeatedly) << 0 << QString()
        << "The server ended your session. The server keeps ending your session, so Brellow "
           "has stopped logging you in again. Please log in again."
        << QStringLiteral("Le serveur a fermé votre session. Le serveur ne cesse de fermer "
                          "votre session\u00a0; Brellow a donc cessé de vous reconnecter. "
                          "Veuillez vous reconnecter.");
    QTest::newRow("pl, connection lost")
        << "pl" << AgentNotice(Kind::ConnectionLost) << 0 << QString()
        << "Connection to the server lost. Your figures are greyed until the server answers again."
        << "Utracono połączenie z serwerem. Twoje wyniki są wyszarzone, dopóki serwer znów nie "
           "odpowie.";
    QTest::newRow("pt_BR, logging in again by itself")
        << "pt_BR" << AgentNotice(Kind::SessionEndedResuming) << 0 << QString()
        << "The server ended your session. Brellow is logging you in again; there is nothing to "
           "type."
        << "O servidor encerrou sua sessão. O Brellow está fazendo seu login novamente; não é "
           "preciso digitar nada.";
    // AgentNotice() is only a filler here, since the question is above 0.
    QTest::newRow("de, bar with an answer") << "de" << AgentNotice() << 2 << "4"
                                            << "Question 2: 4 of 5"
                                            << "Frage 2: 4 von 5";
    QTest::newRow("de, bar without an answer") << "de" << AgentNotice() << 5 << ""
                                               << "Question 5: no answer yet"
                                               << "Frage 5: noch keine Antwort";
    // "%1" must come out as typed, not be filled in a second time.
    QTest::newRow("de, answer that looks like a placeholder, said as it stands")
        << "de" << AgentNotice() << 3 << "%1"
        << "Question 3: %1"
        << "Frage 3: %1";
    QTest::newRow("fr, answer off the scale, said as it stands")
        << "fr" << AgentNotice() << 1 << " n/a "
        << "Question 1: n/a" << QStringLiteral("Question n°\u00a01\u00a0: n/a");
}

void TestPageTexts::screenReaderTexts()
{
    QFETCH(QString, language);
    QFETCH(AgentNotice, notice);
    QFETCH(int, question);
    QFETCH(QString, answer);
    QFETCH(QString, english);
    QFETCH(QString, translated);
    // Reads the text afresh each time, under whatever translator is installed then.
    const auto say = [&] {
        return question > 0 ? PageAccessibility::barValueText(question, answer) : notice.spoken();
    };
    // English first, before LanguageInUse installs the row's language.
    QCOMPARE(say(), english);
    LanguageInUse inUse(language);
    QCOMPARE(say(), translated);
}

void TestPageTexts::boxesAndNumbers()
{
    // German throughout; the window is opened after it is installed.
    LanguageInUse inUse(QStringLiteral("de"));
    CHECKED(reopen());
    UiTest::BoxSeen seen;
    // Records and closes the next message box, so the empty login does not block the test.
    UiTest::closeNextMessageBox(&seen);
    // Clicking login with both fields empty brings up the box.
    UiTest::click(*window, "login");
    QTRY_VERIFY_WITH_TIMEOUT(seen.seen, 15000);
    QCOMPARE(seen.text, QStringLiteral("Bitte geben Sie Benutzername und Passwort ein und "
                                       "versuchen Sie es erneut."));
    // The box's title is the application's name, not a translated text.
    QCOMPARE(seen.title, QCoreApplication::applicationName());
    // The tray menu too.
    QMenu *menu = window->trayIcon()->contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("Beenden"));

    // The figures are the server's, digit for digit: no grouping, no comma.
    CHECKED(logIn());
    QCOMPARE(UiTest::text(*window, "#user_surveys"), QStringLiteral("12345"));
    // The score 0.755 from logIn() shows as "75%".
    QCOMPARE(UiTest::text(*window, "#average_score"), QStringLiteral("75%"));
    QCOMPARE(UiTest::text(*window, "#team_position"), QStringLiteral("7"));
    CHECKED(showCall());
    // The third answer of showCall() is 10.
    QCOMPARE(UiTest::text(*window, "#call_bar_3"), QStringLiteral("10"));
    QCOMPARE(UiTest::text(*window, "#call_score"), QStringLiteral("4.5"));
}

void TestPageTexts::sentAsTyped()
{
    // Whatever the language, the server gets what the agent typed, and the
    // password's digest of it.
    LanguageInUse inUse(QStringLiteral("pl"));
    CHECKED(reopen());
    const QString user = QStringLiteral("Łucja Żółć");
    const QString password = QStringLiteral("hasło-żółw");
    UiTest::setValue(*window, "#username", user);
    UiTest::setValue(*window, "#password", password);
    UiTest::click(*window, "login");
    // The login message carries the name as typed, with its Polish letters.
    const QJsonObject login = nextCommand(QStringLiteral("login"));
    QCOMPARE(login.value("username").toString(), user);
    // The password is sent only as the digest computed by Messages::passwordDigest.
    QCOMPARE(login.value("password").toString(), Messages::passwordDigest(password));
    // The ack carries no media links.
    server->send(QByteArray(R"({"cmd":"login_ack","session_id":"s-1"})"));
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggedIn);
    // Whatever the server receives in the next 100 ms is dropped, so the next read starts after
    // the login.
    server->drain(100);
    // The reason holds an en dash and Polish letters.
    const QString reason = QStringLiteral("Klient się rozłączył – oddzwonić jutro");
    UiTest::setValue(*window, "#no_transfer", reason);
    UiTest::click(*window, "add");
    // The typed reason goes out under "notransfer".
    const QJsonObject sent = nextCommand(QStringLiteral("notransfer"));
    QCOMPARE(sent.value("text").toString(), reason);
}

void TestPageTexts::translatedAgainAfterTheRenderProcessDies()
{
    LanguageInUse inUse(QStringLiteral("fr"));
    CHECKED(reopen());
    // Logged in by the server alone: a typed field is the agent's, not the page's.
    server->send(QByteArray(R"({"cmd":"login_ack","session_id":"s-1"})"));
    QTRY_COMPARE(window->loginState(), MainWindow::LoginState::LoggedIn);
    CHECKED(settle());
    const QStringList before = UiTest::domState(window->webView()->page());
    // "Enquêtes transférées" is in the French page before the kill.
    QVERIFY(before.join('\n').contains(QStringLiteral("Enquêtes transférées")));

    QWebEnginePage *page = window->webView()->page();
    // Both spies are made before the kill so neither signal is missed.
    QSignalSpy restored(window->bridge(), &PageBridge::restored);
    QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
    const qint64 pid = page->renderProcessPid();
    // A pid that is not the test's own keeps the kill off this process.
    QVERIFY(pid > 0 && pid != qint64(getpid()));
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // The render process's end must be reported first, then the bridge's restored signal exactly
    // once.
    QVERIFY(ended.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(restored.count() == 1, 30000);
    CHECKED(settle());
    // The reloaded page must match the state before the kill, translations included.
    QCOMPARE(UiTest::domState(page), before);
    // A last check that nothing came back in English.
    CHECKED(checkNoEnglish(QStringLiteral("after the reload")));
}

// The main function comes from the window-test support.
BRELLOW_WINDOW_TEST_MAIN(TestPageTexts)

#include "tst_pagetexts.moc"
