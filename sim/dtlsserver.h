#pragma once

#include <QDtlsClientVerifier>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

#include <functional>

class QDtls;
class QUdpSocket;

namespace Brellow {

class SimLog;

// The server side of DTLS on a bound UDP socket: one association per client address and
// port, made after the client has proved with a cookie that it receives at its address, so
// that a forged source address costs the server no handshake state. Inside an association
// every datagram is handed on and sent as it is; nothing goes out or comes in in clear.
class DtlsServer : public QObject
{
    Q_OBJECT
public:
    // plain(datagram, from, port) gets each decrypted datagram.
    using Receiver = std::function<void(const QByteArray &, const QHostAddress &, quint16)>;

    // Reads the socket from now on; the socket must outlive this object.
    DtlsServer(QUdpSocket *socket, const QSslConfiguration &configuration, SimLog *log,
               Receiver receiver, QObject *parent = nullptr);
    ~DtlsServer() override;

    // The certificate and key in the configuration DTLS servers need; on failure returns
    // a default configuration and sets *error.
    static QSslConfiguration serverConfiguration(const QString &certificateFile,
                                                 const QString &keyFile, QString *error);

    // Encrypts and sends; false when the peer has no finished association or the send failed
    // (see errorString()).
    bool send(const QHostAddress &to, quint16 port, const QByteArray &datagram);
    QString errorString() const { return m_errorString; }

    int associationCount() const { return m_associations.size(); }
    // Tells every peer that its association ends (close_notify) and forgets them all.
    void closeAll();

    // Associations beyond this many drop the one heard from least recently, so that
    // clients that vanish without a close cannot fill the memory.
    static constexpr int maxAssociations = 1000;

private:
    struct Association
    {
        QDtls *dtls = nullptr; // a child of the server, deleted later when dropped
        qint64 lastHeard = 0;  // m_clock when last heard from
    };
    using Key = QPair<QHostAddress, quint16>;

    void onReadyRead();
    void handle(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void handshake(Association &association, const QByteArray &datagram, const Key &key);
    bool verify(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void startAssociation(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void openAssociation(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void drop(const Key &key, const QString &why);
    void makeRoom();
    static bool isClientHello(const QByteArray &datagram);

    QUdpSocket *m_socket;
    QSslConfiguration m_configuration;
    SimLog *m_log;
    Receiver m_receiver;
    QDtlsClientVerifier m_verifier;
    QHash<Key, Association> m_associations;
    qint64 m_clock = 0; // counts datagrams, for "heard from least recently"
    QString m_errorString;
};

} // namespace Brellow
