// Tests of brellow-sim's DTLS mode: the real binary with a certificate made for the test,
// and a DTLS client of the test's own (Qt's QDtls on a connected UDP socket, as a client
// does) on 127.0.0.1. Every datagram the client gets is kept as it came off the wire, so
// that a test can check that nothing arrived in clear.

#include <net/messages.h>
#include <sim/accounts.h>
#include <tests/support/simprocess.h>
#include <tests/support/testcertificates.h>

#include <QDtls>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

using namespace Brellow;
using TestSupport::TestCertificates;

namespace {

const QString serverName = QStringLiteral("sim.test");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A DTLS client on a connected socket that trusts one authority and wants serverName.
class DtlsClient
{
public:
    DtlsClient(quint16 port, const QString &authorityFile, quint16 localPort = 0)
        : m_dtls(QSslSocket::SslClientMode)
    {
        m_socket.bind(QHostAddress::LocalHost, localPort);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(1000);
        QSslConfiguration configuration = QSslConfiguration::defaultDtlsConfiguration();
        configuration.setProtocol(QSsl::DtlsV1_2OrLater);
        configuration.setCaCertificates(QSslCertificate::fromPath(authorityFile));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_dtls.setDtlsConfiguration(configuration);
        m_dtls.setPeer(QHostAddress::LocalHost, port, serverName);
        QObject::connect(&m_dtls, &QDtls::handshakeTimeout, &m_socket,
                         [this] { m_dtls.handleTimeout(&m_socket); });
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { read(); });
    }

    // Runs the handshake to its end; false if it failed (see dtls()).
    bool handshake()
    {
        if (!m_dtls.doHandshake(&m_socket))
            return false;
        if (!QTest::qWaitFor(
                [this] {
                    return m_dtls.handshakeState() != QDtls::HandshakeInProgress || m_failed;
                },
                10000))
            return false;
        return m_dtls.handshakeState() == QDtls::HandshakeComplete;
    }

    QDtls &dtls() { return m_dtls; }
    // Reads what has arrived by now, without waiting for the event loop.
    void readNow() { read(); }
    QString peer() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }
    const QList<QByteArray> &wire() const { return m_wire; }
    bool remoteClosed() const { return m_remoteClosed; }

    bool send(const QJsonObject &msg)
    {
        return m_dtls.writeDatagramEncrypted(&m_socket, compact(msg)) >= 0;
    }
    void sendPlain(const QByteArray &datagram) { m_socket.write(datagram); }

    // Waits for the first message with this cmd and removes it; empty on timeout.
    QJsonObject take(QLatin1StringView cmd, int timeoutMs = 5000)
    {
        const auto find = [&] {
            for (int i = 0; i < m_inbox.size(); ++i) {
                if (m_inbox.at(i).value(Messages::Cmd).toString() == cmd)
                    return i;
            }
            return -1;
        };
        if (!QTest::qWaitFor([&] { return find() >= 0; }, timeoutMs))
            return {};
        return m_inbox.takeAt(find());
    }

private:
    void read()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            if (!datagram.isValid())
                break;
            m_wire.append(datagram.data());
            if (m_dtls.handshakeState() == QDtls::HandshakeInProgress) {
                if (!m_dtls.doHandshake(&m_socket, datagram.data()))
                    m_failed = true;
                continue;
            }
            const QByteArray plain = m_dtls.decryptDatagram(&m_socket, datagram.data());
            if (m_dtls.dtlsError() == QDtlsError::RemoteClosedConnectionError)
                m_remoteClosed = true;
            else if (!plain.isEmpty())
                m_inbox.append(QJsonDocument::fromJson(plain).object());
        }
    }

    QUdpSocket m_socket;
    QDtls m_dtls;
    QList<QByteArray> m_wire;
    QList<QJsonObject> m_inbox;
    bool m_failed = false;
    bool m_remoteClosed = false;
};

} // namespace

class TestDtlsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionThroughDtls();
    void certificateChecks_data();
    void certificateChecks();
    void clearTextGetsNoAnswer_data();
    void clearTextGetsNoAnswer();
    void newHandshakeFromTheSamePort();

private:
    bool startSim(UiTest::SimProcess &sim, const QString &certificate);

    QTemporaryDir m_dir;
    TestCertificates m_certificates{m_dir.path()};
};

void TestDtlsServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_certificates.makeAuthority(QStringLiteral("ca")),
             qPrintable(m_certificates.errorString()));
    QVERIFY2(m_certificates.makeAuthority(QStringLiteral("other-ca")),
             qPrintable(m_certificates.errorString()));
    const struct
    {
        const char *name;
        const char *authority;
        QString dnsName;
        TestCertificates::Validity validity;
    } servers[] = {
        {"server", "ca", serverName, TestCertificates::Validity::Valid},
        {"foreign", "other-ca", serverName, TestCertificates::Validity::Valid},
        {"wrong-name", "ca", QStringLiteral("other.test"), TestCertificates::Validity::Valid},
        {"expired", "ca", serverName, TestCertificates::Validity::Expired},
    };
    for (const auto &server : servers) {
        QVERIFY2(m_certificates.makeServer(QLatin1String(server.name),
                                           QLatin1String(server.authority), server.dnsName,
                                           server.validity),
                 qPrintable(m_certificates.errorString()));
    }
}

bool TestDtlsServer::startSim(UiTest::SimProcess &sim, const QString &certificate)
{
    return sim.start(0,
                     {QStringLiteral("--dtls-certificate"), m_certificates.certificate(certificate),
                      QStringLiteral("--dtls-key"), m_certificates.key(certificate),
                      QStringLiteral("--stat-interval"), QStringLiteral("600000"),
                      QStringLiteral("--first-call"), QStringLiteral("600000")});
}

// Log in, ping and be told of the shutdown, all encrypted: on the wire nothing of the
// protocol, in the log the requests as they were meant, without the password's digest.
void TestDtlsServer::sessionThroughDtls()
{
    UiTest::SimProcess sim(QStringLiteral(BRELLOW_SIM_PATH));
    QVERIFY(startSim(sim, QStringLiteral("server")));
    QVERIFY2(
        sim.waitForLine(QRegularExpression(QStringLiteral(" certificate .* names sim\\.test "))),
        qPrintable(sim.lines().join('\n')));

    DtlsClient client(sim.port(), m_certificates.certificate(QStringLiteral("ca")));
    QVERIFY2(client.handshake(), qPrintable(client.dtls().dtlsErrorString()));
    QVERIFY(sim.waitForLine(
        QRegularExpression(QRegularExpression::escape(QStringLiteral(" dtls ") + client.peer()) +
                           QStringLiteral(" handshake done \\(TLSv1\\.2"))));

    const QString digest = Accounts::digest(Accounts::demoPassword());
    QVERIFY(client.send({{Messages::Cmd, Messages::Login},
                         {Messages::Username, Accounts::demoUser()},
                         {Messages::Password, digest}}));
    const QJsonObject ack = client.take(Messages::LoginAck);
    const QString sessionId = ack.value(Messages::SessionId).toString();
    QVERIFY2(!sessionId.isEmpty(), qPrintable(sim.lines().join('\n')));
    QVERIFY(!client.take(Messages::UpdateStat).isEmpty());
    QVERIFY(client.send({{Messages::Cmd, Messages::Ping}, {Messages::SessionId, sessionId}}));
    QVERIFY(!client.take(Messages::PingAck).isEmpty());

    // systemctl stop: the session's end still goes out encrypted, then the association's.
    QCOMPARE(::kill(static_cast<pid_t>(sim.process().processId()), SIGTERM), 0);
    QVERIFY(!client.take(Messages::ShutdownAck).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(client.remoteClosed(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.process().state(), QProcess::NotRunning, 5000);

    QVERIFY(client.wire().size() >= 4);
    for (const QByteArray &datagram : client.wire()) {
        QVERIFY2(!datagram.contains("\"cmd\"") && !datagram.contains(sessionId.toLatin1()),
                 datagram.constData());
    }
    const QStringList log = sim.lines();
    const QString in = QStringLiteral(" in ") + client.peer() + QLatin1Char(' ');
    const QStringList logins = log.filter(in + QStringLiteral("{\"cmd\":\"login\""));
    QCOMPARE(logins.size(), 1);
    QVERIFY2(logins.first().endsWith(QStringLiteral(
                 R"x({"cmd":"login","password":"(right, not shown)","username":"demo"})x")),
             qPrintable(logins.first()));
    QCOMPARE(log.filter(in + QStringLiteral("{\"cmd\":\"ping\"")).size(), 1);
    QCOMPARE(log.filter(digest).size(), 0);
    QCOMPARE(
        log.filter(QRegularExpression(QStringLiteral(" dtls .* ended: server shutdown$"))).size(),
        1);
}

void TestDtlsServer::certificateChecks_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QSslError::SslError>("error"); // NoError: the handshake succeeds
    QTest::newRow("from the trusted authority") << QStringLiteral("server") << QSslError::NoError;
    QTest::newRow("from another authority")
        << QStringLiteral("foreign") << QSslError::UnableToGetLocalIssuerCertificate;
    QTest::newRow("for another name")
        << QStringLiteral("wrong-name") << QSslError::HostNameMismatch;
    QTest::newRow("expired") << QStringLiteral("expired") << QSslError::CertificateExpired;
}

// The server serves whatever certificate it is given (a training room may want to show an
// expired one); the client's check is what fails, with the reason the test's files were
// made for.
void TestDtlsServer::certificateChecks()
{
    QFETCH(QString, certificate);
    QFETCH(QSslError::SslError, error);

    UiTest::SimProcess sim(QStringLiteral(BRELLOW_SIM_PATH));
    QVERIFY(startSim(sim, certificate));
    DtlsClient client(sim.port(), m_certificates.certificate(QStringLiteral("ca")));
    const bool done = client.handshake();
    if (error == QSslError::NoError) {
        QVERIFY2(done, qPrintable(client.dtls().dtlsErrorString()));
        return;
    }
    QVERIFY(!done);
    QCOMPARE(client.dtls().handshakeState(), QDtls::PeerVerificationFailed);
    QList<QSslError::SslError> errors;
    for (const QSslError &e : client.dtls().peerVerificationErrors())
        errors << e.error();
    QVERIFY2(errors.contains(error), qPrintable(client.dtls().dtlsErrorString()));
    // A client that gives up sends nothing in clear: the server heard no request.
    QCOMPARE(sim.lines().filter(QStringLiteral(" in ")).size(), 0);
}

void TestDtlsServer::clearTextGetsNoAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray login =
        compact({{Messages::Cmd, Messages::Login},
                 {Messages::Username, Accounts::demoUser()},
                 {Messages::Password, Accounts::digest(Accounts::demoPassword())}});
    QTest::newRow("login") << login;
    QTest::newRow("test") << QByteArray(R"({"cmd":"test","data":"x"})");
    QTest::newRow("empty") << QByteArray();
    // A record header of a handshake in epoch 0 whose message is not a ClientHello.
    QTest::newRow("record-like") << QByteArray(
        "\x16\xfe\xfd\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02", 14);
}

