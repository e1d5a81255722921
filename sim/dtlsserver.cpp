/*
 * Runs the server side of DTLS over one shared UDP socket and keeps a hash of associations keyed
 * by client address and port. Every datagram goes through handle(). A peer with no association
 * must first pass the cookie check in verify(), and only then does openAssociation() create a
 * QDtls for it. A peer still in its handshake feeds handshake(), and a finished association
 * decrypts each record and passes the plaintext to the receiver callback. send() encrypts replies
 * only for finished associations. A datagram counter is the clock used to evict the least recently
 * heard association at the cap, and drop() is where associations are forgotten.
 */
#include <sim/dtlsserver.h>

#include <sim/simlog.h>

#include <net/datagrams.h>

#include <QDtls>
#include <QFile>
#include <QSslCipher>
#include <QSslKey>
#include <QUdpSocket>

namespace Brellow {

// The socket is held as a plain pointer, not owned. The configuration is copied once and given to
// each new QDtls.
DtlsServer::DtlsServer(QUdpSocket *socket, const QSslConfiguration &configuration, SimLog *log,
                       Receiver receiver, QObject *parent)
    : QObject(parent), m_socket(socket), m_configuration(configuration), m_log(log),
      m_receiver(std::move(receiver))
{
    // From here on, every datagram arriving on the socket passes through onReadyRead and handle().
    connect(m_socket, &QUdpSocket::readyRead, this, &DtlsServer::onReadyRead);
}

// Each QDtls is created as a QObject child of the server, so Qt deletes any that remain together
// with the server.
DtlsServer::~DtlsServer() = default;

// Reads both PEM files, checks that they pair up, and builds a DTLS 1.2-or-later configuration.
// Each failure path sets *error and returns a default-constructed configuration, so the caller has
// to look at the error text to tell failure from success.
QSslConfiguration DtlsServer::serverConfiguration(const QString &certificateFile,
                                                  const QString &keyFile, QString *error)
{
    // Reads a whole file. If the file cannot be opened, it writes the path and the reason into
    // *error so that the caller can return at once.
    const auto read = [error](const QString &path, QByteArray *data) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
        *data = file.readAll();
        return true;
    };
    QByteArray certificateData;
    QByteArray keyData;
    // Because of the short-circuit, the key file is read only after the certificate file opened.
    if (!read(certificateFile, &certificateData) || !read(keyFile, &keyData))
        return {};
    // The server's certificate first, then any intermediate authorities.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateData, QSsl::Pem);
    // fromData gives an empty list when the data holds no PEM certificate block.
    if (chain.isEmpty()) {
        *error = QStringLiteral("%1: no PEM certificate").arg(certificateFile);
        return {};
    }
    QSslKey key;
    // The file does not say which algorithm the key uses, so each one is tried in turn and the
    // first non-null key wins. For example, an EC key parses as null under Rsa and succeeds under
    // Ec.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(keyData, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *error = QStringLiteral("%1: no unencrypted PEM private key").arg(keyFile);
        return {};
    }
    // Compares the algorithm of the private key with that of the first certificate's public key.
    // An RSA key paired with an EC certificate, for example, is refused here.
    if (key.algorithm() != chain.first().publicKey().algorithm()) {
        *error = QStringLiteral("%1 is not the key of %2").arg(keyFile, certificateFile);
        return {};
    }

    // Starts from Qt's DTLS defaults, then restricts the protocol to DTLS 1.2 or later.
    QSslConfiguration configuration = QSslConfiguration::defaultDtlsConfiguration();
    configuration.setProtocol(QSsl::DtlsV1_2OrLater);
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients log in with a password; they bring no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Each datagram that Datagrams::serve yields goes to handle(), together with its sender's address
// and port.
void DtlsServer::onReadyRead()
{
    Datagrams::serve(*m_socket, [this](const QByteArray &datagram, const QHostAddress &from,
                                       quint16 port) { handle(datagram, from, port); });
}

