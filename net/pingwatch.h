#pragma once

#include <QObject>

class QTimer;

namespace Brellow {

class Receiver;
class SessionKeeper;

// Pings the server while a session is held and watches for its answers. The server
// answers every ping, so a run of pings without any datagram back means the link is
// gone: the watch then says so and asks the keeper to find out whether the session
// went with it. Whatever comes next from the server, an answer or not, ends the run.
class PingWatch : public QObject
{
    Q_OBJECT

public:
    // Pings in a row without a word from the server before the link counts as lost;
    // each ping gets one ping interval for its answer.
    static constexpr int LostAfterUnanswered = 3;

    PingWatch(Receiver *receiver, SessionKeeper *keeper, int intervalMs, QObject *parent = nullptr);

    // A session is held: the pings start, counting from none, and the link is
    // taken as good.
    void start();
    // No session to ping for; whether the link was lost stays as it was.
    void stop();
    // The link is taken as good again.
    void clear();

    bool isLost() const { return m_lost; }
    QTimer *timer() const { return m_timer; }

signals:
    void lostChanged(bool lost);

private:
    void onTimer();
    void setLost(bool lost);

    Receiver *m_receiver;
    SessionKeeper *m_keeper;
    QTimer *m_timer;
    int m_unanswered = 0;
    bool m_lost = false;
};

} // namespace Brellow
