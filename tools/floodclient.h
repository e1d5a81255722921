#pragma once

#include <QObject>

namespace Brellow {

class PingWatch;
class Receiver;
class SessionKeeper;

// One simulated agent's Brellow for the login flood: the client's own Receiver and
// the window's SessionKeeper and PingWatch on a socket of its own. What
// becomes of logins and sessions the keeper decides, as it does for the window.
class FloodClient : public QObject
{
    Q_OBJECT
public:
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
    Receiver *m_receiver;
    SessionKeeper *m_keeper;
    PingWatch *m_pings;
};

} // namespace Brellow
