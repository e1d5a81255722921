// Tests of brellow-sim, the practice statistics server. Almost all of them run the real
// binary and talk to it over UDP on 127.0.0.1 with a connected socket, as the client does,
// so an answer that does not come from the listening port never arrives. The server is
// started with --listen 127.0.0.1:0 and the test reads the bound port from its
// "listening" log line.

#include <sim/simlog.h>
#include <sim/simserver.h>
#include <tests/support/udptestclient.h>
#include <tools/childprocess.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <sys/prctl.h>
#include <vector>

using namespace Brellow;

namespace {

// Matches the time stamp that opens each log line: date, "T", time and three digits of
// milliseconds, with no zone. It has no anchors or groups of its own, so callers add "^" and wrap
// it in a capture where they need the text, as sentTo does before parsing it with
// Qt::ISODateWithMs.
const QString timestampPattern = QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})");

// Replies are compared as compact JSON text. Both sides are first parsed into QJsonObject, so the
// comparison is of members and values, not of the bytes or member order the server sent.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What the client puts into "password": MD5 over the Latin-1 bytes, lower-case hex.
QString md5Hex(const QString &password)
{
    // toLatin1 gives one byte per character, so each umlaut in "pässwörd" is hashed as a single
    // byte. An empty password hashes zero bytes, which is what bob's line in the users file holds.
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

// A running brellow-sim; killed at the end of the test if it is still running.
class SimProcess
{
public:
    SimProcess() { ChildProcess::dieWithParent(m_process); }
    // A server still running at scope end is killed and reaped here, so one test's server cannot
    // keep answering or logging into the next. Five seconds bound the wait.
    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the server on a free port of 127.0.0.1 and waits for its "listening" line.
    bool start(const QStringList &arguments)
    {
        // Dies with the test, also when the test is killed.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral(BRELLOW_SIM_PATH),
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                            arguments);
        // A binary that cannot be run fails here within five seconds, not later in the wait for
        // the log line.
        if (!m_process.waitForStarted(5000))
            return false;
        const QRegularExpression listening(QStringLiteral("^") + timestampPattern +
                                           QStringLiteral(R"( listening 127\.0\.0\.1:(\d+)$)"));
        // waitForLine polls lines(), which reads standard output, for up to its default of three
        // seconds.
        if (!waitForLine(listening))
            return false;
        // The first matching line is matched again to get its capture. toUShort yields 0 for
        // digits above 65535, and a port of 0 makes start report failure.
        m_port = listening.match(matching(listening).constFirst()).captured(1).toUShort();
        return m_port != 0;
    }

    quint16 port() const { return m_port; }
    QProcess &process() { return m_process; }

    // Appends what standard output has so far to m_pending and moves each complete line out of it;
    // bytes after the last newline wait there for the rest of their line. With "a\nb" pending, "a"
    // becomes a line and "b" stays. The list holds every complete line since the start, so an
    // index into it stays valid, which mark() and the from arguments rely on.
    QStringList lines()
    {
        m_pending += m_process.readAllStandardOutput();
        int newline = 0;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_pending.left(newline)));
            m_pending.remove(0, newline + 1);
        }
        return m_lines;
    }

    // The lines so far; lines after it are what a check that follows caused.
    qsizetype mark() { return lines().size(); }

    // Reads the lines afresh on each call and scans them from index from onward; a from at or past
    // the end gives an empty list.
    QStringList matching(const QRegularExpression &pattern, qsizetype from = 0)
    {
        QStringList found;
        for (const QString &line : lines().mid(from)) {
            if (pattern.match(line).hasMatch())
                found.append(line);
        }
        return found;
    }

    // QTest::qWaitFor runs the event loop between checks, so datagrams to the test's clients are
    // taken in while it waits. Returns false if timeoutMs pass without a match.
    bool waitForLine(const QRegularExpression &pattern, int timeoutMs = 3000, qsizetype from = 0)
    {
        return QTest::qWaitFor([&] { return !matching(pattern, from).isEmpty(); }, timeoutMs);
    }

    // Milliseconds since the epoch of every "out" line to the given peer, with its JSON.
    QList<QPair<qint64, QJsonObject>> sentTo(const QString &peer)
    {
        // The peer is escaped because its address and port hold dots and a colon. Capture 1 is the
        // time stamp and capture 2 the JSON after the peer.
        const QRegularExpression out(QStringLiteral("^(") + timestampPattern +
                                     QStringLiteral(") out ") + QRegularExpression::escape(peer) +
                                     QStringLiteral(" (.*)$"));
        QList<QPair<qint64, QJsonObject>> sent;
        for (const QString &line : lines()) {
            const QRegularExpressionMatch match = out.match(line);
            if (match.hasMatch()) {
                // The stamp carries no zone, so it is read as local time; only the gaps between
                // stamps are used, as in scriptReplayed. A line whose JSON is not an object yields
                // an empty object.
                sent.append({QDateTime::fromString(match.captured(1), Qt::ISODateWithMs)
                                 .toMSecsSinceEpoch(),
                             QJsonDocument::fromJson(match.captured(2).toUtf8()).object()});
            }
        }
        return sent;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    // Bytes read from standard output after the last newline, waiting for the rest of their line.
    QByteArray m_pending;
    // Every complete standard-output line since the start, in order; standard error is not read
    // into it.
    QStringList m_lines;
};

// A client speaking the protocol as Brellow does: it holds the session id it was
// given and keeps what it hears as JSON objects.
class Client : public TestSupport::UdpTestClient
{
public:
    explicit Client(quint16 serverPort) : UdpTestClient(serverPort) {}

    QString sessionId() const { return m_sessionId; }
    // Returned by reference so tests can clear it or take from it directly.
    QList<QJsonObject> &inbox() { return m_inbox; }

    // Sends the bytes as given, for datagrams that are not valid requests; send() is the JSON form
    // of the same.
    void sendRaw(const QByteArray &datagram) { UdpTestClient::send(datagram); }
    void send(const QJsonObject &msg) { sendRaw(compact(msg)); }

    // Sends cmd with the session id held, as the client does.
    void request(const QString &cmd, QJsonObject members = {})
    {
        // members is a copy, so the caller's object gets no "cmd", and a "cmd" already in members
        // is overwritten. session_id is added only while one is held, so after forgetSession or a
        // refused login the request carries none.
        members.insert(QStringLiteral("cmd"), cmd);
        if (!m_sessionId.isEmpty())
            members.insert(QStringLiteral("session_id"), m_sessionId);
        send(members);
    }

    // Logs in and returns the "login_ack" (empty if none came).
    QJsonObject login(const QString &user, const QString &password)
    {
        // A session id held from an earlier login goes along with this one too, which is how
        // demoAccount and sessionCap ask for a session to be replaced.
        request(QStringLiteral("login"), {{QStringLiteral("username"), user},
                                          {QStringLiteral("password"), md5Hex(password)}});
        const QJsonObject ack = take(QStringLiteral("login_ack"));
        // A refused login's ack has no session_id, and a missing ack is empty; both give an empty
        // string, so the held id is dropped in either case.
        m_sessionId = ack.value(QStringLiteral("session_id")).toString();
        return ack;
    }

    void forgetSession() { m_sessionId.clear(); }
    void setSessionId(const QString &id) { m_sessionId = id; }

    // Waits for the first message with this cmd and removes it; empty on timeout.
    QJsonObject take(const QString &cmd, int timeoutMs = 3000)
    {
        // Index of the first inbox entry with this cmd, in arrival order, or -1. It is searched
        // again after the wait because more entries may have arrived.
        const auto find = [&] {
            for (int i = 0; i < m_inbox.size(); ++i) {
                if (m_inbox.at(i).value(QStringLiteral("cmd")).toString() == cmd)
                    return i;
            }
            return -1;
        };
        if (!QTest::qWaitFor([&] { return find() >= 0; }, timeoutMs))
            return {};
        // takeAt removes the message, so a second copy of the same answer stays for the next take
        // or count.
        return m_inbox.takeAt(find());
    }

    int count(const QString &cmd) const
    {
        // Counts without removing, so a test can check for an answer that must not come and leave
        // the inbox as it is.
        return std::count_if(m_inbox.cbegin(), m_inbox.cend(), [&](const QJsonObject &msg) {
            return msg.value(QStringLiteral("cmd")).toString() == cmd;
        });
    }

protected:
    void receive(const QByteArray &datagram) override
    {
        // A datagram that is not a JSON object is kept as an empty object: it matches no cmd but
        // still counts in inbox().size().
        m_inbox.append(QJsonDocument::fromJson(datagram).object());
    }

private:
    QList<QJsonObject> m_inbox;
    QString m_sessionId;
};

// The ways badSession names a session that is not the sender's live one: no id, an id the server
// never issued, a live id sent from another client's socket, and the sender's own id after it
// logged out.
enum class IdKind
{
    None,
    Unknown,
    OtherPeer,
    LoggedOut
};

} // namespace

// Needed for QTest::addColumn<IdKind> in badSession_data and QFETCH in badSession.
Q_DECLARE_METATYPE(IdKind)

