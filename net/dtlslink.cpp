#include <net/dtlslink.h>

#include <net/datagrams.h>

#include <QDtls>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUdpSocket>

namespace Brellow {

namespace {

LinkFailure::Kind kindOf(QSslError::SslError error)
{
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return LinkFailure::Kind::UnknownAuthority;
    case QSslError::HostNameMismatch:
        return LinkFailure::Kind::WrongName;
    case QSslError::CertificateExpired:
        return LinkFailure::Kind::Expired;
    case QSslError::CertificateNotYetValid:
        return LinkFailure::Kind::NotYetValid;
    default:
        return LinkFailure::Kind::Other;
    }
}

} // namespace

DtlsLink::DtlsLink(const QHostAddress &address, quint16 port, const Settings &settings,
                   QObject *parent)
    : DtlsLink(address, port, settings, Timings{}, parent)
{
}

DtlsLink::DtlsLink(const QHostAddress &address, quint16 port, const Settings &settings,
                   const Timings &timings, QObject *parent)
    : DatagramLink(parent), m_address(address), m_port(port), m_settings(settings),
      m_timings(timings), m_handshakeTimer(new QTimer(this))
{
    m_handshakeTimer->setSingleShot(true);
    m_handshakeTimer->setInterval(m_timings.handshakeMs);
    connect(m_handshakeTimer, &QTimer::timeout, this, &DtlsLink::onHandshakeGivenUp);
    openSocket();
}

DtlsLink::~DtlsLink()
{
    // A polite end of the association for the terminator; it forgets us sooner.
    if (m_state == State::Up)
        m_dtls->shutdown(m_socket);
}

bool DtlsLink::isSupported()
{
    return QSslSocket::isProtocolSupported(QSsl::DtlsV1_2);
}

bool DtlsLink::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void DtlsLink::openSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_socket = new QUdpSocket(this);
    m_socketUsed = false;
    connect(m_socket, &QUdpSocket::readyRead, this, &DtlsLink::onReadyRead);
    m_socket->connectToHost(m_address, m_port, QIODevice::ReadWrite);
}

void DtlsLink::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DtlsLink::send(const QByteArray &datagram)
{
    if (m_state == State::Up && m_unanswered >= UnansweredSends - 1 &&
        m_unansweredFor.elapsed() >= m_timings.silenceMs)
        drop();
    if (m_state == State::Up) {
        sendEncrypted(datagram);
        return;
    }
    m_queue.push_back(datagram);
    while (int(m_queue.size()) > MaxQueued)
        m_queue.pop_front();
    if (m_state != State::Handshaking)
        startHandshake();
}

void DtlsLink::drop()
{
    m_handshakeTimer->stop();
    if (m_dtls) {
        if (m_state == State::Handshaking)
            m_dtls->abortHandshake(m_socket);
        m_dtls->disconnect(this);
        m_dtls->deleteLater();
        m_dtls = nullptr;
    }
    setState(State::Idle);
}

void DtlsLink::startHandshake()
{
    drop();
    if (m_socketUsed || m_socket->state() != QAbstractSocket::ConnectedState)
        openSocket();
    m_socketUsed = true;
    m_unanswered = 0;

    m_dtls = new QDtls(QSslSocket::SslClientMode, this);
    QSslConfiguration configuration = QSslConfiguration::defaultDtlsConfiguration();
    configuration.setProtocol(QSsl::DtlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_settings.caCertificates.isEmpty())
        configuration.setCaCertificates(m_settings.caCertificates);
    m_dtls->setDtlsConfiguration(configuration);
    m_dtls->setPeer(m_address, m_port, m_settings.serverName);
    connect(m_dtls, &QDtls::handshakeTimeout, this, &DtlsLink::onHandshakeTimeout);

    setState(State::Handshaking);
    m_handshakeTimer->start();
    if (!m_dtls->doHandshake(m_socket))
        onHandshakeGivenUp();
}

void DtlsLink::onHandshakeTimeout()
{
    // A handshake datagram was lost, or the terminator is not there: say it again.
    if (m_dtls)
        m_dtls->handleTimeout(m_socket);
}

