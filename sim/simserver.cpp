/*
 * Receives UDP datagrams, either plain or already decrypted by DtlsServer, parses each as a JSON
 * request and dispatches on its cmd. A login checks the account, the capacity and the configured
 * peer behaviour before it opens a session. A test request is echoed back. Logout, ping and
 * notransfer need a session whose id belongs to the sending peer, and otherwise get
 * "shutdown_ack". Sessions are kept both in a hash by id and in a list in login order, and every
 * path that ends one goes through endSession, which clears both and defers the deletion. All
 * output goes through send, which tries the injected sender, then DTLS, then the raw socket.
 */
#include <sim/simserver.h>

#include <sim/callplayer.h>
#include <sim/dtlsserver.h>
#include <sim/loginrate.h>
#include <sim/scriptplayer.h>
#include <sim/simlog.h>
#include <sim/simsession.h>

#include <net/datagrams.h>
#include <net/messages.h>

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

namespace Brellow {

namespace {
QString str(const char *text)
{
    return QString::fromLatin1(text);
}

QJsonObject reply(QLatin1StringView cmd)
{
    // Only the cmd member is set; callers insert any others, such as session_id or data,
    // afterwards.
    return QJsonObject{{Messages::Cmd, cmd}};
}

// Members the client sends as strings; anything else there makes the request malformed.
bool isStringOrAbsent(const QJsonValue &value)
{
    // A null, number, bool, array or object all fail, so {"session_id":null} counts as malformed
    // rather than absent.
    return value.isUndefined() || value.isString();
}
} // namespace

SimServer::SimServer(const SimConfig &config, SimLog *log, QObject *parent)
    : QObject(parent), m_config(config), m_log(log), m_socket(new QUdpSocket(this))
{
    // With DTLS, DtlsServer does the socket's reading and hands each decrypted datagram to the
    // callback, so readyRead is connected only in the plain case.
    if (m_config.useDtls) {
        m_dtls = new DtlsServer(
            m_socket, m_config.dtls, m_log,
            [this](const QByteArray &datagram, const QHostAddress &from, quint16 port) {
                handleDatagram(datagram, from, port);
            },
            this);
    } else {
        connect(m_socket, &QUdpSocket::readyRead, this, &SimServer::onReadyRead);
    }
    if (m_config.logLoginRate)
        m_loginRate = new LoginRate(m_log, this);
    // The clock runs from construction, not from listen(), so takeLoginsAfterMs counts from when
    // the object was built.
    m_clock.start();
}

SimServer::~SimServer()
{
    // Only stops the sessions; unlike shutdown() it neither removes nor logs them, and it sends no
    // "shutdown_ack".
    for (SimSession *session : std::as_const(m_sessionOrder))
        session->stop();
}

bool SimServer::listen(const QHostAddress &address, quint16 port)
{
    // Without address sharing a second server on the same port fails instead of stealing
    // half of the datagrams.
    if (!m_socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        // Kept for errorString(), since the caller only gets false.
        m_errorString = m_socket->errorString();
        return false;
    }
    return true;
}

QHostAddress SimServer::address() const
{
    return m_socket->localAddress();
}

quint16 SimServer::port() const
{
    return m_socket->localPort();
}

void SimServer::onReadyRead()
{
    // Plain datagrams take the same handleDatagram path as DTLS-decrypted ones and direct calls.
    Datagrams::serve(*m_socket, [this](const QByteArray &datagram, const QHostAddress &from,
                                       quint16 port) { handleDatagram(datagram, from, port); });
}

void SimServer::handleDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(datagram, &parseError);
    // Logged before any check, so malformed datagrams appear in the log too; forLog hides any
    // password first.
    m_log->datagramIn(from, port, forLog(datagram, doc));
    if (parseError.error != QJsonParseError::NoError)
        return dropMalformed(from, port, str("invalid JSON: ") + parseError.errorString());
    if (!doc.isObject())
        return dropMalformed(from, port, str("not a JSON object"));
    const QJsonObject request = doc.object();

