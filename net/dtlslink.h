#pragma once

#include <net/datagramlink.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <deque>

class QDtls;
class QTimer;
class QUdpSocket;

namespace Brellow {

// The protocol inside DTLS 1.2, for a server behind a DTLS terminator. Nothing
// leaves in clear: a datagram asked for before the association is up waits in a
// short queue and goes, encrypted, once the handshake is done.
//
// The association is made at the first send, from a fresh socket each time, so
// that the terminator sees a new client rather than a stray record of an old one.
// It is made again at the next send when it is gone: the server's side closed it
// (an alert, or the kernel's "unreachable" for a datagram of ours), or the server
// has not answered two datagrams in a row over SilenceMs (a restarted terminator,
// a long suspend, a new address). Every request of the protocol has an answer,
// so a lost one alone does not count.
class DtlsLink : public DatagramLink
{
    Q_OBJECT

public:
    struct Settings
    {
        // The authorities to trust; empty: the system's.
        QList<QSslCertificate> caCertificates;
        // The name the server's certificate must carry.
        QString serverName;
    };

    struct Timings
    {
        // A handshake not done by then is given up; the next send tries anew.
        int handshakeMs = 5000;
        // See the class comment.
        int silenceMs = 8000;
    };

    enum class State
    {
        Idle,        // no association; the next send starts a handshake
        Handshaking, // datagrams asked for wait in the queue
        Up,          // datagrams go out encrypted as they are asked for
        Failed       // the certificate did not pass; the next send tries again
    };
    Q_ENUM(State)

    // The handshake's datagrams are few and small; a queue longer than this holds
    // only repeats, and the oldest go first.
    static constexpr int MaxQueued = 8;
    static constexpr int UnansweredSends = 2;

    // `address` is the server's address, already looked up.
    DtlsLink(const QHostAddress &address, quint16 port, const Settings &settings,
             QObject *parent = nullptr);
    DtlsLink(const QHostAddress &address, quint16 port, const Settings &settings,
             const Timings &timings, QObject *parent = nullptr);
    ~DtlsLink() override;

    // Whether this Qt can speak DTLS 1.2 (its OpenSSL backend is there).
    static bool isSupported();

    bool isConnected() const override;
    void send(const QByteArray &datagram) override;

    State state() const { return m_state; }
    int queuedCount() const { return int(m_queue.size()); }
    // Drops the association; the next send makes a new one.
    void drop();

signals:
    void stateChanged(Brellow::DtlsLink::State state);

private:
    void setState(State state);
    void startHandshake();
    void continueHandshake(const QByteArray &datagram);
    void onReadyRead();
    void handleRecord(const QByteArray &datagram);
    void onHandshakeTimeout();
    void onHandshakeGivenUp();
    void failVerification();
    void flushQueue();
    void sendEncrypted(const QByteArray &datagram);
    void openSocket();

    QHostAddress m_address;
    quint16 m_port;
    Settings m_settings;
    Timings m_timings;
    State m_state = State::Idle;
    QUdpSocket *m_socket = nullptr;
    // Whether m_socket has carried a handshake: the next one needs a fresh socket.
    bool m_socketUsed = false;
    QDtls *m_dtls = nullptr;
    QTimer *m_handshakeTimer;
    std::deque<QByteArray> m_queue;
    // Datagrams sent since the server was last heard, and since when.
    int m_unanswered = 0;
    QElapsedTimer m_unansweredFor;
};

} // namespace Brellow
