/*
 * Tests WindowDrag::handle on hand-built events, passed straight to it rather than through Qt's
 * event delivery, with a 364 by 90 window whose child covers it from the origin. handle returns
 * true when it takes an event. A left press on the child's top strip starts a drag, and moves then
 * shift the window by the pointer's global travel. A release ends the drag without being taken.
 * endedAsClick() tells whether the last press and release on the strip had no movement in between.
 * Each test builds a fresh WindowDrag, so no state carries between tests apart from the window
 * rebuilt in init.
 */
#include <ui/windowdrag.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using namespace Brellow;

// The drag as the view's render child sees it: every kind of event arrives there,
// and only mouse events in the header strip move the window.
class TestWindowDrag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void otherEventsPassUntouched_data();
    void otherEventsPassUntouched();
    void dragFollowsPointerUntilRelease();
    void clickOnTheStripIsToldFromADrag_data();
    void clickOnTheStripIsToldFromADrag();

private:
    std::unique_ptr<QWidget> m_window;
    QWidget *m_child = nullptr;
};

void TestWindowDrag::init()
{
    m_window = std::make_unique<QWidget>();
    // With the child at the window's origin, a child point plus (100, 200) gives the global
    // positions used in the events below.
    m_window->setGeometry(100, 200, 364, 90);
    m_child = new QWidget(m_window.get());
    m_child->setGeometry(0, 0, 364, 90);
    m_window->show();
    // The window must be shown and exposed before its position is read as the start of a drag.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowDrag::otherEventsPassUntouched_data()
{
    QTest::addColumn<bool>("dragging");
    QTest::newRow("idle") << false;
    QTest::newRow("while dragging") << true;
}

void TestWindowDrag::otherEventsPassUntouched()
{
    QFETCH(bool, dragging);
    WindowDrag drag;
    if (dragging) {
        // Child point (100, 10) is inside the strip, so this press starts a drag that the loop
        // below must leave running.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), QPointF(200, 210),
                          Qt::LeftButton, Qt::LeftButton, {});
        QVERIFY(drag.handle(m_child, &press, m_window.get()));
    }
    const QPoint start = m_window->pos();

    // Events of other classes: none may be read as a mouse event.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, {});
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QHoverEvent hover(QEvent::HoverMove, QPointF(50, 5), QPointF(150, 205), QPointF(40, 5));
    QFocusEvent focus(QEvent::FocusIn);
    QResizeEvent resize(QSize(364, 268), QSize(364, 90));
    // Each event is of a class other than QMouseEvent; any that handle took, or treated as a move,
    // would fail the checks after the loop.
    for (QEvent *event :
         std::initializer_list<QEvent *>{&key, &enter, &leave, &hover, &focus, &resize}) {
        QVERIFY2(!drag.handle(m_child, event, m_window.get()),
                 qPrintable(QString::number(event->type())));
    }
    QCOMPARE(m_window->pos(), start);
    // Unrelated events neither start nor end a drag.
    QCOMPARE(drag.isDragging(), dragging);
}

void TestWindowDrag::dragFollowsPointerUntilRelease()
{
    WindowDrag drag;
    const QPoint start = m_window->pos();
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(100, 40), QPointF(200, 240),
                        Qt::LeftButton, Qt::LeftButton, {});
    // Child y 40 is below the strip, so the press is not taken and no drag begins.
    QVERIFY(!drag.handle(m_child, &outside, m_window.get()));
    QMouseEvent moveIdle(QEvent::MouseMove, QPointF(1, 1), QPointF(600, 400), Qt::LeftButton,
                         Qt::LeftButton, {});
    // A move with the button down but no drag is passed on and moves nothing.
    QVERIFY(!drag.handle(m_child, &moveIdle, m_window.get()));
    QCOMPARE(m_window->pos(), start);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), QPointF(200, 210), Qt::LeftButton,
                      Qt::LeftButton, {});
    QVERIFY(drag.handle(m_child, &press, m_window.get()));
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(600, 400), Qt::LeftButton,
                     Qt::LeftButton, {});
    QVERIFY(drag.handle(m_child, &move, m_window.get()));
    // Worked through: the press was at global (200, 210) with the window at (100, 200); the move
    // to (600, 400) is a travel of (400, 190), so the window lands at (500, 390).
    QCOMPARE(m_window->pos(), QPoint(500, 390));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(600, 400),
                        Qt::LeftButton, {}, {});
    // The release ends the drag but is still not taken.
    QVERIFY(!drag.handle(m_child, &release, m_window.get()));
    QMouseEvent after(QEvent::MouseMove, QPointF(1, 1), QPointF(700, 700), Qt::NoButton,
                      Qt::NoButton, {});
    // After the release, moves are not taken and the window stays where the drag left it.
    QVERIFY(!drag.handle(m_child, &after, m_window.get()));
    QCOMPARE(m_window->pos(), QPoint(500, 390));
}

void TestWindowDrag::clickOnTheStripIsToldFromADrag_data()
{
    QTest::addColumn<QPoint>("pressAt");        // in the child
    QTest::addColumn<QList<QPoint>>("movesTo"); // global positions between press and release
    QTest::addColumn<bool>("click");

    // The press is at global (200, 210) for a child point (100, 10).
    QTest::newRow("press and release") << QPoint(100, 10) << QList<QPoint>{} << true;
    // A move to the press's own global point does not count as movement.
    QTest::newRow("a move that goes nowhere")
        << QPoint(100, 10) << QList<QPoint>{{200, 210}} << true;
    // Any movement at all, even one pixel, makes it a drag and not a click.
    QTest::newRow("moved one pixel") << QPoint(100, 10) << QList<QPoint>{{201, 210}} << false;
    // Returning to the start does not undo the movement: the path counts, not the end point.
    QTest::newRow("moved and back")
        << QPoint(100, 10) << QList<QPoint>{{260, 230}, {200, 210}} << false;
    // A press below the strip never starts anything, so its release cannot be a click.
    QTest::newRow("below the strip") << QPoint(100, 40) << QList<QPoint>{} << false;
}

void TestWindowDrag::clickOnTheStripIsToldFromADrag()
{
    QFETCH(QPoint, pressAt);
    QFETCH(QList<QPoint>, movesTo);
    QFETCH(bool, click);

    WindowDrag drag;
    const QPoint offset(100, 200);
    QMouseEvent press(QEvent::MouseButtonPress, pressAt, pressAt + offset, Qt::LeftButton,
                      Qt::LeftButton, {});
    // Return values are checked in other tests; here only the click verdict matters, and it stays
    // false until a release.
    drag.handle(m_child, &press, m_window.get());
    QVERIFY(!drag.endedAsClick());
    for (const QPoint &to : movesTo) {
        // The child position is derived from the global one by the same fixed offset as the press.
        QMouseEvent move(QEvent::MouseMove, to - offset, to, Qt::LeftButton, Qt::LeftButton, {});
        drag.handle(m_child, &move, m_window.get());
    }
    QMouseEvent release(QEvent::MouseButtonRelease, pressAt, pressAt + offset, Qt::LeftButton, {},
                        {});
    QVERIFY(!drag.handle(m_child, &release, m_window.get()));
    QCOMPARE(drag.endedAsClick(), click);

    // The next press starts afresh.
    QMouseEvent below(QEvent::MouseButtonPress, QPointF(100, 40), QPointF(200, 240), Qt::LeftButton,
                      Qt::LeftButton, {});
    drag.handle(m_child, &below, m_window.get());
    QVERIFY(!drag.endedAsClick());
}

QTEST_MAIN(TestWindowDrag)
#include "tst_windowdrag.moc"