    // A missing cmd and a non-string cmd get separate reasons in the log; both count as malformed.
    const QJsonValue cmdValue = request.value(Messages::Cmd);
    if (cmdValue.isUndefined())
        return dropMalformed(from, port, str("no cmd"));
    if (!cmdValue.isString())
        return dropMalformed(from, port, str("cmd is not a string"));
    const QString cmd = cmdValue.toString();
    const QJsonValue sessionId = request.value(Messages::SessionId);
    // session_id is checked for every cmd, login included, even though login itself ignores it.
    if (!isStringOrAbsent(sessionId))
        return dropMalformed(from, port, str("session_id is not a string"));

    if (cmd == Messages::Login) {
        // Every login datagram counts, whatever becomes of it: the rate is the load.
        if (m_loginRate)
            m_loginRate->count();
        const SimPeerBehaviour &peer = m_config.peer;
        // With takeLoginsAfterMs 5000, a login at 3000 ms elapsed is ignored without an answer,
        // and the same login at 5000 ms is handled.
        if (peer.takeLoginsAfterMs > 0 && m_clock.elapsed() < peer.takeLoginsAfterMs) {
            m_log->ignored(from, port, str("login before the server takes logins"));
            return;
        }
        if (peer.answerLoginsLateMs > 0) {
            // The request is captured by value and all login checks run when the timer fires. The
            // timer's context is this server, so it does not fire after the server is gone.
            QTimer::singleShot(peer.answerLoginsLateMs, this,
                               [this, request, from, port] { handleLogin(request, from, port); });
            return;
        }
        return handleLogin(request, from, port);
    }

    if (cmd == Messages::Test) {
        // {"cmd":"test","data":"x"} gets {"cmd":"test_ack","data":"x"}; without data the ack
        // carries cmd only.
        const QJsonValue data = request.value(Messages::Data);
        if (!isStringOrAbsent(data))
            return dropMalformed(from, port, str("data is not a string"));
        // Needs no session, but one that is given counts as a sign of life.
        if (SimSession *session = sessionFor(sessionId, from, port))
            session->touch();
        QJsonObject ack = reply(Messages::TestAck);
        if (!data.isUndefined())
            ack.insert(Messages::Data, data);
        return send(from, port, ack);
    }

    // An unknown cmd is counted as malformed and gets no answer at all.
    if (cmd != Messages::Logout && cmd != Messages::Ping && cmd != Messages::NoTransfer)
        return dropMalformed(from, port, str("unknown cmd"));
    // text is only type-checked here; its content is not used.
    if (cmd == Messages::NoTransfer && !isStringOrAbsent(request.value(Messages::Text)))
        return dropMalformed(from, port, str("text is not a string"));

    SimSession *session = sessionFor(sessionId, from, port);
    // A missing, unknown or foreign id all lead here, and no session's state is touched.
    if (!session)
        return send(from, port, reply(Messages::ShutdownAck));
    session->touch();
    if (cmd == Messages::Logout) {
        // Ended before the answer goes out, so that no push can follow "logout_ack".
        endSession(session, QStringLiteral("logout"));
        send(from, port, reply(Messages::LogoutAck));
    } else if (cmd == Messages::Ping) {
        send(from, port, reply(Messages::PingAck));
    } else {
        send(from, port, reply(Messages::NoTransferAck));
    }
}