void DtlsLink::onHandshakeGivenUp()
{
    drop();
}

void DtlsLink::continueHandshake(const QByteArray &datagram)
{
    if (!m_dtls->doHandshake(m_socket, datagram)) {
        // Peer verification ends the handshake in a state of its own; any other
        // error leaves the attempt to its time limit, a stray datagram to itself.
        if (m_dtls->handshakeState() == QDtls::PeerVerificationFailed)
            failVerification();
        return;
    }
    if (m_dtls->handshakeState() == QDtls::HandshakeComplete) {
        m_handshakeTimer->stop();
        setState(State::Up);
        flushQueue();
    }
}

void DtlsLink::failVerification()
{
    LinkFailure failure;
    failure.expectedName = m_settings.serverName;
    const QList<QSslError> errors = m_dtls->peerVerificationErrors();
    // The authority first: a certificate nobody vouches for says nothing true of
    // its name or dates.
    int best = -1;
    for (int i = 0; i < errors.size(); ++i) {
        const LinkFailure::Kind kind = kindOf(errors.at(i).error());
        if (best < 0 || int(kind) < int(kindOf(errors.at(best).error())))
            best = i;
    }
    const QSslCertificate certificate = errors.isEmpty() || errors.at(best).certificate().isNull()
                                            ? m_dtls->dtlsConfiguration().peerCertificate()
                                            : errors.at(best).certificate();
    if (best >= 0) {
        failure.kind = kindOf(errors.at(best).error());
        failure.detail = errors.at(best).errorString();
    } else {
        failure.detail = m_dtls->dtlsErrorString();
    }
    failure.certificate = certificate.subjectInfo(QSslCertificate::CommonName).join(", ");
    failure.validity = failure.kind == LinkFailure::Kind::NotYetValid ? certificate.effectiveDate()
                                                                      : certificate.expiryDate();
    m_dtls->abortHandshake(m_socket);
    m_handshakeTimer->stop();
    // Nothing that waited goes anywhere.
    m_queue.clear();
    setState(State::Failed);
    emit failed(failure);
}

void DtlsLink::flushQueue()
{
    while (!m_queue.empty() && m_state == State::Up) {
        const QByteArray datagram = m_queue.front();
        m_queue.pop_front();
        sendEncrypted(datagram);
    }
}

void DtlsLink::sendEncrypted(const QByteArray &datagram)
{
    if (m_unanswered++ == 0)
        m_unansweredFor.start();
    if (m_dtls->writeDatagramEncrypted(m_socket, datagram) >= 0 ||
        m_dtls->dtlsError() == QDtlsError::NoError)
        return;
    // The association cannot carry it (the kernel refused the send: nobody at the
    // terminator's port): it waits, first in line, for a new one.
    m_queue.push_front(datagram);
    while (int(m_queue.size()) > MaxQueued)
        m_queue.pop_front();
    startHandshake();
}

void DtlsLink::onReadyRead()
{
    // What a handler does may replace the socket; the rest of the old one's
    // datagrams belong to no association of ours.
    QUdpSocket *const socket = m_socket;
    const Datagrams::WakeUp found =
        Datagrams::serve(*socket, [&](const QByteArray &datagram, const QHostAddress &, quint16) {
            if (socket == m_socket)
                handleRecord(datagram);
        });
    // Nobody is at the terminator's port any more.
    if (found == Datagrams::WakeUp::Unreachable && socket == m_socket && m_state == State::Up)
        drop();
}

void DtlsLink::handleRecord(const QByteArray &datagram)
{
    if (!m_dtls)
        return;
    if (m_state == State::Handshaking) {
        continueHandshake(datagram);
        return;
    }
    if (m_state != State::Up)
        return;
    const QByteArray plain = m_dtls->decryptDatagram(m_socket, datagram);
    if (m_dtls->dtlsError() == QDtlsError::RemoteClosedConnectionError) {
        drop();
        return;
    }
    // A record that is not the protocol's (a repeated handshake message) gives
    // nothing; it is not an answer either.
    if (plain.isEmpty())
        return;
    m_unanswered = 0;
    emit received(plain);
}

} // namespace Brellow
