/*
 * Loads the real home page into a UWebView, puts a PageBridge on its page and a StatusPage on the
 * bridge, then checks what each StatusPage call leaves in the page. Each test follows the same
 * order: call the face, wait through idle() until the bridge has no queued writes and no script
 * running, then read elements through the UiTest helpers. Data-driven rows carry the server's
 * "data" member as JSON text, which data() turns into the map the face takes. Reads of typed
 * values come back later through callbacks, so those tests wait on a counter instead of on idle().
 */
#include <tests/support/pagescript.h>
#include <tests/support/wait.h>

#include <ui/brellowpage.h>
#include <ui/pagebridge.h>
#include <ui/statuspage.h>
#include <ui/uwebview.h>

#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace Brellow;
using Call = StatusPage::CallUpdate;

// The page's words on their own, without a window: the server's members, spelled as
// they come over the wire, land in the elements the agent reads, and the agent's
// data leaves the page whole.
class TestStatusPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void figures_data();
    void figures();
    void call_data();
    void call();
    void clearingLeavesNothingOfTheAgent();
    void readsWhatTheAgentTyped();

private:
    // Valid only between init and cleanup, because cleanup resets view.
    QWebEnginePage *page() const { return view->page(); }
    QString text(const QString &selector) const { return UiTest::text(page(), selector); }
    QString value(const QString &selector) const { return UiTest::value(page(), selector); }
    bool shown(const QString &selector) const { return UiTest::isShown(page(), selector); }
    // The bridge sends its writes in its own time: reads wait until all are in.
    bool idle() const
    {
        // Both conditions are needed: a write can have left the queue and still be running in the
        // page. On a 30 second timeout this returns false, so QVERIFY(idle()) fails instead of
        // reading a half-written page.
        return UiTest::waitFor(
            [this] { return !bridge->hasPending() && !bridge->isScriptInFlight(); }, 30000);
    }

    std::unique_ptr<UWebView> view;
    PageBridge *bridge = nullptr;
    // Holds the bridge pointer; cleanup destroys it before the view that owns the bridge.
    std::unique_ptr<StatusPage> face;
};

namespace {

// A datagram's "data" as the server writes it.
QVariantMap data(const char *json)
{
    // Text that is not valid JSON gives a null document and so an empty map, which the face treats
    // like a datagram with every member absent.
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

} // namespace

void TestStatusPage::init()
{
    view = std::make_unique<UWebView>();
    // Parented to the view, so the view's destruction deletes it; the test keeps only a raw
    // pointer.
    bridge = new PageBridge(view->page(), view.get());
    face = std::make_unique<StatusPage>(bridge);
    view->setUrl(BrellowPage::homeUrl());
    // The bridge must report ready before any face call, or the first writes would have no page to
    // land in.
    QVERIFY(UiTest::waitFor([this] { return bridge->isReady(); }, 30000));
    // Scripts run in call order: this one returns once the page has run the first.
    UiTest::evaluate(page(), QStringLiteral("0"));
}

void TestStatusPage::cleanup()
{
    // Order matters: the face goes first, the view then deletes the bridge, and the raw pointer is
    // cleared so no later test can reach the deleted bridge.
    face.reset();
    view.reset();
    bridge = nullptr;
}

void TestStatusPage::figures_data()
{
    QTest::addColumn<QByteArray>("json");
    // The list order here must match the onPage order in figures().
    QTest::addColumn<QStringList>("shown"); // user, average, position, team

    QTest::newRow("all four") << QByteArray(R"({"user_surveys": 12, "average_score": 0.8,
                                               "team_position": 3, "team_surveys": 240})")
                              << QStringList{"12", "80%", "3", "240"};
    // 0.755 pins the result at 75%, not 76%, so a change to how the score is rounded or to its
    // precision fails this row.
    QTest::newRow("score rounds half up in single precision")
        << QByteArray(R"({"user_surveys": 1, "average_score": 0.755, "team_position": 1,
                          "team_surveys": 1})")
        << QStringList{"1", "75%", "1", "1"};
    // A string where a number belongs, a null and a missing member all read as 0; the average
    // still shows its percent sign.
    QTest::newRow("absent and unreadable members show 0")
        << QByteArray(R"({"user_surveys": "many", "average_score": null})")
        << QStringList{"0", "0%", "0", "0"};
    // Only the exact member names count: "surveys" is ignored, and the members not sent show 0.
    QTest::newRow("other members are not figures")
        << QByteArray(R"({"surveys": 5, "user_surveys": 7, "team_surveys": 9})")
        << QStringList{"7", "0%", "0", "9"};
}

