#include <ui/keyboardlosswatch.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace Brellow {

KeyboardLossWatch::KeyboardLossWatch(QWidget *window)
    : QObject(window), m_window(window),
      m_onX11(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    if (m_onX11)
        QCoreApplication::instance()->installNativeEventFilter(this);
    else
        window->installEventFilter(this);
}

KeyboardLossWatch::~KeyboardLossWatch()
{
    if (m_onX11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KeyboardLossWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT)
        return false;
    const auto *focusOut = static_cast<const xcb_focus_out_event_t *>(message);
    // The keyboard moving inside the window, or a grab that a menu or the window
    // manager takes for a moment, leaves it with Brellow.
    if (focusOut->detail == XCB_NOTIFY_DETAIL_INFERIOR ||
        focusOut->detail == XCB_NOTIFY_DETAIL_POINTER || focusOut->mode == XCB_NOTIFY_MODE_GRAB ||
        focusOut->mode == XCB_NOTIFY_MODE_UNGRAB)
        return false;
    // winId() would create a native window for one that has none yet.
    if (m_window->internalWinId() && focusOut->event == xcb_window_t(m_window->internalWinId()))
        emit keyboardLost();
    return false;
}

bool KeyboardLossWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowDeactivate)
        emit keyboardLost();
    return false;
}

} // namespace Brellow
