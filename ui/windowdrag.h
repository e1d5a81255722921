#pragma once

#include <QPoint>

class QEvent;
class QWidget;

namespace Brellow {

// Moves Brellow's frameless window by the header strip of its page: a press in the
// strip (any button) starts a drag, moves carry the window along with the pointer,
// and a release ends it. A press and release without a move between is a click on
// the strip, which the page never sees.
class WindowDrag
{
public:
    // The header strip that starts a drag, in view coordinates.
    static bool inStrip(const QPoint &pos);

    // Looks at one event sent to `child`, a widget inside the view, and moves
    // `window` while dragging. Returns true when the event is kept from the page.
    bool handle(const QWidget *child, const QEvent *event, QWidget *window);

    bool isDragging() const { return m_dragging; }
    // The last release ended a press in the strip that did not move the window.
    bool endedAsClick() const { return m_clicked; }

private:
    QPoint m_pressPos;
    QPoint m_pressGlobalPos;
    bool m_dragging = false;
    bool m_moved = false;
    bool m_clicked = false;
};

} // namespace Brellow
