/*
 * Turns the session protocol into compact JSON datagrams on a DatagramLink and back: each request
 * is a map with a "cmd", stamped with the held session id when there is one. handleDatagram parses
 * what comes in and either updates m_sessionId, m_logoutSent and m_lastEnd itself or, with keeping
 * on, only reports the answer so the SessionKeeper decides. logoutSession briefly swaps the held
 * id so that sendMessage stamps another session's id.
 */
#include <net/receiver.h>

#include <net/messages.h>
#include <net/plainlink.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtDebug>

#include <utility>

namespace Brellow {

Receiver::Receiver(QObject *parent, const QString &host, int port, int connectTimeoutMs)
    : QObject(parent)
{
    attach(new PlainLink(host, static_cast<quint16>(port), connectTimeoutMs));
}

Receiver::Receiver(QObject *parent, DatagramLink *link) : QObject(parent)
{
    attach(link);
}

void Receiver::attach(DatagramLink *link)
{
    m_link = link;
    // Reparenting makes the receiver own the link, so it is deleted with the receiver whichever
    // constructor made it.
    m_link->setParent(this);
    connect(m_link, &DatagramLink::received, this, &Receiver::handleDatagram);
    connect(m_link, &DatagramLink::failed, this, &Receiver::linkFailed);
}

bool Receiver::isConnected() const
{
    return m_link->isConnected();
}

bool Receiver::isLoggedIn() const
{
    return !m_sessionId.isEmpty();
}

QVariantList Receiver::mediaLinks() const
{
    return m_mediaLinks;
}

QString Receiver::hashPassword(const QString &password)
{
    return Messages::passwordDigest(password);
}

void Receiver::loginWithDigest(const QString &username, const QString &digest)
{
    // With keeping on, a held session is not logged out first, and its id still goes out with the
    // login through sendMessage.
    if (isLoggedIn() && !m_keeping)
        logout();
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::Login));
    map.insert(Messages::Username, username);
    map.insert(Messages::Password, digest);
    sendMessage(map);
}

void Receiver::logout()
{
    if (!isLoggedIn())
        return;
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::Logout));
    // Set before sending so that the answer, handled in handleDatagram, records the end as Asked.
    m_logoutSent = true;
    sendMessage(map);
    if (m_keeping) {
        // Ours alone to end: its answer, whenever it comes, ends nothing more.
        m_sessionId.clear();
        m_logoutSent = false;
        m_lastEnd = SessionEnd::Asked;
    }
}

void Receiver::takeSession(const QString &sessionId, const QVariantList &mediaLinks)
{
    m_sessionId = sessionId;
    m_mediaLinks = mediaLinks;
    m_logoutSent = false;
    emit loggedIn();
}

void Receiver::logoutSession(const QString &sessionId)
{
    // For the held session this is a plain logout, which with keeping on also forgets it at once.
    if (sessionId == m_sessionId)
        return logout();
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::Logout));
    // Said for that session alone: the held one, if any, stays as it is.
    const QString held = std::exchange(m_sessionId, sessionId);
    sendMessage(map);
    m_sessionId = held;
}

void Receiver::dropSession()
{
    m_sessionId.clear();
    m_logoutSent = false;
    m_lastEnd = SessionEnd::ByServer;
}

void Receiver::ping()
{
    if (!isLoggedIn())
        return;
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::Ping));
    sendMessage(map);
}

void Receiver::noTransfer(const QString &text)
{
    if (!isLoggedIn())
        return;
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::NoTransfer));
    map.insert(Messages::Text, text);
    sendMessage(map);
}

void Receiver::test()
{
    QVariantMap map;
    map.insert(Messages::Cmd, QString(Messages::Test));
    map.insert(Messages::Data, QDateTime::currentDateTime().toString(Qt::TextDate));
    sendMessage(map);
}

// Taken by value: the session id is added to this copy only.
void Receiver::sendMessage(QVariantMap map)
{
    if (!m_sessionId.isEmpty())
        map.insert(Messages::SessionId, m_sessionId);
    // QJsonObject keeps its keys sorted, so members go out in ascending order.
    m_link->send(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

void Receiver::handleDatagram(const QByteArray &datagram)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &error);
    // Valid JSON that is not an object gives an empty map, so cmd is empty and no branch below
    // matches.
    const QVariantMap message = error.error == QJsonParseError::NoError && document.isObject()
                                    ? document.object().toVariantMap()
                                    : QVariantMap();
    const QString cmd = message.value(Messages::Cmd).toString();
    // A "test_ack" says the server is there, not that it still keeps our session:
    // it has a signal of its own.
    if (cmd != Messages::TestAck)
        emit datagramReceived();
    // An unparsable datagram has already counted as heard above; it goes no further.
    if (error.error != QJsonParseError::NoError)
        return;

    // With keeping on, the id and media links are only reported; nothing here changes the held
    // session.
    if (cmd == Messages::LoginAck && m_keeping) {
        emit loginAnswered(message.value(Messages::SessionId).toString(),
                           Messages::toList(message.value(Messages::MediaLinks)));
    } else if (cmd == Messages::LoginAck) {
        m_sessionId = message.value(Messages::SessionId).toString();
        m_mediaLinks = Messages::toList(message.value(Messages::MediaLinks));
        m_logoutSent = false;
        // An empty id in the ack is a refusal, and m_sessionId is left empty.
        if (!m_sessionId.isEmpty())
            emit loggedIn();
        else
            emit loginRefused();
    } else if ((cmd == Messages::LogoutAck || cmd == Messages::ShutdownAck) && m_keeping) {
        emit endReceived();
    } else if (cmd == Messages::LogoutAck || cmd == Messages::ShutdownAck) {
        // A "shutdown_ack" also answers a logout of a session the server no longer
        // knows: only an end we did not ask for is the server's own.
        const bool held = !m_sessionId.isEmpty();
        // With a logout sent, any end is Asked; without one, a held session ends ByServer and no
        // held session gives Unheld.
        if (m_logoutSent)
            m_lastEnd = SessionEnd::Asked;
        else
            m_lastEnd = held ? SessionEnd::ByServer : SessionEnd::Unheld;
        m_logoutSent = false;
        m_sessionId.clear();
        emit loggedOut();
    } else if (cmd == Messages::PingAck) {
        emit ackPing();
    } else if (cmd == Messages::TestAck) {
        // Through Qt's message system into the log: quoted, one blank after, and
        // nospace() so QDebug keeps that blank.
        const QString text =
            QStringLiteral("\"%1\" ").arg(message.value(Messages::Data).toString());
        qDebug().noquote().nospace() << text;
        emit testAnswered();
    } else if (cmd == Messages::UpdateStat) {
        emit updateStat(message.value(Messages::Data).toMap());
    } else if (cmd == Messages::UpdateLive) {
        emit updateLive(message.value(Messages::Data).toMap());
    } else if (cmd == Messages::NoTransferAck) {
        emit ackNoTransfer();
    }
}

} // namespace Brellow
