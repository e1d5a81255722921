#pragma once

#include <QObject>
#include <QTimer>

namespace Brellow {

class Receiver;
class SessionKeeper;

// One simulated agent's Brellow for the login flood: the client's own Receiver and
// the window's SessionKeeper on a socket of its own, pinging as the window does. What
// becomes of logins and sessions the keeper decides, as it does for the window.
class FloodClient : public QObject
{
    Q_OBJECT
public:
    // As many pings in a row without a datagram back before the window asks whether the
    // server is there at all.
    static constexpr int LostAfterUnansweredPings = 3;

    FloodClient(const QString &host, quint16 port, int pingIntervalMs, quint32 seed,
                QObject *parent = nullptr);

    // The agent's login.
    void logIn(const QString &username, const QString &password);
    bool isLoggedIn() const;

signals:
    // Every "login" datagram that went out, repeats included.
    void loginSent();
    void loggedIn();
    // The server ended the session unasked.
    void endedByServer();
    void resumed(int attempts);
    void resumeStopped();

private:
    void onPingTimer();

    Receiver *m_receiver;
    SessionKeeper *m_keeper;
    QTimer m_pingTimer;
    int m_unansweredPings = 0;
};

} // namespace Brellow