class TestSim : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot. login, requests, badSession, malformed and
    // logHoldsNoDigest use the accounts file, media links and shared server it sets up, and
    // startupErrors borrows the shared server's port.
    void initTestCase();

    void login_data();
    void login();
    void demoAccount();
    void requests_data();
    void requests();
    void badSession_data();
    void badSession();
    void malformed_data();
    void malformed();
    // The same rows as malformed, fed to the in-process server.
    void malformedCounted_data() { malformed_data(); }
    void malformedCounted();
    void twoClientsKeptApart();
    void scriptReplayed();
    void generatedFeed();
    void idleSessionEnds();
    void sessionCap();
    void sessionsEndedByTheServer();
    void oneSessionPerUser();
    void loginsTakenOnlyAfterStart();
    void loginsAnsweredLateOrTwice_data();
    void loginsAnsweredLateOrTwice();
    void loginFloodIsCapped();
    void malformedCounterDoesNotWrap();
    void helpShowsSessionCap();
    void loginRate_data();
    void loginRate();
    void shutdownSignal_data();
    void shutdownSignal();
    void logFormat_data();
    void logFormat();
    void logHoldsNoDigest_data();
    void logHoldsNoDigest();
    void startupErrors_data();
    void startupErrors();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    // Holds users.txt, links.json, the scripts and startup.txt; removed with the test object.
    QTemporaryDir m_dir;
    // What initTestCase wrote to links.json, compared with the media_links of each accepted login
    // on the shared server.
    QJsonArray m_mediaLinks;
    // One server with an accounts file and no pushes worth speaking of, shared by the
    // tests that only look at answers.
    SimProcess m_shared;
};

QString TestSim::writeFile(const QString &name, const QByteArray &content)
{
    // Writes over any file of that name in m_dir and returns its path. Truncate matters for
    // startupErrors, which rewrites startup.txt for each row, so an earlier row's longer content
    // cannot remain. A file that cannot be opened ends the whole run through qFatal.
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

void TestSim::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The users file mixes the shapes its parser must take: a comment line, a blank line, an
    // indented comment, a tab as separator, a CRLF line end and an upper-case digest, with three
    // accounts in all.
    const QByteArray users = "# practice accounts\n"
                             "alice " +
                             md5Hex(QStringLiteral("s3cret")).toLatin1() +
                             "\n\n"
                             "   # indented comment\n"
                             "bob\t" +
                             md5Hex(QString()).toLatin1() +
                             "\r\n"
                             "carol " +
                             md5Hex(QStringLiteral("pässwörd")).toUpper().toLatin1() + "\n";
    // The second text holds an apostrophe and double quotes, so the server must escape it when it
    // puts the pairs into JSON.
    m_mediaLinks = QJsonArray{
        QJsonArray{QStringLiteral("sales"), QStringLiteral("Sales")},
        QJsonArray{QStringLiteral("obrien"), QStringLiteral("O'Brien's \"urgent\" case")}};
    writeFile(QStringLiteral("users.txt"), users);
    writeFile(QStringLiteral("links.json"), QJsonDocument(m_mediaLinks).toJson());
    // Stat interval and first call at 600000 ms, ten minutes, keep generated pushes away from
    // tests that only look at answers; a login still gets its first update_stat at once.
    QVERIFY(m_shared.start({QStringLiteral("--users"), m_dir.filePath(QStringLiteral("users.txt")),
                            QStringLiteral("--media-links"),
                            m_dir.filePath(QStringLiteral("links.json")),
                            QStringLiteral("--stat-interval"), QStringLiteral("600000"),
                            QStringLiteral("--first-call"), QStringLiteral("600000")}));
    // "accounts 3" shows that the comment, blank and CRLF lines were skipped and all three
    // accounts were read.
    QVERIFY(m_shared.waitForLine(QRegularExpression(QStringLiteral(" accounts 3 "))));
}

void TestSim::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // With hashed false the password is sent as given, which cannot match a stored digest.
    QTest::addColumn<bool>("hashed");
    QTest::addColumn<bool>("accepted");

    const QString alice = QStringLiteral("alice");
    const QString secret = QStringLiteral("s3cret");
    QTest::newRow("known user") << alice << secret << true << true;
    QTest::newRow("empty password") << QStringLiteral("bob") << QString() << true << true;
    QTest::newRow("upper-case digest in file")
        << QStringLiteral("carol") << QStringLiteral("pässwörd") << true << true;
    QTest::newRow("wrong password") << alice << QStringLiteral("S3cret") << true << false;
    QTest::newRow("another user's password") << QStringLiteral("bob") << secret << true << false;
    QTest::newRow("unknown user") << QStringLiteral("mallory") << secret << true << false;
    QTest::newRow("user names are case-sensitive")
        << QStringLiteral("Alice") << secret << true << false;
    // The right password in clear text is expected to be refused, since the file holds only its
    // digest.
    QTest::newRow("clear-text password") << alice << secret << false << false;
    // With --users given, the built-in demo account is not expected to exist.
    QTest::newRow("no demo account with a users file")
        << QStringLiteral("demo") << QStringLiteral("demo") << true << false;
}

void TestSim::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, hashed);
    QFETCH(bool, accepted);

    Client client(m_shared.port());
    // Sent by hand rather than through Client::login, so the hashed column decides what goes into
    // "password".
    client.send({{QStringLiteral("cmd"), QStringLiteral("login")},
                 {QStringLiteral("username"), user},
                 {QStringLiteral("password"), hashed ? md5Hex(password) : password}});
    const QJsonObject ack = client.take(QStringLiteral("login_ack"));
    QVERIFY2(!ack.isEmpty(), "no login_ack");

    if (accepted) {
        const QJsonValue id = ack.value(QStringLiteral("session_id"));
        QVERIFY(id.isString());
        // A lower-case hex id of at least 32 digits.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[0-9a-f]{32,}$")).match(id.toString()).hasMatch(),
            qPrintable(id.toString()));
        QCOMPARE(ack.value(QStringLiteral("media_links")).toArray(), m_mediaLinks);
        // A session gets its figures at once.
        QVERIFY(!client.take(QStringLiteral("update_stat")).isEmpty());
        // The id is set by hand because the login went out through send(). The logout ends the
        // session so it is not left open on the shared server.
        client.setSessionId(id.toString());
        client.request(QStringLiteral("logout"));
        QVERIFY(!client.take(QStringLiteral("logout_ack")).isEmpty());
    } else {
        QVERIFY2(!ack.contains(QStringLiteral("session_id")), compact(ack).constData());
        // 300 ms of silence after the refusal show that no update_stat or other push follows it.
        QTest::qWait(300);
        QCOMPARE(client.inbox().size(), 0);
    }
}

void TestSim::demoAccount()
{
    // Started without --users, so the built-in demo account is in use and logged as "account demo
    // demo".
    SimProcess sim;
    QVERIFY(sim.start({}));
    QVERIFY(sim.waitForLine(QRegularExpression(QStringLiteral(" account demo demo$"))));

    Client first(sim.port());
    Client second(sim.port());
    const QJsonObject ack = first.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!first.sessionId().isEmpty());
    // The same user at a second client gets a second session, with a different id.
    QVERIFY(!second.login(QStringLiteral("demo"), QStringLiteral("demo")).isEmpty());
    QVERIFY(!second.sessionId().isEmpty());
    QVERIFY(first.sessionId() != second.sessionId());

    // The built-in call reasons: [value, text] string pairs, one text with an apostrophe.
    const QJsonArray links = ack.value(QStringLiteral("media_links")).toArray();
    // At least three built-in pairs.
    QVERIFY(links.size() >= 3);
    bool apostrophe = false;
    for (const QJsonValue &link : links) {
        const QJsonArray pair = link.toArray();
        QCOMPARE(pair.size(), 2);
        QVERIFY(pair.at(0).isString() && !pair.at(0).toString().isEmpty());
        QVERIFY(pair.at(1).isString() && !pair.at(1).toString().isEmpty());
        apostrophe = apostrophe || pair.at(1).toString().contains(QLatin1Char('\''));
    }
    QVERIFY(apostrophe);

    // A login that carries the session id of the client's session replaces that session.
    const QString oldId = first.sessionId();
    // first.login sends the old id along with it, and the ack brings a new one.
    QVERIFY(!first.login(QStringLiteral("demo"), QStringLiteral("demo")).isEmpty());
    QVERIFY(!first.sessionId().isEmpty());
    QVERIFY(first.sessionId() != oldId);
    first.request(QStringLiteral("ping"));
    QVERIFY(!first.take(QStringLiteral("ping_ack")).isEmpty());
    // The old id sent again must now be unknown: shutdown_ack and no ping_ack.
    first.setSessionId(oldId);
    first.request(QStringLiteral("ping"));
    QVERIFY(!first.take(QStringLiteral("shutdown_ack")).isEmpty());
    QCOMPARE(first.count(QStringLiteral("ping_ack")), 0);

    // The other client's session is untouched by all of this.
    second.request(QStringLiteral("ping"));
    QVERIFY(!second.take(QStringLiteral("ping_ack")).isEmpty());
    QCOMPARE(second.count(QStringLiteral("shutdown_ack")), 0);
}

void TestSim::requests_data()
{
    // The answer is compared whole, so any extra member in a reply fails the row.
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QJsonObject>("answer");

    const auto obj = [](const QByteArray &json) { return QJsonDocument::fromJson(json).object(); };
    QTest::newRow("ping") << obj(R"({"cmd":"ping"})") << true << obj(R"({"cmd":"ping_ack"})");
    // An unknown member in a request is ignored.
    QTest::newRow("ping with an extra member")
        << obj(R"({"cmd":"ping","extra":[1]})") << true << obj(R"({"cmd":"ping_ack"})");
    // notransfer is acknowledged with no member but cmd, whatever its text holds.
    QTest::newRow("notransfer") << obj(R"({"cmd":"notransfer","text":"Customer's request"})")
                                << true << obj(R"({"cmd":"notransfer_ack"})");
    QTest::newRow("logout") << obj(R"({"cmd":"logout"})") << true << obj(R"({"cmd":"logout_ack"})");
    QTest::newRow("test in a session")
        << obj(R"({"cmd":"test","data":"Wed Dec 10 04:20:00 2026"})") << true
        << obj(R"({"cmd":"test_ack","data":"Wed Dec 10 04:20:00 2026"})");
    // test is answered without a session, and its data comes back unchanged, non-ASCII text and
    // quotes included.
    QTest::newRow("test without a session")
        << obj(R"({"cmd":"test","data":"Gr\u00fc\u00dfe \u260e \"quoted\""})") << false
        << obj(R"({"cmd":"test_ack","data":"Gr\u00fc\u00dfe \u260e \"quoted\""})");
}