QByteArray SimServer::forLog(const QByteArray &datagram, const QJsonDocument &doc) const
{
    if (!doc.isObject()) {
        // Not JSON, or not an object: nothing a client sends, but it may be a login cut
        // short or mangled on the way. A \u escape could spell the member's name.
        static const QRegularExpression digestLike(QStringLiteral("[0-9a-fA-F]{32}"));
        // The datagram counts as sensitive if its lower-cased bytes contain "password", if it
        // holds any backslash-u escape, or if it has a run of 32 hex digits. Latin-1 maps every
        // byte to a character, so the pattern sees all of the bytes.
        if (datagram.toLower().contains("password") || datagram.contains("\\u") ||
            digestLike.match(QString::fromLatin1(datagram)).hasMatch())
            return QByteArrayLiteral("(%1 bytes, not shown: no JSON object, and may hold a "
                                     "password)")
                .replace("%1", QByteArray::number(datagram.size()));
        // Anything else that is not an object is logged byte for byte.
        return datagram;
    }
    QJsonObject request = doc.object();
    const auto password = request.find(Messages::Password);
    // Objects without a password member are logged exactly as received, not re-encoded.
    if (password == request.end())
        return datagram;
    const QJsonValue username = request.value(Messages::Username);
    // A non-string username or password counts as wrong without consulting the accounts.
    const bool right = username.isString() && password->isString() &&
                       m_config.accounts.check(username.toString(), password->toString());
    *password = right ? PasswordRight : PasswordWrong;
    // Re-encoding drops the original spacing and member order, so the logged text differs from the
    // bytes received.
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

void SimServer::handleLogin(const QJsonObject &request, const QHostAddress &from, quint16 port)
{
    const QJsonValue username = request.value(Messages::Username);
    const QJsonValue password = request.value(Messages::Password);
    // Bad credentials in form are malformed and get no answer, unlike wrong credentials, which do
    // get one.
    if (!username.isString() || !password.isString())
        return dropMalformed(from, port, str("login needs string username and password"));

    // One session per peer. The client logs out before logging in again, but whatever the
    // peer still holds (a lost logout, a restarted client on the same port) ends here, so
    // that it never gets two sessions' pushes.
    if (SimSession *previous = sessionOfPeer(from, port))
        endSession(previous, str("replaced"));

    // The peer's old session has already ended above, so even a refused login ends it. A refusal
    // is a "login_ack" with no session_id.
    if (!m_config.accounts.check(username.toString(), password.toString())) {
        m_log->session(from, port, str("-"), str("refused user %1").arg(username.toString()));
        return answerLogin(from, port, reply(Messages::LoginAck));
    }
    // The peer's own old session is gone by now. With maxSessions 2 and two sessions open, a new
    // peer is refused, but one of those two peers logging in again drops to 1 and is accepted.
    if (m_sessions.size() >= m_config.maxSessions) {
        m_log->session(from, port, str("-"),
                       // In one pass, so that a "%2" in the user name stays as it is.
                       str("refused user %1 (full: %2 sessions)")
                           .arg(username.toString(), QString::number(m_config.maxSessions)));
        return answerLogin(from, port, reply(Messages::LoginAck));
    }
    // This runs after the capacity check, so a full server refuses a user even if the user's own
    // session would have been evicted.
    if (m_config.peer.oneSessionPerUser) {
        // The list is copied because evict, through endSession, removes entries from
        // m_sessionOrder during the loop.
        const QList<SimSession *> sessions = m_sessionOrder;
        for (SimSession *other : sessions) {
            if (other->user() == username.toString())
                evict(other, str("taken"));
        }
    }

    // The answer carries the new id and the configured media links.
    SimSession *session = openSession(username.toString(), from, port);
    QJsonObject ack = reply(Messages::LoginAck);
    ack.insert(Messages::SessionId, session->id());
    ack.insert(Messages::MediaLinks, m_config.mediaLinks);
    answerLogin(from, port, ack);
    // After the answer, so that the client knows its session before the first push.
    session->start();
}

SimSession *SimServer::openSession(const QString &user, const QHostAddress &peer, quint16 port)
{
    // Each session gets a feed of its own, either a script player or a call player.
    Feed *feed = nullptr;
    if (m_config.useScript)
        feed = new ScriptPlayer(m_config.script);
    else
        feed = new CallPlayer(m_config.timings);
    auto *session =
        new SimSession(newSessionId(), user, peer, port, feed, m_config.idleTimeoutMs, this);
    // Pushes go to the address and port the session holds, through send like every answer.
    connect(session, &SimSession::message, this, [this, session](const QJsonObject &msg) {
        send(session->address(), session->port(), msg);
    });
    // Address and port are read before endSession so the "shutdown_ack" can still be addressed
    // after the session is closed.
    connect(session, &SimSession::idle, this, [this, session] {
        const QHostAddress address = session->address();
        const quint16 peerPort = session->port();
        endSession(session, str("idle"));
        // Tell the client in case it is still there (a suspended laptop, say).
        send(address, peerPort, reply(Messages::ShutdownAck));
    });
    // Both containers are filled here and emptied only by endSession, so they always hold the same
    // sessions.
    m_sessions.insert(session->id(), session);
    m_sessionOrder.append(session);
    m_log->session(peer, port, session->id(), str("opened user %1").arg(user));
    if (m_config.peer.endSessionsAfterMs > 0) {
        const QString id = session->id();
        // The timer's context is the session, so the timer dies once the session is deleted. The
        // id lookup covers the gap between endSession and the deferred deletion.
        QTimer::singleShot(m_config.peer.endSessionsAfterMs, session, [this, id] {
            // Gone already when it was logged out or replaced meanwhile.
            if (SimSession *open = m_sessions.value(id))
                evict(open, str("evicted"));
        });
    }
    return session;
}

void SimServer::answerLogin(const QHostAddress &to, quint16 port, const QJsonObject &ack)
{
    send(to, port, ack);
    // Both sends carry the identical ack, with the same session id.
    if (m_config.peer.answerLoginsTwice)
        send(to, port, ack);
}

void SimServer::evict(SimSession *session, const QString &reason)
{
    const QHostAddress address = session->address();
    const quint16 port = session->port();
    // Ended first and told afterwards, so no push can follow the unasked "logout_ack".
    endSession(session, reason);
    send(address, port, reply(Messages::LogoutAck));
}

void SimServer::endSession(SimSession *session, const QString &reason)
{
    // Stopped before it is unregistered; its address, port and id stay readable for the log line
    // because deletion is deferred.
    session->stop();
    m_sessions.remove(session->id());
    m_sessionOrder.removeOne(session);
    m_log->session(session->address(), session->port(), session->id(), str("closed ") + reason);
    // This may run inside one of the session's own signals.
    session->deleteLater();
}

void SimServer::shutdown()
{
    if (m_loginRate)
        m_loginRate->flush();
    // The list is copied because endSession removes from m_sessionOrder; peers are told in login
    // order.
    const QList<SimSession *> sessions = m_sessionOrder;
    for (SimSession *session : sessions) {
        const QHostAddress address = session->address();
        const quint16 port = session->port();
        endSession(session, str("shutdown"));
        send(address, port, reply(Messages::ShutdownAck));
    }
    // The associations close only after every "shutdown_ack" has gone out, so those still travel
    // encrypted.
    if (m_dtls)
        m_dtls->closeAll();
}

SimSession *SimServer::sessionFor(const QJsonValue &id, const QHostAddress &from,
                                  quint16 port) const
{
    // An absent or non-string id finds no session.
    if (!id.isString())
        return nullptr;
    SimSession *session = m_sessions.value(id.toString());
    // An id is only good from the peer that logged in with it.
    return session && session->isFrom(from, port) ? session : nullptr;
}

SimSession *SimServer::sessionOfPeer(const QHostAddress &from, quint16 port) const
{
    // A linear scan that returns the first match; handleLogin ends a peer's old session before
    // opening a new one, so each peer has at most one.
    for (SimSession *session : m_sessionOrder) {
        if (session->isFrom(from, port))
            return session;
    }
    return nullptr;
}

void SimServer::dropMalformed(const QHostAddress &from, quint16 port, const QString &reason)
{
    // The log shows the running total; for example, the third malformed datagram logs "no cmd
    // (malformed: 3)".
    ++m_malformedCount;
    m_log->ignored(from, port, str("%1 (malformed: %2)").arg(reason).arg(m_malformedCount));
}

void SimServer::send(const QHostAddress &to, quint16 port, const QJsonObject &msg)
{
    const QByteArray json = QJsonDocument(msg).toJson(QJsonDocument::Compact);
    // Exactly one route is used, in priority order: injected sender, then DTLS, then the raw
    // socket.
    if (m_sender) {
        if (!m_sender(to, port, json)) {
            m_log->failed(to, port, str("send failed"));
            return;
        }
    } else if (m_dtls) {
        if (!m_dtls->send(to, port, json)) {
            m_log->failed(to, port, str("send failed: ") + m_dtls->errorString());
            return;
        }
    } else if (m_socket->writeDatagram(json, to, port) < 0) {
        m_log->failed(to, port, str("send failed: ") + m_socket->errorString());
        return;
    }
    // Only successful sends are logged as outgoing; a failed one is logged once as failed.
    m_log->datagramOut(to, port, json);
}

QString SimServer::newSessionId()
{
    // 128 bits from the operating system's generator: not guessable from other ids.
    quint32 words[4];
    // Four 32-bit words give 16 bytes, which become 32 lower-case hex characters.
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace Brellow
