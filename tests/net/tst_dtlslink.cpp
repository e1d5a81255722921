/*
 * Checks DtlsLink against a real DTLS peer that forwards to a local UDP echo. Certificates are
 * made once in initTestCase, and each test gets a fresh Echo and DtlsTerminator from init. A test
 * starts the terminator with a certificate bundle aimed at the echo's port, then builds a link
 * with makeLink. Two records are compared: Echo::got holds what reached the server side in plain
 * form, and m_received holds what came back out of the link. Together they check both directions
 * and the order of datagrams.
 */
#include <net/dtlslink.h>
#include <net/messages.h>
#include <tests/support/dtlsterminator.h>
#include <tests/support/testcertificates.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Brellow;
using namespace TestSupport;

namespace {

// The name the good certificates carry and the name the link expects by default. The failure rows
// change exactly one of these, or the signing authority.
const QString ServerName = QStringLiteral("stats.test");

// A UDP server behind the terminator that answers each datagram with itself, and
// keeps what it got: the protocol's datagrams as the statistics server sees them.
class Echo
{
public:
    Echo()
    {
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        // Empties the whole backlog on each wake-up, so several datagrams arriving together are
        // all echoed.
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                // The buffer is sized to the next datagram, then cut back to the byte count that
                // readDatagram reports.
                QByteArray data(socket.pendingDatagramSize(), Qt::Uninitialized);
                QHostAddress from;
                quint16 port = 0;
                data.truncate(socket.readDatagram(data.data(), data.size(), &from, &port));
                got << data;
                // Answers the sender, which is the terminator's forwarding socket. The reply
                // therefore travels back through the DTLS association to the link.
                socket.writeDatagram(data, from, port);
            }
        });
    }

    QUdpSocket socket;
    QList<QByteArray> got;
};

} // namespace

// The DTLS link against a real DTLS peer: socat on 127.0.0.1 in front of an echo.
class TestDtlsLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void datagramsGoThroughByteForByte_data();
    void datagramsGoThroughByteForByte();
    void datagramsWaitForTheHandshake_data();
    void datagramsWaitForTheHandshake();
    void certificateThatDoesNotPassSendsNothing_data();
    void certificateThatDoesNotPassSendsNothing();
    void restartedTerminatorGetsANewAssociation();
    void absentTerminatorIsTriedAgainAtTheNextSend();
    void terminatorGoneIsToldByTheKernel();

private:
    // Defaults to trusting "ca" and expecting ServerName, which matches the "server" bundle. A
    // link built this way against that bundle should pass verification.
    std::unique_ptr<DtlsLink> makeLink(const DtlsLink::Timings &timings = {},
                                       const QString &authority = QStringLiteral("ca"),
                                       const QString &name = ServerName);

    QTemporaryDir m_dir;
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<Echo> m_echo;
    std::unique_ptr<DtlsTerminator> m_terminator;
    // Every datagram the link emitted through received, in arrival order.
    QList<QByteArray> m_received;
};

void TestDtlsLink::initTestCase()
{
    QVERIFY(DtlsLink::isSupported());
    QVERIFY(m_dir.isValid());
    m_certificates = std::make_unique<TestCertificates>(m_dir.path());
    TestCertificates &c = *m_certificates;
    // Two authorities, so a certificate can be valid in itself yet signed by one the link does not
    // trust.
    QVERIFY2(c.makeAuthority("ca"), qPrintable(c.errorString()));
    QVERIFY2(c.makeAuthority("other-ca"), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("server", "ca", ServerName), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("foreign", "other-ca", ServerName), qPrintable(c.errorString()));
    // Signed by the trusted authority but for a different name. The only defect is the name.
    QVERIFY2(c.makeServer("misnamed", "ca", "elsewhere.test"), qPrintable(c.errorString()));
    QVERIFY2(c.makeServer("expired", "ca", ServerName, TestCertificates::Validity::Expired),
             qPrintable(c.errorString()));
}

void TestDtlsLink::init()
{
    m_echo = std::make_unique<Echo>();
    m_terminator = std::make_unique<DtlsTerminator>();
    // Cleared so the size checks in each test count from zero.
    m_received.clear();
}

void TestDtlsLink::cleanup()
{
    // The terminator is destroyed before the echo it forwards to.
    m_terminator.reset();
    m_echo.reset();
}

std::unique_ptr<DtlsLink> TestDtlsLink::makeLink(const DtlsLink::Timings &timings,
                                                 const QString &authority, const QString &name)
{
    DtlsLink::Settings settings;
    // The link trusts only the certificates loaded from this authority's file.
    settings.caCertificates = QSslCertificate::fromPath(m_certificates->certificate(authority));
    settings.serverName = name;
    auto link = std::make_unique<DtlsLink>(QHostAddress::LocalHost, m_terminator->port(), settings,
                                           timings);
    // Connected before the link is returned, so no datagram can be emitted before it is recorded.
    connect(link.get(), &DatagramLink::received, this,
            [this](const QByteArray &datagram) { m_received << datagram; });
    return link;
}