void TestSim::requests()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, loggedIn);
    QFETCH(QJsonObject, answer);

    Client client(m_shared.port());
    if (loggedIn) {
        client.login(QStringLiteral("alice"), QStringLiteral("s3cret"));
        QVERIFY(!client.sessionId().isEmpty());
        // The update_stat each login gets at once is taken first, so the inbox check below sees
        // only answers to the request.
        QVERIFY(!client.take(QStringLiteral("update_stat")).isEmpty());
    }
    // take removes "cmd" from the row's request, so the members left go along as the request's
    // other members.
    client.request(request.take(QStringLiteral("cmd")).toString(), request);
    const QJsonObject reply = client.take(answer.value(QStringLiteral("cmd")).toString());
    QCOMPARE(compact(reply), compact(answer));
    // 100 ms for a second answer to show up.
    QTest::qWait(100);
    QVERIFY2(client.inbox().isEmpty(), "more than one answer");
}

void TestSim::badSession_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<IdKind>("idKind");

    // Three commands by four kinds give twelve rows.
    for (const char *cmd : {"ping", "notransfer", "logout"}) {
        QTest::addRow("%s, no session_id", cmd) << QString::fromLatin1(cmd) << IdKind::None;
        QTest::addRow("%s, unknown session_id", cmd) << QString::fromLatin1(cmd) << IdKind::Unknown;
        QTest::addRow("%s, another client's session_id", cmd)
            << QString::fromLatin1(cmd) << IdKind::OtherPeer;
        QTest::addRow("%s, logged-out session_id", cmd)
            << QString::fromLatin1(cmd) << IdKind::LoggedOut;
    }
}

// A request that needs a session but names none of the sender's is answered with
// "shutdown_ack" (so the client drops what it holds), and no real session is touched.
void TestSim::badSession()
{
    QFETCH(QString, cmd);
    QFETCH(IdKind, idKind);

    Client owner(m_shared.port());
    Client intruder(m_shared.port());
    // alice's session on the shared server is the real one the bad requests must not touch.
    owner.login(QStringLiteral("alice"), QStringLiteral("s3cret"));
    const QString ownerId = owner.sessionId();
    QVERIFY(!ownerId.isEmpty());

    Client *sender = &owner;
    // notransfer gets a text so it would be a valid request with a valid session; the other
    // commands need no members.
    QJsonObject members{{QStringLiteral("text"), QStringLiteral("reason")}};
    switch (idKind) {
    case IdKind::None:
        owner.forgetSession();
        break;
    case IdKind::Unknown:
        // 32 hex digits, the shape of a real id, but not one the server issued.
        owner.setSessionId(QStringLiteral("0123456789abcdef0123456789abcdef"));
        break;
    case IdKind::OtherPeer:
        // A live id sent from another socket, so the server has to look at the sender as well as
        // the id.
        intruder.setSessionId(owner.sessionId());
        sender = &intruder;
        break;
    case IdKind::LoggedOut:
        owner.request(QStringLiteral("logout"));
        QVERIFY(!owner.take(QStringLiteral("logout_ack")).isEmpty());
        break;
    }
    sender->request(cmd, cmd == QLatin1String("notransfer") ? members : QJsonObject());
    // Exactly this object: shutdown_ack with no other member.
    QCOMPARE(compact(sender->take(QStringLiteral("shutdown_ack"))),
             QByteArray(R"({"cmd":"shutdown_ack"})"));
    QTest::qWait(100);
    // The command itself is not carried out.
    QCOMPARE(sender->count(cmd + QStringLiteral("_ack")), 0);

    // The logged-out session is gone, so nothing is left to check.
    if (idKind == IdKind::LoggedOut)
        return;
    // The real session still answers, and its owner heard nothing of the intrusion.
    if (idKind == IdKind::OtherPeer)
        QCOMPARE(owner.count(QStringLiteral("shutdown_ack")), 0);
    // None and Unknown changed the id the owner holds, so the real one is put back before the
    // ping.
    owner.setSessionId(ownerId);
    owner.request(QStringLiteral("ping"));
    QVERIFY(!owner.take(QStringLiteral("ping_ack")).isEmpty());
}

void TestSim::malformed_data()
{
    // "SID" stands for the sending client's real session id.
    QTest::addColumn<QByteArray>("datagram");

    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("truncated JSON") << QByteArray(R"({"cmd":"ping","session_id":"SID")");
    QTest::newRow("empty datagram") << QByteArray();
    // The length is given because the bytes hold a NUL, where a plain C string would end.
    QTest::newRow("binary bytes") << QByteArray("\x00\x01\xff{\n", 5);
    QTest::newRow("JSON array") << QByteArray(R"(["ping","SID"])");
    QTest::newRow("JSON string") << QByteArray(R"("ping")");
    QTest::newRow("JSON number") << QByteArray("12");
    // From here on each row is a JSON object off the protocol in one way. "SID" is replaced with
    // the real id, so only the named deviation is left.
    QTest::newRow("no cmd") << QByteArray(R"({"session_id":"SID"})");
    QTest::newRow("cmd not a string") << QByteArray(R"({"cmd":7,"session_id":"SID"})");
    QTest::newRow("cmd in upper case") << QByteArray(R"({"cmd":"PING","session_id":"SID"})");
    // ping_ack is what the server sends, not something it takes.
    QTest::newRow("server's cmd sent to the server")
        << QByteArray(R"({"cmd":"ping_ack","session_id":"SID"})");
    QTest::newRow("session_id not a string") << QByteArray(R"({"cmd":"ping","session_id":12})");
    QTest::newRow("login without password")
        << QByteArray(R"({"cmd":"login","username":"alice","session_id":"SID"})");
    QTest::newRow("password not a string")
        << QByteArray(R"({"cmd":"login","username":"alice","password":123,"session_id":"SID"})");
    QTest::newRow("notransfer text not a string")
        << QByteArray(R"({"cmd":"notransfer","text":["x"],"session_id":"SID"})");
    // test needs no session, so this row carries no SID.
    QTest::newRow("test data not a string") << QByteArray(R"({"cmd":"test","data":{"a":1}})");
}

// Ignored without an answer; the next datagram is answered and the session lives on.
void TestSim::malformed()
{
    QFETCH(QByteArray, datagram);

    Client client(m_shared.port());
    client.login(QStringLiteral("alice"), QStringLiteral("s3cret"));
    QVERIFY(!client.sessionId().isEmpty());
    QVERIFY(!client.take(QStringLiteral("update_stat")).isEmpty());

    // The shared server's log holds earlier clients too, and one of them may have
    // had this client's port.
    const qsizetype mark = m_shared.mark();
    client.sendRaw(QByteArray(datagram).replace("SID", client.sessionId().toLatin1()));
    // The test request is handled after the bad datagram, so its answer being the first thing in
    // the inbox shows the bad one got none.
    client.send({{QStringLiteral("cmd"), QStringLiteral("test")},
                 {QStringLiteral("data"), QStringLiteral("after")}});
    QVERIFY(QTest::qWaitFor([&] { return !client.inbox().isEmpty(); }, 3000));
    QCOMPARE(compact(client.inbox().takeFirst()),
             QByteArray(R"({"cmd":"test_ack","data":"after"})"));

    // One "ignored <peer> ... malformed" line, counted only after mark, so lines about an earlier
    // client on the same port are left out.
    const QRegularExpression ignored(QStringLiteral(" ignored ") +
                                     QRegularExpression::escape(client.peer()) +
                                     QStringLiteral(" .*malformed"));
    QVERIFY(m_shared.waitForLine(ignored, 3000, mark));
    const QStringList lines = m_shared.matching(ignored, mark);
    QVERIFY2(lines.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));

    // The session still answers, nothing else arrived, and the shared server is still up.
    client.request(QStringLiteral("ping"));
    QVERIFY(!client.take(QStringLiteral("ping_ack")).isEmpty());
    QCOMPARE(client.inbox().size(), 0);
    QCOMPARE(m_shared.process().state(), QProcess::Running);
}

// The same datagrams, straight into a SimServer: each one is counted.
void TestSim::malformedCounted()
{
    QFETCH(QByteArray, datagram);

    // The log goes to /dev/null, since only the counter is looked at.
    std::FILE *devNull = std::fopen("/dev/null", "w");
    QVERIFY(devNull);
    // Declared before log and server, so it is destroyed after them and the file stays open while
    // they live.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(devNull, &std::fclose);
    SimLog log(devNull);
    SimConfig config;
    config.accounts = Accounts::demo();
    // The server runs in the test process; the qWaitFor calls below run the event loop that hands
    // it the datagrams.
    SimServer server(config, &log);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    Client client(server.port());
    client.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!client.sessionId().isEmpty());
    // The login itself is not counted as malformed.
    QCOMPARE(server.malformedCount(), 0);
    client.sendRaw(QByteArray(datagram).replace("SID", client.sessionId().toLatin1()));
    QVERIFY(QTest::qWaitFor([&] { return server.malformedCount() > 0; }, 3000));
    client.request(QStringLiteral("ping"));
    QVERIFY(!client.take(QStringLiteral("ping_ack")).isEmpty());
    // Still one after a valid ping: only the bad datagram was counted, and the session survived
    // it.
    QCOMPARE(server.malformedCount(), 1);
    QCOMPARE(server.sessionCount(), 1);
}

