#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

namespace Brellow {

// Tells the moment Brellow's window loses the keyboard to another window. Qt's
// X11 platform reports a window inactive only 100 ms after its focus went away,
// and not at all when the focus comes back within those 100 ms (a quick click
// away and back): the X server's own FocusOut is read here instead. Elsewhere
// Qt's deactivation is all there is.
class KeyboardLossWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit KeyboardLossWatch(QWidget *window);
    ~KeyboardLossWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void keyboardLost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_onX11 = false;
};

} // namespace Brellow