void TestDtlsLink::datagramsGoThroughByteForByte_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // A real protocol message carrying a password digest, as the login sends it.
    QTest::newRow("a login") << QByteArray(R"({"cmd":"login","password":")") +
                                    Messages::passwordDigest("pw").toLatin1() +
                                    R"(","username":"agent"})";
    QTest::newRow("one byte") << QByteArray("x");
    // All 256 byte values including zero, so any handling of the payload as text would show.
    QTest::newRow("every byte value") << [] {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        return all;
    }();
    // What a link on a usual MTU carries in one record.
    QTest::newRow("1200 bytes") << QByteArray(1200, 'j');
}

void TestDtlsLink::datagramsGoThroughByteForByte()
{
    QFETCH(QByteArray, datagram);
    QVERIFY2(m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    const auto link = makeLink();
    // The socket is connected, yet the state is Idle: no handshake starts until the first send.
    QVERIFY(link->isConnected());
    QCOMPARE(link->state(), DtlsLink::State::Idle);
    // Twice: once through the handshake's queue, once over the association.
    for (int round = 1; round <= 2; ++round) {
        link->send(datagram);
        QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), round, 10000);
        QCOMPARE(m_echo->got.size(), round);
        QCOMPARE(m_echo->got.last(), datagram);
        QCOMPARE(m_received.last(), datagram);
        QCOMPARE(link->state(), DtlsLink::State::Up);
    }
}

void TestDtlsLink::datagramsWaitForTheHandshake_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("as many as the queue holds") << DtlsLink::MaxQueued;
    QTest::newRow("more than it holds") << DtlsLink::MaxQueued + 5;
}

void TestDtlsLink::datagramsWaitForTheHandshake()
{
    QFETCH(int, count);
    QVERIFY2(m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    const auto link = makeLink();
    QList<QByteArray> sent;
    for (int i = 0; i < count; ++i) {
        sent << QByteArray::number(i);
        link->send(sent.last());
        // Send returns while the handshake is still running. Every datagram sent before it
        // finishes joins the queue.
        QCOMPARE(link->state(), DtlsLink::State::Handshaking);
    }
    // The queue holds at most MaxQueued. With MaxQueued + 5 sends it holds MaxQueued, and
    // sent.mid(5) is what should arrive.
    QCOMPARE(link->queuedCount(), qMin(count, DtlsLink::MaxQueued));
    // The newest go, in their order; the oldest beyond the queue's length are lost.
    const QList<QByteArray> expected = sent.mid(qMax(0, count - DtlsLink::MaxQueued));
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), expected.size(), 10000);
    QCOMPARE(m_echo->got, expected);
    // The queue is empty once the handshake completes and the queued datagrams have gone out.
    QCOMPARE(link->queuedCount(), 0);
    // Nothing more comes late.
    QTest::qWait(200);
    QCOMPARE(m_echo->got.size(), expected.size());
}

void TestDtlsLink::certificateThatDoesNotPassSendsNothing_data()
{
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QString>("name");
    QTest::addColumn<LinkFailure::Kind>("kind");
    QTest::newRow("another authority's")
        << "foreign"
        << "ca" << ServerName << LinkFailure::Kind::UnknownAuthority;
    QTest::newRow("trusting only another authority")
        << "server"
        << "other-ca" << ServerName << LinkFailure::Kind::UnknownAuthority;
    QTest::newRow("another name") << "misnamed"
                                  << "ca" << ServerName << LinkFailure::Kind::WrongName;
    QTest::newRow("asked for another name") << "server"
                                            << "ca"
                                            << "other.test" << LinkFailure::Kind::WrongName;
    QTest::newRow("expired") << "expired"
                             << "ca" << ServerName << LinkFailure::Kind::Expired;
}