// Each session's pushes go to its own peer only: the second client logs in while the first
// one's script runs and leaves half-way; the first still gets its whole script once.
void TestSim::twoClientsKeptApart()
{
    // Each line is one script entry: a 150 ms delay and an update_stat whose user_surveys runs
    // from 1 to 4, so the figures show how far through the script a session is.
    QByteArray script = "# four figures, 150 ms apart\n";
    for (int i = 1; i <= 4; ++i)
        script += R"({"delay_ms":150,"msg":{"cmd":"update_stat","data":{"user_surveys":)" +
                  QByteArray::number(i) + "}}}\n";
    SimProcess sim;
    QVERIFY(
        sim.start({QStringLiteral("--script"), writeFile(QStringLiteral("apart.jsonl"), script)}));

    // user_surveys of each update_stat in the inbox, in arrival order.
    const auto figures = [](Client &client) {
        QList<int> seen;
        for (const QJsonObject &msg : client.inbox()) {
            if (msg.value(QStringLiteral("cmd")).toString() == QLatin1String("update_stat"))
                seen.append(
                    msg.value(QStringLiteral("data"))[QStringLiteral("user_surveys")].toInt());
        }
        return seen;
    };

    Client first(sim.port());
    Client second(sim.port());
    first.login(QStringLiteral("demo"), QStringLiteral("demo"));
    // second logs in only once first has its first figure, so the two sessions' scripts run at
    // different times.
    QVERIFY(QTest::qWaitFor([&] { return figures(first).size() == 1; }, 3000));
    second.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(QTest::qWaitFor([&] { return figures(second).size() == 2; }, 3000));
    second.request(QStringLiteral("logout"));
    QVERIFY(!second.take(QStringLiteral("logout_ack")).isEmpty());
    // What second had at logout, to show that nothing came after it.
    const QList<int> secondAtLogout = figures(second);

    QVERIFY(QTest::qWaitFor([&] { return figures(first).size() >= 4; }, 3000));
    // 500 ms more, so a repeat or a stray figure would have time to arrive.
    QTest::qWait(500);
    QCOMPARE(figures(first), QList<int>({1, 2, 3, 4}));
    QCOMPARE(figures(second), secondAtLogout);
    // second's figures begin at 1, not where first had got to, so each session runs the script
    // from its start.
    QCOMPARE(secondAtLogout.mid(0, 2), QList<int>({1, 2}));
    QCOMPARE(second.inbox().size(), secondAtLogout.size());
}

void TestSim::scriptReplayed()
{
    // The script has a comment line, a blank line, an indented comment, members in the other
    // order, a CRLF line end, a zero delay and a msg that is no protocol message.
    const QByteArray script =
        "# a short demo\n"
        "\n"
        R"({"delay_ms": 100, "msg": {"cmd":"update_live","data":{"call_started":true,"call_cli":"07700 900123","call_question":0,"call_answers":[]}}})"
        "\n"
        "   # pauses count from the previous entry\n"
        R"({"msg": {"cmd":"update_stat","data":{"average_score":0.82}}, "delay_ms": 300})"
        "\r\n"
        R"({"delay_ms": 0, "msg": {"cmd":"test_ack","data":"same time"}})"
        "\n"
        R"({"delay_ms": 200, "msg": {"anything":[1,"two",null]}})"
        "\n";
    const QList<int> delays{100, 300, 0, 200};
    QList<QJsonObject> expected;
    // Comment and blank lines parse to empty objects and are skipped. The carriage return left on
    // the CRLF line is JSON whitespace and parses. What remains is the four msg objects, in order.
    for (const QByteArray &line : script.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (!entry.isEmpty())
            expected.append(entry.value(QStringLiteral("msg")).toObject());
    }
    QCOMPARE(expected.size(), delays.size());

    SimProcess sim;
    QVERIFY(
        sim.start({QStringLiteral("--script"), writeFile(QStringLiteral("demo.jsonl"), script)}));
    Client client(sim.port());
    client.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!client.sessionId().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return client.inbox().size() >= expected.size(); }, 3000));
    // 400 ms more, so an extra message would make the compare fail.
    QTest::qWait(400);
    // The whole inbox: only the script's messages, unchanged and in order, with nothing of the
    // generated feed.
    QCOMPARE(client.inbox(), expected);

    // The delays, measured where they are kept: at the server's sends.
    QList<QPair<qint64, QJsonObject>> sent;
    // Five "out" lines to this client: the login_ack and the four entries.
    QVERIFY(QTest::qWaitFor([&] { return (sent = sim.sentTo(client.peer())).size() == 5; }, 3000));
    QCOMPARE(sent.at(0).second.value(QStringLiteral("cmd")).toString(),
             QStringLiteral("login_ack"));
    for (int i = 0; i < delays.size(); ++i) {
        // Entry i's delay counts from the send before it, the login_ack for the first. Both stamps
        // are whole milliseconds, so the check allows one under the delay: a 100 ms entry passes
        // at 99 ms.
        const qint64 gap = sent.at(i + 1).first - sent.at(i).first;
        QVERIFY2(gap >= delays.at(i) - 1,
                 qPrintable(QStringLiteral("entry %1 after %2 ms").arg(i + 1).arg(gap)));
    }
}

// The generated feed: figures at login and then regularly, and calls that run from their
// start through the answers to the outcome, with the figures following the outcomes.
void TestSim::generatedFeed()
{
    SimProcess sim;
    // Short intervals make figures and calls come within seconds.
    QVERIFY(sim.start({QStringLiteral("--stat-interval"), QStringLiteral("250"),
                       QStringLiteral("--first-call"), QStringLiteral("100"),
                       QStringLiteral("--answer-step"), QStringLiteral("50"),
                       QStringLiteral("--call-interval"), QStringLiteral("100")}));
    Client client(sim.port());
    client.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!client.sessionId().isEmpty());

    int outcomes = 0;
    int completed = 0;
    // Counts outcomes, the messages whose data has call_completed, and those where it is true. The
    // wait ends once at least two calls have ended and one of them completed.
    const auto countOutcomes = [&] {
        outcomes = completed = 0;
        for (const QJsonObject &msg : client.inbox()) {
            const QJsonObject data = msg.value(QStringLiteral("data")).toObject();
            if (data.contains(QStringLiteral("call_completed"))) {
                ++outcomes;
                completed += data.value(QStringLiteral("call_completed")).toBool() ? 1 : 0;
            }
        }
        return outcomes >= 2 && completed >= 1;
    };
    QVERIFY2(QTest::qWaitFor(countOutcomes, 15000), "no two calls with a completed one");
    // Let the figures that follow the last outcome arrive.
    QTest::qWait(100);
    const QList<QJsonObject> messages = client.inbox();
    // The first push after login is figures.
    QCOMPARE(messages.first().value(QStringLiteral("cmd")).toString(),
             QStringLiteral("update_stat"));

    // A caller number: "0", four digits, a space, six digits.
    const QRegularExpression cliPattern(QStringLiteral(R"(^0\d{4} \d{6}$)"));
    // True only for a JSON number with no fractional part: 3.0 passes and 3.5 fails, since
    // QJsonValue::toInt returns its default for a number that is not whole.
    const auto isWhole = [](const QJsonValue &v) {
        return v.isDouble() && v.toDouble() == v.toInt();
    };
    int stats = 0;
    int lastUserSurveys = -1;
    int lastTeamSurveys = -1;
    int expectUserSurveys = -1; // set after an outcome: what the next figures must show
    bool inCall = false;
    QString cli;
    QJsonArray answers;
    // Walks the messages in order. update_stat may come anywhere. Otherwise an update_live must
    // start a call while none runs, then add one answer per message, then give the outcome that
    // ends the call.
    for (const QJsonObject &msg : messages) {
        const QString cmd = msg.value(QStringLiteral("cmd")).toString();
        const QJsonObject data = msg.value(QStringLiteral("data")).toObject();
        const QByteArray text = compact(msg);
        if (cmd == QLatin1String("update_stat")) {
            ++stats;
            for (const char *key : {"user_surveys", "team_position", "team_surveys"})
                QVERIFY2(isWhole(data.value(QLatin1String(key))), text.constData());
            // A missing average becomes -1 and fails the range.
            const double average = data.value(QStringLiteral("average_score")).toDouble(-1);
            QVERIFY2(average >= 0 && average <= 1, text.constData());
            const int userSurveys = data.value(QStringLiteral("user_surveys")).toInt();
            const int teamSurveys = data.value(QStringLiteral("team_surveys")).toInt();
            QVERIFY2(data.value(QStringLiteral("team_position")).toInt() >= 1, text.constData());
            QVERIFY2(teamSurveys >= userSurveys && userSurveys >= 0, text.constData());
            QVERIFY2(teamSurveys >= lastTeamSurveys, text.constData());
            // Right after an outcome, user_surveys must have risen by one for a completed call and
            // stayed the same for one that was not, e.g. 7 becomes 8. Between other figures it
            // must not change.
            if (expectUserSurveys >= 0)
                QCOMPARE(userSurveys, expectUserSurveys);
            else if (lastUserSurveys >= 0)
                QCOMPARE(userSurveys, lastUserSurveys);
            expectUserSurveys = -1;
            lastUserSurveys = userSurveys;
            lastTeamSurveys = teamSurveys;
            continue;
        }
        QCOMPARE(cmd, QStringLiteral("update_live"));
        // A missing question becomes -1 and cannot match the count of answers.
        const int question = data.value(QStringLiteral("call_question")).toInt(-1);
        const QJsonArray callAnswers = data.value(QStringLiteral("call_answers")).toArray();
        if (!inCall) {
            // A call starts with its caller and no answers.
            QVERIFY2(data.value(QStringLiteral("call_started")).toBool(), text.constData());
            cli = data.value(QStringLiteral("call_cli")).toString();
            QVERIFY2(cliPattern.match(cli).hasMatch(), text.constData());
            QCOMPARE(question, 0);
            QVERIFY(callAnswers.isEmpty());
            QVERIFY2(!data.contains(QStringLiteral("call_completed")), text.constData());
            inCall = true;
            answers = {};
            continue;
        }
        QVERIFY2(!data.value(QStringLiteral("call_started")).toBool(), text.constData());
        QCOMPARE(data.value(QStringLiteral("call_cli")).toString(), cli);
        // question is the number of answers so far.
        QCOMPARE(question, callAnswers.size());
        if (!data.contains(QStringLiteral("call_completed"))) {
            // One more answer, the earlier ones unchanged, each 1..5 as a number or a text.
            QCOMPARE(question, answers.size() + 1);
            QVERIFY(question <= 5);
            for (int i = 0; i < answers.size(); ++i)
                QCOMPARE(callAnswers.at(i), answers.at(i));
            const QJsonValue answer = callAnswers.last();
            // A text answer is read as its number; text that is no number reads as 0 and fails the
            // range.
            const int value = answer.isString() ? answer.toString().toInt() : answer.toInt();
            QVERIFY2((answer.isString() || isWhole(answer)) && value >= 1 && value <= 5,
                     text.constData());
            answers = callAnswers;
            continue;
        }
        // The outcome: same answers, a flag and a score that is their mean.
        QCOMPARE(callAnswers, answers);
        QVERIFY(question >= 1);
        const QJsonValue done = data.value(QStringLiteral("call_completed"));
        QVERIFY2(done.isBool(), text.constData());
        // A call marked completed has all five answers.
        if (done.toBool())
            QCOMPARE(question, 5);
        const QJsonValue scoreValue = data.value(QStringLiteral("call_score"));
        bool numeric = scoreValue.isDouble();
        // The score may be a number or a number in text; numeric is false for text that is no
        // number.
        const double score =
            numeric ? scoreValue.toDouble() : scoreValue.toString().toDouble(&numeric);
        QVERIFY2(numeric, text.constData());
        double sum = 0;
        for (const QJsonValue &answer : answers)
            sum += answer.isString() ? answer.toString().toInt() : answer.toInt();
        // The score is the mean to within 0.05: answers 4, 5 and "3" sum to 12 with mean 4.0, so a
        // score from 3.95 to 4.05 passes.
        QVERIFY2(qAbs(score - sum / answers.size()) <= 0.05 + 1e-9, text.constData());
        // lastUserSurveys is set by now, since the first message was an update_stat.
        expectUserSurveys = lastUserSurveys + (done.toBool() ? 1 : 0);
        inCall = false;
    }
    // One at login and more every 250 ms.
    QVERIFY2(stats >= 3, "too few update_stat messages");
}