void DtlsServer::handle(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    // The clock advances on every datagram, including ones later ignored, so lastHeard values
    // order peers by recency. A peer last heard at tick 40 is older than one heard at tick 57.
    ++m_clock;
    const Key key{from, port};
    auto it = m_associations.find(key);
    // A peer costs no state until its ClientHello carries a cookie the verifier accepts.
    if (it == m_associations.end())
        return startAssociation(datagram, from, port);

    // lastHeard is refreshed before any other check, so even a damaged record protects the
    // association from eviction.
    it->lastHeard = m_clock;
    QDtls *dtls = it->dtls;
    // Handshake records, including resent flights, go to the QDtls until it reports
    // HandshakeComplete.
    if (dtls->handshakeState() != QDtls::HandshakeComplete)
        return handshake(*it, datagram, key);

    if (isClientHello(datagram)) {
        // The client starts afresh from the same port (restarted, or it lost its state).
        // Only a hello with a good cookie ends the association, not one with a forged
        // source address.
        if (!verify(datagram, from, port))
            return;
        // Dropping the old association first logs its end and schedules its QDtls for deletion.
        // Only then is a new entry inserted under the same key.
        drop(key, QStringLiteral("the client starts a new handshake"));
        return openAssociation(datagram, from, port);
    }

    // A close_notify from the client arrives as RemoteClosedConnectionError rather than as data.
    const QByteArray plain = dtls->decryptDatagram(m_socket, datagram);
    if (dtls->dtlsError() == QDtlsError::RemoteClosedConnectionError)
        return drop(key, QStringLiteral("closed by the client"));
    if (plain.isEmpty()) {
        // A repeated or damaged record; the content is never written out.
        if (dtls->dtlsError() != QDtlsError::NoError)
            m_log->dtls(from, port,
                        QStringLiteral("ignored %1 bytes: %2")
                            .arg(datagram.size())
                            .arg(dtls->dtlsErrorString()));
        return;
    }
    // This is the only place plaintext leaves the server: it goes to the callback given at
    // construction.
    m_receiver(plain, from, port);
}

// Returns true only for a ClientHello whose cookie the verifier accepts. Otherwise it logs stray
// records, and logs hellos only when the verifier reports an error.
bool DtlsServer::verify(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    // A ClientHello without a good cookie gets a HelloVerifyRequest from the verifier.
    if (m_verifier.verifyClient(m_socket, datagram, from, port))
        return true;
    if (!isClientHello(datagram)) {
        // Clear text or a stray record: not answered, and not written out, since a plain
        // login would put the password's digest into the log.
        m_log->dtls(from, port,
                    QStringLiteral("ignored %1 bytes: not a DTLS handshake").arg(datagram.size()));
    } else if (m_verifier.dtlsError() != QDtlsError::NoError) {
        m_log->dtls(from, port,
                    QStringLiteral("cookie exchange failed: ") + m_verifier.dtlsErrorString());
    }
    return false;
}

// Used for peers with no association yet. It creates nothing unless verify() passes.
void DtlsServer::startAssociation(const QByteArray &datagram, const QHostAddress &from,
                                  quint16 port)
{
    if (verify(datagram, from, port))
        openAssociation(datagram, from, port);
}

void DtlsServer::openAssociation(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    // makeRoom runs before the insert, so the new association cannot be chosen for eviction and
    // the count never exceeds maxAssociations.
    makeRoom();
    auto *dtls = new QDtls(QSslSocket::SslServerMode, this);
    dtls->setDtlsConfiguration(m_configuration);
    dtls->setPeer(from, port);
    const Key key{from, port};
    // On a handshake timeout, handleTimeout resends the last flight. A false return means it
    // failed, and the association is dropped. The key is captured by value.
    connect(dtls, &QDtls::handshakeTimeout, this, [this, dtls, key] {
        if (!dtls->handleTimeout(m_socket))
            drop(key, QStringLiteral("handshake timed out: ") + dtls->dtlsErrorString());
    });
    // lastHeard starts at the current clock, which is the tick of this ClientHello.
    auto it = m_associations.insert(key, Association{dtls, m_clock});
    // The reference into the hash is used at once, before any later insert could invalidate it.
    handshake(*it, datagram, key);
}