void TestDtlsLink::certificateThatDoesNotPassSendsNothing()
{
    QFETCH(QString, bundle);
    QFETCH(QString, authority);
    QFETCH(QString, name);
    QFETCH(LinkFailure::Kind, kind);
    QVERIFY2(m_terminator->start(m_certificates->bundle(bundle), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    const auto link = makeLink({}, authority, name);
    QSignalSpy failed(link.get(), &DatagramLink::failed);
    link->send("first");
    link->send("second");
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    // The first emission's first argument, carried as a LinkFailure.
    const auto failure = failed.first().first().value<LinkFailure>();
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.expectedName, name);
    // The field holds the name from the presented certificate. Only the "misnamed" bundle carries
    // "elsewhere.test"; every other bundle carries ServerName.
    QCOMPARE(failure.certificate,
             bundle == "misnamed" ? QStringLiteral("elsewhere.test") : ServerName);
    // An expired certificate reports a validity end that already lies in the past.
    if (kind == LinkFailure::Kind::Expired)
        QVERIFY(failure.validity < QDateTime::currentDateTimeUtc());
    QCOMPARE(link->state(), DtlsLink::State::Failed);
    // On failure the queued "first" and "second" are dropped, not kept for a later try.
    QCOMPARE(link->queuedCount(), 0);
    // Asked again, it tries again and fails again; nothing ever reaches the server.
    link->send("third");
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
    // Leaves time for anything that slipped through to reach the echo.
    QTest::qWait(300);
    QVERIFY(m_echo->got.isEmpty());
    QVERIFY(m_received.isEmpty());
}

void TestDtlsLink::restartedTerminatorGetsANewAssociation()
{
    QVERIFY2(m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    DtlsLink::Timings timings;
    // A short silence threshold keeps the wait below small.
    timings.silenceMs = 500;
    const auto link = makeLink(timings);
    QSignalSpy states(link.get(), &DtlsLink::stateChanged);
    link->send("before");
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 1, 10000);

    const quint16 port = m_terminator->port();
    // Restarted on the same port, so the link keeps addressing it while the new terminator holds
    // none of the old association's state.
    m_terminator->kill();
    QVERIFY2(
        m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort(), port),
        qPrintable(m_terminator->errorString()));
    // From here the spy counts only the transitions that follow the restart.
    states.clear();
    // The new terminator knows nothing of the old association: the next datagram
    // is lost. Once the server has been silent for silenceMs over two datagrams,
    // the link makes a new association and the datagram goes through it.
    link->send("lost");
    QTest::qWait(timings.silenceMs + 100); // the silence the link is to notice
    // "lost" never came back, yet the state is still Up after the wait. The link acts only at the
    // next send.
    QCOMPARE(m_received.size(), 1);
    QCOMPARE(link->state(), DtlsLink::State::Up);
    link->send("after");
    // The switch to a new handshake happens inside send itself, before any event is processed.
    QCOMPARE(link->state(), DtlsLink::State::Handshaking);
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 2, 10000);
    QCOMPARE(m_received.last(), QByteArray("after"));
    QCOMPARE(m_echo->got, QList<QByteArray>({"before", "after"}));
    QCOMPARE(states.size(), 3); // Idle, Handshaking, Up
}

void TestDtlsLink::absentTerminatorIsTriedAgainAtTheNextSend()
{
    QVERIFY2(m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    const quint16 port = m_terminator->port();
    m_terminator->kill();
    DtlsLink::Timings timings;
    // A short handshake limit, so the attempt against the absent terminator is given up well
    // within the test's timeout.
    timings.handshakeMs = 1500;
    const auto link = makeLink(timings);
    link->send("waiting");
    QCOMPARE(link->state(), DtlsLink::State::Handshaking);
    // The handshake is given up; what waited stays for the next one.
    QTRY_COMPARE_WITH_TIMEOUT(link->state(), DtlsLink::State::Idle, 10000);
    // Giving up returns the link to Idle and keeps the queued datagram instead of dropping it.
    QCOMPARE(link->queuedCount(), 1);
    QVERIFY2(
        m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort(), port),
        qPrintable(m_terminator->errorString()));
    link->send("next");
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 2, 10000);
    // The kept datagram goes out ahead of the newer one, over the new association.
    QCOMPARE(m_echo->got, QList<QByteArray>({"waiting", "next"}));
}

void TestDtlsLink::terminatorGoneIsToldByTheKernel()
{
    QVERIFY2(m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort()),
             qPrintable(m_terminator->errorString()));
    const auto link = makeLink(); // the default silence: far beyond this test's waits
    link->send("before");
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 1, 10000);
    const quint16 port = m_terminator->port();
    m_terminator->kill();
    // Nobody at the port: the kernel's "unreachable" ends the association.
    link->send("unheard");
    // The 3 s limit is far shorter than the default silence. The return to Idle can therefore only
    // come from the kernel's report, not from the silence timer.
    QTRY_COMPARE_WITH_TIMEOUT(link->state(), DtlsLink::State::Idle, 3000);
    QVERIFY2(
        m_terminator->start(m_certificates->bundle("server"), m_echo->socket.localPort(), port),
        qPrintable(m_terminator->errorString()));
    link->send("after");
    QTRY_COMPARE_WITH_TIMEOUT(m_received.size(), 2, 10000);
    // "unheard" never reached the echo; only the datagrams before and after the outage did.
    QCOMPARE(m_echo->got, QList<QByteArray>({"before", "after"}));
}

QTEST_GUILESS_MAIN(TestDtlsLink)
#include "tst_dtlslink.moc"