void TestSim::idleSessionEnds()
{
    SimProcess sim;
    // Figures are pushed every 100 ms while the session idles, so they are not what keeps it
    // alive; only the client's requests can.
    QVERIFY(sim.start({QStringLiteral("--idle-timeout"), QStringLiteral("800"),
                       QStringLiteral("--stat-interval"), QStringLiteral("100")}));
    Client client(sim.port());
    client.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!client.sessionId().isEmpty());

    // Pings keep the session alive well past the idle time.
    for (int i = 0; i < 6; ++i) {
        // Six pings 200 ms apart span 1.2 s, past the 800 ms idle time.
        client.request(QStringLiteral("ping"));
        QVERIFY(!client.take(QStringLiteral("ping_ack")).isEmpty());
        QTest::qWait(200);
    }
    QCOMPARE(client.count(QStringLiteral("shutdown_ack")), 0);

    // Silence ends it, with word to the client, and the pushes stop.
    QVERIFY(!client.take(QStringLiteral("shutdown_ack"), 3000).isEmpty());
    // The log names the reason: closed idle.
    QVERIFY(sim.waitForLine(QRegularExpression(QStringLiteral(" session ") +
                                               QRegularExpression::escape(client.peer()) +
                                               QStringLiteral(" [0-9a-f]+ closed idle$"))));
    client.inbox().clear();
    // At one figure per 100 ms, a session still pushing would send several in 400 ms.
    QTest::qWait(400);
    QCOMPARE(client.inbox().size(), 0);
    // The ended session's id is now unknown.
    client.request(QStringLiteral("ping"));
    QVERIFY(!client.take(QStringLiteral("shutdown_ack")).isEmpty());
}

// While the cap's number of sessions is open, a login from any other peer gets a
// "login_ack" without a session id and a log line that says why; a session that ends
// makes room again, and a peer that holds a session may still replace it.
void TestSim::sessionCap()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--max-sessions"), QStringLiteral("3"),
                       QStringLiteral("--stat-interval"), QStringLiteral("600000"),
                       QStringLiteral("--first-call"), QStringLiteral("600000")}));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<Client>(sim.port()));
    // Three logins fill the cap.
    for (int i = 0; i < 3; ++i) {
        clients[i]->login(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(!clients[i]->sessionId().isEmpty());
    }

    Client &late = *clients[3];
    const QJsonObject refused = late.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QCOMPARE(refused.value(QStringLiteral("cmd")).toString(), QStringLiteral("login_ack"));
    QVERIFY(!refused.contains(QStringLiteral("session_id")));
    QVERIFY(sim.waitForLine(
        QRegularExpression(QStringLiteral(" session ") + QRegularExpression::escape(late.peer()) +
                           QStringLiteral(R"( - refused user demo \(full: 3 sessions\)$)"))));
    // Client::login dropped the id on the refused ack, so this ping carries none.
    late.request(QStringLiteral("ping"));
    QVERIFY(!late.take(QStringLiteral("shutdown_ack")).isEmpty());

    // A held session is replaced even at the cap: the peer ends its own first.
    const QString oldId = clients[0]->sessionId();
    // clients[0] still holds its id, which goes along with this login, so the server can replace
    // that session at the cap.
    clients[0]->login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!clients[0]->sessionId().isEmpty());
    QVERIFY(clients[0]->sessionId() != oldId);

    // Logging out one session frees a place, and late now gets a session.
    clients[1]->request(QStringLiteral("logout"));
    QVERIFY(!clients[1]->take(QStringLiteral("logout_ack")).isEmpty());
    late.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!late.sessionId().isEmpty());
    late.request(QStringLiteral("ping"));
    QVERIFY(!late.take(QStringLiteral("ping_ack")).isEmpty());
    QCOMPARE(sim.process().state(), QProcess::Running);
}

// --end-sessions-after: each session ends that long after it opened, and its client is
// told with a "logout_ack" it did not ask for; a session that ended before is left alone.
void TestSim::sessionsEndedByTheServer()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--end-sessions-after"), QStringLiteral("400"),
                       QStringLiteral("--stat-interval"), QStringLiteral("600000"),
                       QStringLiteral("--first-call"), QStringLiteral("600000")}));
    Client evicted(sim.port());
    Client leaving(sim.port());
    // Started before the logins, so when evicted's logout_ack comes, the elapsed time is no less
    // than that session's age.
    QElapsedTimer clock;
    clock.start();
    evicted.login(QStringLiteral("demo"), QStringLiteral("demo"));
    leaving.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!evicted.sessionId().isEmpty());
    QVERIFY(!leaving.sessionId().isEmpty());
    // leaving ends its own session well before the 400 ms are up.
    leaving.request(QStringLiteral("logout"));
    QVERIFY(!leaving.take(QStringLiteral("logout_ack")).isEmpty());

    // The unasked logout_ack, within five seconds.
    QVERIFY(!evicted.take(QStringLiteral("logout_ack"), 5000).isEmpty());
    QVERIFY(clock.elapsed() >= 400);
    QVERIFY(sim.waitForLine(QRegularExpression(QStringLiteral(" session ") +
                                               QRegularExpression::escape(evicted.peer()) +
                                               QStringLiteral(" [0-9a-f]+ closed evicted$"))));
    // After the eviction the id is unknown.
    evicted.request(QStringLiteral("ping"));
    QVERIFY(!evicted.take(QStringLiteral("shutdown_ack")).isEmpty());
    // One end only; the one that logged out before its time hears nothing more.
    QVERIFY(evicted.take(QStringLiteral("logout_ack"), 600).isEmpty());
    QCOMPARE(leaving.count(QStringLiteral("logout_ack")), 0);
    // No "closed evicted" line for the session that logged out.
    QVERIFY(sim.matching(QRegularExpression(QRegularExpression::escape(leaving.peer()) +
                                            QStringLiteral(" [0-9a-f]+ closed evicted$")))
                .isEmpty());
}

