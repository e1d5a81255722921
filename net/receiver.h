#pragma once

#include <net/datagramlink.h>
#include <net/linkfailure.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Brellow {

// Brellow's only link to the statistics server: one link (a connected UDP socket,
// or DTLS over one), the session id handed out at login, requests out as
// datagrams, datagrams in as signals.
class Receiver : public QObject
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutMs = 5000;

    // Connects at once, waiting at most connectTimeoutMs.
    Receiver(QObject *parent, const QString &host, int port,
             int connectTimeoutMs = ConnectTimeoutMs);
    // Over a link made elsewhere (an encrypted one); the receiver takes it over.
    Receiver(QObject *parent, DatagramLink *link);

    bool isConnected() const;
    bool isLoggedIn() const;
    QVariantList mediaLinks() const;

    // Sends "login" for a password already in its wire form (see hashPassword): the
    // session keeper holds only that form.
    void loginWithDigest(const QString &username, const QString &digest);
    void logout();
    // Forgets a session that the server no longer knows, without a word to it.
    void dropSession();

    // With keeping on, a "login_ack" only says what it brings (loginAnswered); the
    // SessionKeeper decides whether the session is taken (takeSession), logged out
    // (logoutSession) or left alone, and logout() forgets the session at once. A
    // "logout_ack" or "shutdown_ack" names no session: it only says it came
    // (endReceived), and the keeper decides whether it ends the held session
    // (dropSession).
    void setSessionKeeping(bool on) { m_keeping = on; }
    void takeSession(const QString &sessionId, const QVariantList &mediaLinks);
    // A "logout" for sessionId, held or not; a held one is forgotten at once.
    void logoutSession(const QString &sessionId);
    void ping();
    void noTransfer(const QString &text);
    void test();
    void sendMessage(QVariantMap map);

    // The inbound dispatcher for one datagram, as read from the socket: parses it and
    // updates the session or emits the matching signal. Public so that it can be driven
    // without a socket.
    void handleDatagram(const QByteArray &datagram);

    // The wire form of a login password: MD5 over the Latin-1 bytes, lower-case hex.
    static QString hashPassword(const QString &password);

    // How the last session ended: asked for by our own "logout", or ended by the
    // server on its own (a restart, an idle timeout, a supervisor). With keeping on,
    // the keeper's dropSession is the server's end.
    enum class SessionEnd
    {
        Asked,    // the answer to our own "logout"
        ByServer, // a session we held, ended without our asking
        Unheld    // neither: no session was held and none was asked to end
    };
    SessionEnd lastSessionEnd() const { return m_lastEnd; }

signals:
    void loggedIn();
    void loggedOut();
    void updateStat(QVariantMap data);
    void updateLive(QVariantMap data);
    void ackNoTransfer();
    void ackPing();
    // A "login_ack" without a session id: the server refused the login.
    void loginRefused();
    // With keeping on: every "login_ack", a refusal's sessionId empty.
    void loginAnswered(const QString &sessionId, const QVariantList &mediaLinks);
    // With keeping on: every "logout_ack" and "shutdown_ack".
    void endReceived();
    // A "test_ack": the server is there, whatever it thinks of our session.
    void testAnswered();
    // Every datagram from the server but a "test_ack", understood or not: it is
    // still there and keeps our session. Emitted before the datagram's own signal.
    void datagramReceived();
    // The link would not carry the requests to this server; they were not sent.
    void linkFailed(const Brellow::LinkFailure &failure);

private:
    void attach(DatagramLink *link);

    QVariantList m_mediaLinks;
    DatagramLink *m_link = nullptr;
    QString m_sessionId;
    bool m_logoutSent = false;
    bool m_keeping = false;
    SessionEnd m_lastEnd = SessionEnd::Asked;
};

} // namespace Brellow
