#include <net/datagrams.h>

#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace Brellow;

// The drain on real sockets on 127.0.0.1: every waiting datagram is handled, in
// order, a slice per wake-up, with the event loop served between slices.
class TestDatagrams : public QObject
{
    Q_OBJECT

private slots:
    void handlesAllInSlices_data();
    void handlesAllInSlices();
    void stopsWhenTheReadFails();
    void wakesAgainAfterASliceOverAtOnce();
    void hearsThePeerAfterAnUnreachable();
};

void TestDatagrams::handlesAllInSlices_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("one slice") << Datagrams::SliceDatagrams;
    QTest::newRow("one past a slice") << Datagrams::SliceDatagrams + 1;
    QTest::newRow("several slices") << 3 * Datagrams::SliceDatagrams + 5;
}

void TestDatagrams::handlesAllInSlices()
{
    QFETCH(int, count);

    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    QUdpSocket sender;
    // All of them wait in the receiver's buffer before its event loop first runs.
    for (int i = 0; i < count; ++i)
        QCOMPARE(sender.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost,
                                      receiver.localPort()),
                 qint64(QByteArray::number(i).size()));

    // A zero timer stands for all else the event loop has to serve; each datagram
    // notes how often it had run by then.
    int ticks = 0;
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, [&ticks] { ++ticks; });
    QList<int> numbers;
    QList<int> ticksAt;
    QList<bool> leftOver;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        leftOver << Datagrams::drain(
            receiver, [&](const QByteArray &datagram, const QHostAddress &from, quint16) {
                QCOMPARE(from, QHostAddress(QHostAddress::LocalHost));
                numbers << datagram.toInt();
                ticksAt << ticks;
            });
    });
    other.start();
    QTRY_COMPARE(numbers.size(), count);

    for (int i = 0; i < count; ++i)
        QCOMPARE(numbers.at(i), i);
    // No slice is longer than its cap, and between two slices the timer ran.
    int inSlice = 1;
    for (int i = 1; i < count; ++i) {
        inSlice = ticksAt.at(i) == ticksAt.at(i - 1) ? inSlice + 1 : 1;
        QVERIFY2(inSlice <= Datagrams::SliceDatagrams, qPrintable(QString::number(i)));
    }
    const int slices = int(leftOver.size());
    QVERIFY(slices >= (count + Datagrams::SliceDatagrams - 1) / Datagrams::SliceDatagrams);
    QCOMPARE(ticksAt.last() - ticksAt.first() >= slices - 1, true);
    // The last slice found nothing more; every one before it left some.
    QCOMPARE(leftOver.last(), false);
    QCOMPARE(leftOver.count(true), slices - 1);
}

void TestDatagrams::stopsWhenTheReadFails()
{
    // A port nobody listens on: the kernel's "unreachable" wakes the socket with
    // nothing to read.
    quint16 closedPort = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        closedPort = probe.localPort();
    }
    QUdpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, closedPort, QIODevice::ReadWrite);
    QVERIFY(socket.waitForConnected(3000));
    int handled = 0;
    int wakeUps = 0;
    bool leftOver = true;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        ++wakeUps;
        leftOver = Datagrams::drain(
            socket, [&](const QByteArray &, const QHostAddress &, quint16) { ++handled; });
    });
    QCOMPARE(socket.write("hello?"), qint64(6));
    QTRY_VERIFY(wakeUps > 0);
    QCOMPARE(leftOver, false);
    QCOMPARE(handled, 0);
}

void TestDatagrams::wakesAgainAfterASliceOverAtOnce()
{
    // A wake-up whose time is up before its first read (the process was held up
    // right there on a busy machine) must still read: Qt wakes the socket's owner
    // again only after a read, and would otherwise never again.
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    QUdpSocket sender;
    constexpr int Count = 3;
    for (int i = 0; i < Count; ++i)
        QCOMPARE(sender.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost,
                                      receiver.localPort()),
                 qint64(1));
    QList<int> numbers;
    QList<int> perWakeUp;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        const qsizetype before = numbers.size();
        Datagrams::drain(
            receiver,
            [&](const QByteArray &datagram, const QHostAddress &, quint16) {
                numbers << datagram.toInt();
            },
            QDeadlineTimer(0));
        perWakeUp << int(numbers.size() - before);
    });
    QTRY_COMPARE(numbers, (QList<int>{0, 1, 2}));
    QCOMPARE(perWakeUp, (QList<int>{1, 1, 1}));
}

void TestDatagrams::hearsThePeerAfterAnUnreachable()
{
    // Brellow's socket, connected to a server that is away: its first datagram
    // brings the kernel's "unreachable", a wake-up with nothing to read.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 serverPort = probe.localPort();
    probe.close();
    QUdpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, serverPort, QIODevice::ReadWrite);
    QVERIFY(socket.waitForConnected(3000));
    QList<Datagrams::WakeUp> wakeUps;
    QList<QByteArray> heard;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        wakeUps << Datagrams::serve(socket, [&](const QByteArray &datagram, const QHostAddress &,
                                                quint16) { heard << datagram; });
    });
    QCOMPARE(socket.write("hello?"), qint64(6));
    QTRY_COMPARE(wakeUps, QList<Datagrams::WakeUp>{Datagrams::WakeUp::Unreachable});

    // The server is back on its port and answers: the socket must still wake.
    QUdpSocket server;
    QVERIFY2(server.bind(QHostAddress::LocalHost, serverPort), "the port was taken meanwhile");
    QCOMPARE(server.writeDatagram("back", QHostAddress::LocalHost, socket.localPort()), qint64(4));
    QTRY_COMPARE(heard, QList<QByteArray>{"back"});
    QCOMPARE(wakeUps.last(), Datagrams::WakeUp::Read);
}

QTEST_GUILESS_MAIN(TestDatagrams)

#include "tst_datagrams.moc"