// --one-session-per-user: the same user's login at another client ends the first
// session with an unasked "logout_ack"; other users' sessions stay.
void TestSim::oneSessionPerUser()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--one-session-per-user"), QStringLiteral("--users"),
                       m_dir.filePath(QStringLiteral("users.txt")),
                       QStringLiteral("--stat-interval"), QStringLiteral("600000"),
                       QStringLiteral("--first-call"), QStringLiteral("600000")}));
    Client firstDesk(sim.port());
    Client secondDesk(sim.port());
    Client otherUser(sim.port());
    firstDesk.login(QStringLiteral("alice"), QStringLiteral("s3cret"));
    otherUser.login(QStringLiteral("bob"), QString());
    QVERIFY(!firstDesk.sessionId().isEmpty());
    QVERIFY(!otherUser.sessionId().isEmpty());

    secondDesk.login(QStringLiteral("alice"), QStringLiteral("s3cret"));
    QVERIFY(!secondDesk.sessionId().isEmpty());
    // alice's first desk is told with a logout_ack and logged as "closed taken".
    QVERIFY(!firstDesk.take(QStringLiteral("logout_ack")).isEmpty());
    QVERIFY(sim.waitForLine(QRegularExpression(QRegularExpression::escape(firstDesk.peer()) +
                                               QStringLiteral(" [0-9a-f]+ closed taken$"))));
    firstDesk.request(QStringLiteral("ping"));
    QVERIFY(!firstDesk.take(QStringLiteral("shutdown_ack")).isEmpty());
    // The new desk's session and bob's session still answer and got no logout_ack.
    for (Client *held : {&secondDesk, &otherUser}) {
        held->request(QStringLiteral("ping"));
        QVERIFY(!held->take(QStringLiteral("ping_ack")).isEmpty());
        QCOMPARE(held->count(QStringLiteral("logout_ack")), 0);
    }
}

// --take-logins-after: a server still starting answers "test" but leaves logins
// unanswered until its time has come.
void TestSim::loginsTakenOnlyAfterStart()
{
    SimProcess sim;
    // Started before the server, so this timer has run at least as long as the server has.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(sim.start({QStringLiteral("--take-logins-after"), QStringLiteral("1500")}));
    Client client(sim.port());
    // Sent at once, while the server does not take logins yet.
    client.request(QStringLiteral("login"),
                   {{QStringLiteral("username"), QStringLiteral("demo")},
                    {QStringLiteral("password"), md5Hex(QStringLiteral("demo"))}});
    // test is answered even while logins are not taken.
    client.request(QStringLiteral("test"), {{QStringLiteral("data"), QStringLiteral("x")}});
    QVERIFY(!client.take(QStringLiteral("test_ack")).isEmpty());
    QVERIFY(sim.waitForLine(QRegularExpression(QStringLiteral(" ignored ") +
                                               QRegularExpression::escape(client.peer()) +
                                               QStringLiteral(" login before the server takes "
                                                              "logins$"))));

    // Waits until 1600 ms after just before the start, 100 ms more than the option's 1500.
    QVERIFY(QTest::qWaitFor([&] { return sinceStart.elapsed() >= 1600; }, 5000));
    client.login(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!client.sessionId().isEmpty());
    QCOMPARE(client.count(QStringLiteral("login_ack")), 0); // the first login never answered
}

void TestSim::loginsAnsweredLateOrTwice_data()
{
    // lateMs is the least time until the acks, copies how many acks each login gets.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("copies");
    QTest::newRow("late") << QStringList{"--answer-logins-late", "700"} << 700 << 1;
    QTest::newRow("twice") << QStringList{"--answer-logins-twice"} << 0 << 2;
    QTest::newRow("late and twice")
        << QStringList{"--answer-logins-late", "700", "--answer-logins-twice"} << 700 << 2;
}

// Each login is taken and answered that late, or answered twice: one session all the
// same, and a refusal likewise.
void TestSim::loginsAnsweredLateOrTwice()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, lateMs);
    QFETCH(int, copies);

    SimProcess sim;
    QVERIFY(
        sim.start(arguments + QStringList{"--stat-interval", "600000", "--first-call", "600000"}));
    // Once with the right password and once with a wrong one, each from a new client and so from a
    // new peer.
    for (const bool right : {true, false}) {
        Client client(sim.port());
        QElapsedTimer clock;
        clock.start();
        client.request(QStringLiteral("login"),
                       {{QStringLiteral("username"), QStringLiteral("demo")},
                        {QStringLiteral("password"),
                         md5Hex(right ? QStringLiteral("demo") : QStringLiteral("wrong"))}});
        QVERIFY(QTest::qWaitFor([&] { return client.count(QStringLiteral("login_ack")) == copies; },
                                5000));
        QVERIFY(clock.elapsed() >= lateMs);
        // Every copy carries the same session_id. For the refusal that is the empty string of a
        // missing member, so two refused copies also give one element.
        QSet<QString> ids;
        for (const QJsonObject &ack : std::as_const(client.inbox())) {
            if (ack.value(QStringLiteral("cmd")).toString() == QStringLiteral("login_ack"))
                ids.insert(ack.value(QStringLiteral("session_id")).toString());
        }
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.cbegin()->isEmpty(), !right);
        const QRegularExpression opened(QRegularExpression::escape(client.peer()) +
                                        QStringLiteral(" [0-9a-f]+ opened user demo$"));
        // One "opened" line for the right password however many acks were sent, so a login
        // answered twice opens one session.
        QCOMPARE(sim.matching(opened).size(), right ? 1 : 0);
        // No third copy follows.
        QVERIFY(!QTest::qWaitFor([&] { return client.count(QStringLiteral("login_ack")) > copies; },
                                 300));
    }
}

// Logins from many ports at once, with the default settings: no more sessions open than
// the default cap, every other login is refused, and only sessions get pushes.
void TestSim::loginFloodIsCapped()
{
    // The cap is read from SimConfig's default, so the test follows the server's default.
    const int cap = SimConfig().maxSessions;
    QVERIFY(cap >= 1);
    SimProcess sim;
    // --quiet keeps per-datagram lines out of the log.
    QVERIFY(sim.start({QStringLiteral("--quiet")}));
    // In batches, so that a busy machine does not overflow the server's receive buffer.
    std::vector<std::unique_ptr<Client>> clients;
    // True once every client created so far has exactly one login_ack.
    const auto answered = [&] {
        return std::all_of(clients.cbegin(), clients.cend(), [](const auto &client) {
            return client->count(QStringLiteral("login_ack")) == 1;
        });
    };
    // Batches of 20 until cap + 20 logins have gone out, so at least 20 must be refused: with a
    // cap of 30 the loop sends 20, 40 and then 60. Each batch is answered before the next is sent.
    while (int(clients.size()) < cap + 20) {
        for (int i = 0; i < 20; ++i) {
            clients.push_back(std::make_unique<Client>(sim.port()));
            clients.back()->request(QStringLiteral("login"),
                                    {{QStringLiteral("username"), QStringLiteral("demo")},
                                     {QStringLiteral("password"), md5Hex(QStringLiteral("demo"))}});
        }
        QVERIFY(QTest::qWaitFor(answered, 10000));
    }
    int sessions = 0;
    for (const auto &client : clients) {
        // Each client's one ack; a refused one has no session_id member at all, not an empty one.
        const QJsonObject ack = client->take(QStringLiteral("login_ack"));
        if (!ack.value(QStringLiteral("session_id")).toString().isEmpty())
            ++sessions;
        else
            QVERIFY(!ack.contains(QStringLiteral("session_id")));
    }
    // Exactly as many sessions as the cap allows, no more and no fewer.
    QCOMPARE(sessions, cap);
}

void TestSim::malformedCounterDoesNotWrap()
{
    using Count = decltype(std::declval<const SimServer &>().malformedCount());
    // Count is whatever malformedCount returns, and its range must reach at least that of qint64,
    // so a 32-bit int would fail here.
    QVERIFY(std::numeric_limits<Count>::max() >= std::numeric_limits<qint64>::max());
}

void TestSim::helpShowsSessionCap()
{
    // QProcess directly, since --help exits without a "listening" line.
    QProcess sim;
    ChildProcess::dieWithParent(sim);
    sim.start(QStringLiteral(BRELLOW_SIM_PATH), {QStringLiteral("--help")});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    const QString help = QString::fromUtf8(sim.readAllStandardOutput());
    QVERIFY2(help.contains(QStringLiteral("--max-sessions <N>")), qPrintable(help));
    // The default printed must be SimConfig's own default, so the help text and the config agree.
    QVERIFY2(help.contains(QStringLiteral("(default %1)").arg(SimConfig().maxSessions)),
             qPrintable(help));
}

void TestSim::loginRate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("bursts"); // logins sent at once, each burst in a later second
    // Whether "logins N/s" lines are expected at all.
    QTest::addColumn<bool>("logged");

    const QString rate = QStringLiteral("--login-rate");
    QTest::newRow("one login") << QStringList{rate} << QList<int>{1} << true;
    // The second burst is sent only after the first one's lines have come, so it falls in a later
    // second.
    QTest::newRow("bursts in separate seconds") << QStringList{rate} << QList<int>{3, 5} << true;
    QTest::newRow("quiet") << QStringList{rate, QStringLiteral("--quiet")} << QList<int>{4} << true;
    QTest::newRow("without the option") << QStringList() << QList<int>{4} << false;
}