// A DTLS server answers nothing outside an association, and writes none of it to its log.
void TestDtlsServer::clearTextGetsNoAnswer()
{
    QFETCH(QByteArray, datagram);

    UiTest::SimProcess sim(QStringLiteral(BRELLOW_SIM_PATH));
    QVERIFY(startSim(sim, QStringLiteral("server")));
    DtlsClient plain(sim.port(), m_certificates.certificate(QStringLiteral("ca")));
    plain.sendPlain(datagram);
    const QRegularExpression ignored(
        QRegularExpression::escape(QStringLiteral(" dtls ") + plain.peer()) +
        QStringLiteral(" ignored %1 bytes").arg(datagram.size()));
    QVERIFY2(sim.waitForLine(ignored), qPrintable(sim.lines().join('\n')));

    // Then an encrypted test request from another client is answered: anything the server
    // sent the plain one went out before this answer, over loopback, and is there to read.
    DtlsClient client(sim.port(), m_certificates.certificate(QStringLiteral("ca")));
    QVERIFY(client.handshake());
    QVERIFY(client.send({{Messages::Cmd, Messages::Test}}));
    QVERIFY(!client.take(Messages::TestAck).isEmpty());
    plain.readNow();
    QCOMPARE(plain.wire().size(), 0);
    const QStringList log = sim.lines();
    QCOMPARE(log.filter(QStringLiteral(" in ") + plain.peer()).size(), 0);
    if (!datagram.isEmpty())
        QCOMPARE(log.filter(QString::fromLatin1(datagram)).size(), 0);
}

// A client that lost its association (restarted on the same port) shakes hands again and
// is served; the old association does not stand in its way.
void TestDtlsServer::newHandshakeFromTheSamePort()
{
    UiTest::SimProcess sim(QStringLiteral(BRELLOW_SIM_PATH));
    QVERIFY(startSim(sim, QStringLiteral("server")));
    quint16 localPort = 0;
    {
        DtlsClient first(sim.port(), m_certificates.certificate(QStringLiteral("ca")));
        QVERIFY(first.handshake());
        QVERIFY(first.send({{Messages::Cmd, Messages::Test}}));
        QVERIFY(!first.take(Messages::TestAck).isEmpty());
        localPort = first.peer().section(QLatin1Char(':'), 1).toUShort();
    }
    DtlsClient second(sim.port(), m_certificates.certificate(QStringLiteral("ca")), localPort);
    QCOMPARE(second.peer(), QStringLiteral("127.0.0.1:%1").arg(localPort));
    QVERIFY2(second.handshake(), qPrintable(second.dtls().dtlsErrorString()));
    QVERIFY(second.send({{Messages::Cmd, Messages::Test}}));
    QVERIFY(!second.take(Messages::TestAck).isEmpty());
    QCOMPARE(sim.lines().filter(QStringLiteral("ended: the client starts a new handshake")).size(),
             1);
}

QTEST_GUILESS_MAIN(TestDtlsServer)
#include "tst_dtlsserver.moc"