// Feeds one handshake datagram to the QDtls. A failure ends the association; completion is logged
// with the negotiated protocol and cipher.
void DtlsServer::handshake(Association &association, const QByteArray &datagram, const Key &key)
{
    QDtls *dtls = association.dtls;
    // A false return from doHandshake means a fatal error, not merely that the handshake is still
    // unfinished.
    if (!dtls->doHandshake(m_socket, datagram)) {
        drop(key, QStringLiteral("handshake failed: ") + dtls->dtlsErrorString());
        return;
    }
    if (dtls->handshakeState() == QDtls::HandshakeComplete) {
        m_log->dtls(key.first, key.second,
                    QStringLiteral("handshake done (%1, %2)")
                        .arg(dtls->sessionCipher().protocolString(), dtls->sessionCipher().name()));
    }
}

bool DtlsServer::send(const QHostAddress &to, quint16 port, const QByteArray &datagram)
{
    const auto it = m_associations.constFind(Key{to, port});
    // An association still in its handshake counts as absent, so nothing is ever sent in clear.
    if (it == m_associations.cend() || !it->dtls->isConnectionEncrypted()) {
        m_errorString = QStringLiteral("no DTLS association");
        return false;
    }
    // A negative return means the write failed. Its error text is kept for errorString().
    if (it->dtls->writeDatagramEncrypted(m_socket, datagram) < 0) {
        m_errorString = it->dtls->dtlsErrorString();
        return false;
    }
    return true;
}

void DtlsServer::closeAll()
{
    // Works on a copy of the keys, because drop() removes entries from the hash during the loop.
    const QList<Key> keys = m_associations.keys();
    for (const Key &key : keys) {
        QDtls *dtls = m_associations.value(key).dtls;
        // close_notify goes only to peers whose handshake finished; half-open associations are
        // simply dropped.
        if (dtls->isConnectionEncrypted())
            dtls->shutdown(m_socket);
        drop(key, QStringLiteral("server shutdown"));
    }
}

void DtlsServer::drop(const Key &key, const QString &why)
{
    const Association association = m_associations.take(key);
    // take() returns a default Association with a null dtls for a key that is not in the hash, so
    // a second drop of the same key does nothing.
    if (!association.dtls)
        return;
    m_log->dtls(key.first, key.second, QStringLiteral("ended: ") + why);
    // This may run inside one of the association's own signals.
    association.dtls->deleteLater();
}

// Evicts while the count is at or above the cap, so that one more association fits. With 1000
// associations, the one with the smallest lastHeard goes, leaving 999. Each eviction scans the
// whole hash.
void DtlsServer::makeRoom()
{
    while (m_associations.size() >= maxAssociations) {
        auto oldest = m_associations.cbegin();
        for (auto it = m_associations.cbegin(); it != m_associations.cend(); ++it) {
            if (it->lastHeard < oldest->lastHeard)
                oldest = it;
        }
        drop(oldest.key(),
             QStringLiteral("the least recently heard of %1 associations").arg(maxAssociations));
    }
}

// Looks only at fixed header bytes and does not parse the record. For example, a 14-byte datagram
// with byte 0 equal to 22, bytes 3 and 4 equal to 0, and byte 13 equal to 1 counts as a
// ClientHello.
bool DtlsServer::isClientHello(const QByteArray &datagram)
{
    // A DTLS record: content type, version (2), epoch (2), sequence number (6), length (2);
    // then the handshake message's type. A ClientHello is type 1 in a handshake record (22)
    // of epoch 0.
    constexpr int recordHeader = 13;
    // Requiring more than 13 bytes makes the handshake-type byte at index 13 safe to read. Bytes 3
    // and 4 are the epoch.
    return datagram.size() > recordHeader && datagram.at(0) == 22 && datagram.at(3) == 0 &&
           datagram.at(4) == 0 && datagram.at(recordHeader) == 1;
}

} // namespace Brellow