// "logins N/s" just after each second with logins; refused logins count as well.
void TestSim::loginRate()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, bursts);
    QFETCH(bool, logged);

    SimProcess sim;
    QVERIFY(sim.start(arguments));
    Client client(sim.port());
    const QRegularExpression rateLine(QStringLiteral("^") + timestampPattern +
                                      QStringLiteral(R"( logins (\d+)/s$)"));
    // Any line with " logins " is caught, so a line of another shape is seen too and turned into
    // -1 by loggedSince.
    const QRegularExpression anyRate(QStringLiteral(" logins "));
    // The counts of the " logins " lines from index first on; a line without the exact form gives
    // -1, which the checks below fail.
    const auto loggedSince = [&](qsizetype first) {
        QList<int> counts;
        const QStringList lines = sim.matching(anyRate);
        for (qsizetype i = first; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = rateLine.match(lines.at(i));
            counts.append(match.hasMatch() ? match.captured(1).toInt() : -1);
        }
        return counts;
    };
    const auto sum = [](const QList<int> &counts) {
        return std::accumulate(counts.cbegin(), counts.cend(), 0);
    };

    // How many rate lines the earlier bursts used up.
    qsizetype seen = 0;
    for (const int burst : bursts) {
        for (int i = 0; i < burst; ++i) {
            // Every second login has a wrong password, so refused logins are part of each burst.
            const QString password = i % 2 == 0 ? QStringLiteral("demo") : QStringLiteral("nope");
            // All from one client and without an id, since request does not keep what the acks
            // hand out.
            client.request(QStringLiteral("login"),
                           {{QStringLiteral("username"), QStringLiteral("demo")},
                            {QStringLiteral("password"), md5Hex(password)}});
        }
        QVERIFY(QTest::qWaitFor([&] { return client.count(QStringLiteral("login_ack")) == burst; },
                                5000));
        // Cleared, so the next burst's wait counts its own acks from zero.
        client.inbox().clear();
        if (!logged) {
            // Past the end of the second the logins came in, and some more.
            QTest::qWait(1500);
            QCOMPARE(sim.matching(anyRate).size(), 0);
            continue;
        }
        QVERIFY2(QTest::qWaitFor([&] { return sum(loggedSince(seen)) >= burst; }, 5000),
                 qPrintable(sim.matching(anyRate).join(QLatin1Char('\n'))));
        const QList<int> counts = loggedSince(seen);
        // The lines for one burst add up to exactly its logins: a burst of 5 split by a turn of
        // the second may show as 3 and 2.
        QCOMPARE(sum(counts), burst);
        // One burst straddles at most one turn of the second.
        QVERIFY(counts.size() <= 2);
        for (const int count : counts)
            QVERIFY(count >= 1);
        seen += counts.size();
    }
}

void TestSim::shutdownSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
}

void TestSim::shutdownSignal()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);

    SimProcess sim;
    QVERIFY(sim.start({}));
    Client first(sim.port());
    Client second(sim.port());
    // loggedOut and stranger must hear nothing at shutdown: one ended its session, the other never
    // had one.
    Client loggedOut(sim.port());
    Client stranger(sim.port());
    for (Client *client : {&first, &second, &loggedOut}) {
        client->login(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(!client->sessionId().isEmpty());
    }
    loggedOut.request(QStringLiteral("logout"));
    QVERIFY(!loggedOut.take(QStringLiteral("logout_ack")).isEmpty());
    // stranger sends only test, which needs no session.
    stranger.send({{QStringLiteral("cmd"), QStringLiteral("test")}});
    QVERIFY(!stranger.take(QStringLiteral("test_ack")).isEmpty());

    // POSIX kill sends the signal to the server's pid and returns 0 on success.
    QCOMPARE(::kill(static_cast<pid_t>(sim.process().processId()), signalNumber), 0);
    QVERIFY(sim.process().waitForFinished(5000));
    // The signal is handled: a normal exit with code 0, not death by the signal.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);

    // Each open session is told with a shutdown_ack.
    QVERIFY(!first.take(QStringLiteral("shutdown_ack")).isEmpty());
    QVERIFY(!second.take(QStringLiteral("shutdown_ack")).isEmpty());
    QTest::qWait(100);
    QCOMPARE(loggedOut.count(QStringLiteral("shutdown_ack")), 0);
    QCOMPARE(stranger.inbox().size(), 0);
    // Exactly one shutdown_ack line per open session in the log.
    for (const Client *client : {&first, &second}) {
        QCOMPARE(sim.matching(QRegularExpression(QStringLiteral(" out ") +
                                                 QRegularExpression::escape(client->peer()) +
                                                 QStringLiteral(R"( \{"cmd":"shutdown_ack"\}$)")))
                     .size(),
                 1);
    }
    // A "stopped" line names the signal and a malformed count of 0, as no bad datagram was sent.
    QVERIFY(!sim.matching(QRegularExpression(QStringLiteral(" stopped ") + name +
                                             QStringLiteral(" malformed=0$")))
                 .isEmpty());
}

void TestSim::logFormat_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("datagrams logged") << false;
    QTest::newRow("quiet") << true;
}

// The log is read by other tests: "<time> in <peer> <datagram as received>" with control
// characters escaped, "<time> out <peer> <compact JSON>".
void TestSim::logFormat()
{
    QFETCH(bool, quiet);

    SimProcess sim;
    QVERIFY(sim.start(quiet ? QStringList{QStringLiteral("--quiet")} : QStringList()));
    Client client(sim.port());
    // Spaces, a newline, a tab, and data before cmd: the "in" line must show the bytes as
    // received, with the newline and tab written as backslash-n and backslash-t.
    client.sendRaw("{ \"data\" : \"log check\",\n\t\"cmd\":\"test\"}");
    QVERIFY(!client.take(QStringLiteral("test_ack")).isEmpty());

    const QString ts = QStringLiteral("^") + timestampPattern;
    const QString peer = QRegularExpression::escape(client.peer());
    // In the pattern, \\n matches a backslash followed by n, not a newline.
    const QRegularExpression in(
        ts + QStringLiteral(" in ") + peer +
        QStringLiteral(R"( \{ "data" : "log check",\\n\\t"cmd":"test"\}$)"));
    // The "out" line is compact JSON.
    const QRegularExpression out(ts + QStringLiteral(" out ") + peer +
                                 QStringLiteral(R"( \{"cmd":"test_ack","data":"log check"\}$)"));
    // In quiet mode none of these per-datagram kinds may appear.
    const QRegularExpression anyDatagram(ts + QStringLiteral(" (in|out|ignored|session) "));
    if (quiet) {
        QTest::qWait(200);
        QCOMPARE(sim.matching(anyDatagram).size(), 0);
    } else {
        QVERIFY(sim.waitForLine(out));
        QCOMPARE(sim.matching(in).size(), 1);
        QCOMPARE(sim.matching(out).size(), 1);
    }
    // Start lines are there either way, and every line has the same shape.
    QCOMPARE(sim.matching(QRegularExpression(ts + QStringLiteral(" account demo demo$"))).size(),
             1);
    // Every line: stamp, space, a lower-case word, space, then a character that is not a space.
    const QRegularExpression shape(ts + QStringLiteral(" [a-z]+ \\S"));
    for (const QString &line : sim.lines())
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
}

void TestSim::logHoldsNoDigest_data()
{
    QTest::addColumn<QByteArray>("datagram"); // DIGEST: alice's password digest
    QTest::addColumn<QString>("logged");      // what the "in" line shows instead

    const QString right = QStringLiteral(R"x("password":"(right, not shown)")x");
    const QString wrong = QStringLiteral(R"x("password":"(wrong, not shown)")x");
    const QString hidden = QStringLiteral("bytes, not shown: no JSON object");
    QTest::newRow("login") << QByteArray(
                                  R"({"cmd":"login","username":"alice","password":"DIGEST"})")
                           << right;
    QTest::newRow("members in another order, and more of them")
        << QByteArray(R"({"password":"DIGEST", "session_id":"x","username":"alice","cmd":"login"})")
        << right;
    QTest::newRow("another user") << QByteArray(
                                         R"({"cmd":"login","username":"bob","password":"DIGEST"})")
                                  << wrong;
    // UPPERDIGEST becomes the digest in upper case, which the log must hide as well.
    QTest::newRow("upper-case digest")
        << QByteArray(R"({"cmd":"login","username":"mallory","password":"UPPERDIGEST"})") << wrong;
    QTest::newRow("digest with an escape")
        << QByteArray(R"({"cmd":"login","username":"alice","password":"0DIGEST"})") << wrong;
    // The second password member, the digest, is shown as right, in its place before the username.
    QTest::newRow("password twice")
        << QByteArray(R"({"cmd":"login","username":"alice","password":"x","password":"DIGEST"})")
        << QStringLiteral(R"x("password":"(right, not shown)","username":"alice"})x");
    // A password member in a request other than login is hidden as well.
    QTest::newRow("in another request")
        << QByteArray(R"({"cmd":"test","password":"DIGEST"})") << wrong;
    QTest::newRow("control characters around it")
        << QByteArray("{\n\"cmd\":\"login\",\t\"username\":\"alice\",\"password\":\"DIGEST\"}")
        << right;
    // Datagrams that are cut short or are not objects are not shown at all, only a note that they
    // were hidden.
    QTest::newRow("cut short") << QByteArray(
                                      R"({"cmd":"login","username":"alice","password":"DIGEST)")
                               << hidden;
    QTest::newRow("not an object") << QByteArray(R"(["login","alice","DIGEST"])") << hidden;
    QTest::newRow("name escaped, cut short")
        << QByteArray(R"({"cmd":"login","password":"DIG)") << hidden;
}