void TestStatusPage::figures()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, shown);

    face->showFigures(data(json));
    QVERIFY(idle());
    const QStringList onPage{text("#user_surveys"), text("#average_score"), text("#team_position"),
                             text("#team_surveys")};
    QCOMPARE(onPage, shown);
}

void TestStatusPage::call_data()
{
    QTest::addColumn<QByteArray>("json");
    // Bars hidden on the page are skipped, so the list holds only visible bars in their order.
    QTest::addColumn<QStringList>("bars"); // the text of each bar on show
    QTest::addColumn<QString>("outcome");  // "check", "cross" or ""
    QTest::addColumn<QString>("score");
    QTest::addColumn<bool>("started");

    // Question 0 shows no bars; the caller line goes into the survey form because the call
    // started.
    QTest::newRow("a call starts") << QByteArray(R"({"call_started": true, "call_cli": "0123",
                                                     "call_question": 0})")
                                   << QStringList{} << ""
                                   << "" << true;
    // Three questions show three bars even with two answers; the third bar is on show with empty
    // text.
    QTest::newRow("two answers of three questions")
        << QByteArray(R"({"call_question": 3, "call_answers": ["5", "4"]})")
        << QStringList{"5", "4", ""} << ""
        << "" << false;
    // Bars stop at five whatever the question count or answers.
    QTest::newRow("past five questions stays at five")
        << QByteArray(R"({"call_question": 9, "call_answers": [1, 2, 3, 4, 5, 6, 7]})")
        << QStringList{"1", "2", "3", "4", "5"} << ""
        << "" << false;
    // Answers given as strings show as they are; completed true shows the check and the score.
    QTest::newRow("completed with its score")
        << QByteArray(R"({"call_question": 1, "call_answers": ["3"], "call_completed": true,
                          "call_score": "87"})")
        << QStringList{"3"} << "check"
        << "87" << false;
    // Any non-null completion value decides the outcome: numeric 0 means not completed, so the
    // cross and the score appear.
    QTest::newRow("numeric 0 is an outcome: not completed")
        << QByteArray(R"({"call_completed": 0, "call_score": "12"})") << QStringList{} << "cross"
        << "12" << false;
    // The score is sent but not shown, because no outcome is known yet.
    QTest::newRow("null is no outcome yet, and no score")
        << QByteArray(R"({"call_completed": null, "call_score": "12"})") << QStringList{} << ""
        << "" << false;
}

void TestStatusPage::call()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, bars);
    QFETCH(QString, outcome);
    QFETCH(QString, score);
    QFETCH(bool, started);

    // What a call before this one left in the survey form.
    UiTest::setValue(page(), "#cli", "old caller");
    UiTest::setValue(page(), "#email", "old@example.org");

    // showCall both writes the page and returns its reading of the update, so the returned fields
    // and the page are checked against the same row.
    const Call update = face->showCall(data(json));
    QVERIFY(idle());
    QCOMPARE(update.started, started);
    // The outcome column drives three fields: "" means outcomeKnown is false, "check" means
    // completed, and "cross" means known but not completed.
    QCOMPARE(update.outcomeKnown, !outcome.isEmpty());
    QCOMPARE(update.completed, outcome == "check");
    QCOMPARE(update.score, score);

    QStringList onShow;
    // Only bars 1 to 5 are inspected.
    for (int i = 1; i <= 5; ++i) {
        const QString bar = QStringLiteral("#call_bar_%1").arg(i);
        if (shown(bar))
            onShow << text(bar);
    }
    QCOMPARE(onShow, bars);
    QCOMPARE(shown("#call_check"), outcome == "check");
    QCOMPARE(shown("#call_cross"), outcome == "cross");
    QCOMPARE(text("#call_score"), score);
    // A new call takes the form; an update of the same call leaves it alone.
    QCOMPARE(value("#cli"), started ? QStringLiteral("0123") : QStringLiteral("old caller"));
    QCOMPARE(value("#email"), started ? QString() : QStringLiteral("old@example.org"));
}