// The digest works as the password: whatever shape the request has, the log shows at most
// whether it was right.
void TestSim::logHoldsNoDigest()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, logged);

    const QByteArray digest = md5Hex(QStringLiteral("s3cret")).toLatin1();
    // UPPERDIGEST is replaced first; the other way round, the "DIGEST" inside it would be replaced
    // and leave "UPPER" before the digest.
    datagram.replace("UPPERDIGEST", digest.toUpper()).replace("DIGEST", digest);
    Client client(m_shared.port());
    // Taken before sending, so only lines caused by this client's two datagrams are looked at.
    const qsizetype mark = m_shared.mark();
    client.sendRaw(datagram);
    // Handled in order: once this one is answered, the line of the datagram before is there.
    client.send({{QStringLiteral("cmd"), QStringLiteral("test")},
                 {QStringLiteral("data"), QStringLiteral("end")}});
    QVERIFY(m_shared.waitForLine(
        QRegularExpression(QStringLiteral(" out ") + QRegularExpression::escape(client.peer()) +
                           QStringLiteral(R"( \{"cmd":"test_ack","data":"end"\})")),
        3000, mark));

    const QStringList lines = m_shared.lines().mid(mark);
    // The " in <peer> " lines: the datagram and the end marker.
    const QStringList in = lines.filter(QStringLiteral(" in ") + client.peer() + QLatin1Char(' '));
    QCOMPARE(in.size(), 2);
    QVERIFY2(in.first().contains(logged), qPrintable(in.first()));
    // No line after mark may hold the digest in either case, nor the digest without its first
    // character.
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QString::fromLatin1(digest), Qt::CaseInsensitive),
                 qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(digest.mid(1)), Qt::CaseInsensitive),
                 qPrintable(line));
    }
    if (datagram.contains("\\n"))
        client.take(QStringLiteral("login_ack"));
}

void TestSim::startupErrors_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: the file below; PORT: a port in use
    QTest::addColumn<QByteArray>("file");
    // 2 for bad options or files, 1 for a port in use.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString script = QStringLiteral("--script");
    const QByteArray good = R"({"delay_ms":1,"msg":{}})";
    QTest::newRow("negative --end-sessions-after")
        << QStringList{QStringLiteral("--end-sessions-after"), QStringLiteral("-1")} << QByteArray()
        << 2 << QStringLiteral("--end-sessions-after wants");
    QTest::newRow("--answer-logins-late in seconds")
        << QStringList{QStringLiteral("--answer-logins-late"), QStringLiteral("2s")} << QByteArray()
        << 2 << QStringLiteral("--answer-logins-late wants");
    QTest::newRow("script: invalid JSON")
        << QStringList{script, QStringLiteral("FILE")}
        << QByteArray("# header\n\n" + good + "\n{oops}\n") << 2 << QStringLiteral("FILE:4:");
    QTest::newRow("script: negative delay")
        << QStringList{script, QStringLiteral("FILE")}
        << QByteArray(good + "\n" + R"({"delay_ms":-1,"msg":{}})") << 2
        << QStringLiteral("FILE:2:");
    QTest::newRow("script: delay as text")
        << QStringList{script, QStringLiteral("FILE")} << QByteArray(R"({"delay_ms":"5","msg":{}})")
        << 2 << QStringLiteral("FILE:1:");
    QTest::newRow("script: fractional delay")
        << QStringList{script, QStringLiteral("FILE")} << QByteArray(R"({"delay_ms":2.5,"msg":{}})")
        << 2 << QStringLiteral("FILE:1:");
    QTest::newRow("script: msg not an object")
        << QStringList{script, QStringLiteral("FILE")} << QByteArray(R"({"delay_ms":0,"msg":[1]})")
        << 2 << QStringLiteral("FILE:1:");
    QTest::newRow("script: misspelt member")
        << QStringList{script, QStringLiteral("FILE")} << QByteArray(R"({"delay":100,"msg":{}})")
        << 2 << QStringLiteral("FILE:1:");
    QTest::newRow("script: entry not an object")
        << QStringList{script, QStringLiteral("FILE")} << QByteArray("\n\n[1,2]") << 2
        << QStringLiteral("FILE:3:");
    // "FILE.missing" becomes the written file's path with ".missing" after it, a file that does
    // not exist.
    QTest::newRow("script: missing file") << QStringList{script, QStringLiteral("FILE.missing")}
                                          << QByteArray() << 2 << QStringLiteral("FILE.missing");
    QTest::newRow("users: one field")
        << QStringList{QStringLiteral("--users"), QStringLiteral("FILE")}
        << QByteArray("#\nalice\n") << 2 << QStringLiteral("FILE:2:");
    QTest::newRow("users: short digest")
        << QStringList{QStringLiteral("--users"), QStringLiteral("FILE")}
        << QByteArray("alice 0123456789abcdef") << 2 << QStringLiteral("FILE:1:");
    // The same name twice: the message names the second line.
    QTest::newRow("users: listed twice")
        << QStringList{QStringLiteral("--users"), QStringLiteral("FILE")}
        << QByteArray("a " + md5Hex(QStringLiteral("x")).toLatin1() + "\na " +
                      md5Hex(QStringLiteral("y")).toLatin1())
        << 2 << QStringLiteral("FILE:2:");
    QTest::newRow("users: no accounts")
        << QStringList{QStringLiteral("--users"), QStringLiteral("FILE")} << QByteArray("# none\n")
        << 2 << QStringLiteral("FILE");
    QTest::newRow("media links: not pairs")
        << QStringList{QStringLiteral("--media-links"), QStringLiteral("FILE")}
        << QByteArray(R"([["a","A"],["b"]])") << 2 << QStringLiteral("entry 2");
    QTest::newRow("media links: invalid JSON")
        << QStringList{QStringLiteral("--media-links"), QStringLiteral("FILE")} << QByteArray("[[")
        << 2 << QStringLiteral("FILE");
    // A host without a port, a port above 65535, a host name and an IPv6 address without brackets
    // are each rejected.
    for (const char *listen : {"127.0.0.1", "127.0.0.1:70000", "localhost:49999", "::1:49999"}) {
        QTest::addRow("listen: %s", listen)
            << QStringList{QStringLiteral("--listen"), QString::fromLatin1(listen)} << QByteArray()
            << 2 << QStringLiteral("--listen");
    }
    QTest::newRow("interval: zero")
        << QStringList{QStringLiteral("--stat-interval"), QStringLiteral("0")} << QByteArray() << 2
        << QStringLiteral("--stat-interval");
    QTest::newRow("interval: negative")
        << QStringList{QStringLiteral("--call-interval"), QStringLiteral("-5")} << QByteArray() << 2
        << QStringLiteral("--call-interval");
    QTest::newRow("max sessions: zero")
        << QStringList{QStringLiteral("--max-sessions"), QStringLiteral("0")} << QByteArray() << 2
        << QStringLiteral("--max-sessions");
    QTest::newRow("max sessions: not a number")
        << QStringList{QStringLiteral("--max-sessions"), QStringLiteral("many")} << QByteArray()
        << 2 << QStringLiteral("--max-sessions");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << QByteArray()
                                    << 2 << QStringLiteral("frobnicate");
    QTest::newRow("dtls: certificate without key")
        << QStringList{QStringLiteral("--dtls-certificate"), QStringLiteral("FILE")}
        << QByteArray("x") << 2 << QStringLiteral("--dtls-certificate and --dtls-key go together");
    QTest::newRow("dtls: no certificate in the file")
        << QStringList{QStringLiteral("--dtls-certificate"), QStringLiteral("FILE"),
                       QStringLiteral("--dtls-key"), QStringLiteral("FILE")}
        << QByteArray("not PEM") << 2 << QStringLiteral("FILE: no PEM certificate");
    QTest::newRow("dtls: missing key file")
        << QStringList{QStringLiteral("--dtls-certificate"), QStringLiteral("FILE"),
                       QStringLiteral("--dtls-key"), QStringLiteral("FILE.missing")}
        << QByteArray() << 2 << QStringLiteral("FILE.missing");
    // PORT becomes the shared server's port, which stays bound for the whole run, so this server
    // cannot bind it.
    QTest::newRow("port in use") << QStringList{QStringLiteral("--listen"),
                                                QStringLiteral("127.0.0.1:PORT")}
                                 << QByteArray() << 1
                                 << QStringLiteral("cannot listen on 127.0.0.1:PORT");
}

void TestSim::startupErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Written for every row, empty content included, so FILE names an existing file.
    const QString path = writeFile(QStringLiteral("startup.txt"), file);
    const QString port = QString::number(m_shared.port());
    for (QString &argument : arguments)
        argument.replace(QLatin1String("FILE"), path).replace(QLatin1String("PORT"), port);
    // The message gets the same replacements, so it names the real path or port.
    message.replace(QLatin1String("FILE"), path).replace(QLatin1String("PORT"), port);

    QProcess sim;
    ChildProcess::dieWithParent(sim);
    sim.start(QStringLiteral(BRELLOW_SIM_PATH), arguments);
    QVERIFY(sim.waitForFinished(5000));
    // A normal exit: the error is reported, not a crash.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    const QString error = QString::fromUtf8(sim.readAllStandardError());
    QCOMPARE(sim.exitCode(), exitCode);
    QVERIFY2(error.contains(message), qPrintable(error));
    // The server never got as far as listening.
    QVERIFY(!sim.readAllStandardOutput().contains(" listening "));
}

// QTEST_GUILESS_MAIN gives a QCoreApplication, whose event loop serves the sockets and processes
// without a GUI. The .moc include is needed because TestSim, a Q_OBJECT class, is defined in this
// .cpp.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