void TestStatusPage::clearingLeavesNothingOfTheAgent()
{
    // Every figure and call element gets a non-blank value, and the form fields get typed text, so
    // clearing has something to remove everywhere.
    face->showFigures(data(R"({"user_surveys": 12, "average_score": 0.8, "team_position": 3,
                              "team_surveys": 240})"));
    face->showCall(data(R"({"call_started": true, "call_cli": "0123", "call_question": 2,
                           "call_answers": ["5", "4"], "call_completed": true,
                           "call_score": "87"})"));
    for (const char *field : {"#email", "#title", "#fname", "#sname", "#no_transfer"})
        UiTest::setValue(page(), field, "typed");
    QVERIFY(idle());
    // Taken before the clear and checked at the end to prove the snapshot can show the call's
    // caller line; without it the absence checks could pass on an empty snapshot.
    const QStringList before = UiTest::domState(page());

    face->clearAgentData();
    QVERIFY(idle());

    for (const char *figure :
         {"#user_surveys", "#average_score", "#team_position", "#team_surveys"})
        QCOMPARE(text(figure), QStringLiteral("\u00a0"));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(!shown(QStringLiteral("#call_bar_%1").arg(i)));
    QVERIFY(!shown("#call_check"));
    QVERIFY(!shown("#call_cross"));
    QCOMPARE(text("#call_score"), QString());
    for (const char *field : {"#cli", "#email", "#title", "#fname", "#sname", "#no_transfer"})
        QCOMPARE(value(field), QString());
    // Nothing of the agent is left anywhere in the page's state either.
    const QString after = UiTest::domState(page()).join('\n');
    // One trace each from the call, the typed fields, the score and the team figures.
    for (const char *trace : {"0123", "typed", "87", "240"})
        QVERIFY2(!after.contains(trace), trace);
    QVERIFY(before.join('\n').contains("0123"));
}

void TestStatusPage::readsWhatTheAgentTyped()
{
    // Quotes, a backslash and markup arrive as typed, not as script.
    const QString username = QStringLiteral("o'brien \"x\"");
    const QString password = QStringLiteral("p\\w</script>d");
    UiTest::setValue(page(), "#username", username);
    UiTest::setValue(page(), "#password", password);
    UiTest::setValue(page(), "#no_transfer", "customer hung up");

    QStringList got;
    // Both reads are queued before either answers; the fixed order in the comparison relies on
    // scripts running in call order.
    face->readLogin([&got](const QString &user, const QString &pass) { got << user << pass; });
    face->readReason([&got](const QString &reason) { got << reason; });
    QVERIFY(UiTest::waitFor([&got] { return got.size() == 3; }, 30000));
    QCOMPARE(got, (QStringList{username, password, "customer hung up"}));

    // A write made just before a read is what the read sees.
    face->showReasonSent();
    // The empty result shows that showReasonSent empties the reason field before this read runs.
    face->readReason([&got](const QString &reason) { got << reason; });
    QVERIFY(UiTest::waitFor([&got] { return got.size() == 4; }, 30000));
    QCOMPARE(got.last(), QString());
}

QTEST_MAIN(TestStatusPage)
#include "tst_statuspage.moc"
