// brellow-sim's system service as the package ships it: the unit checked by systemd's
// own tools, and the server started the way the unit starts it, with its environment
// file, its credentials and its files in /etc/brellow-sim, to serve a client over UDP and
// stop on SIGTERM. systemd itself does not run in the test's container, so the test reads
// the unit, copies the credentials as systemd would and starts the command line by hand,
// with the parts of the unit's sandbox a process can put on itself.

#include <net/messages.h>
#include <sim/accounts.h>
#include <sim/medialinks.h>
#include <tests/support/testcertificates.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Linux 6.3's switch that refuses memory both writable and executable; older headers
// do not name it.
#ifndef PR_SET_MDWE
#define PR_SET_MDWE 65
#define PR_GET_MDWE 66
#endif
#ifndef PR_MDWE_REFUSE_EXEC_GAIN
#define PR_MDWE_REFUSE_EXEC_GAIN 1
#endif

using namespace Brellow;

namespace {

// Relative to the unpacked package, without a leading slash, because root() appends it to the
// test's own directory.
const QString unitPath = QStringLiteral("lib/systemd/system/brellow-sim.service");

// An unreadable or missing file gives an empty string, so settings() then yields no values and the
// caller's comparisons fail instead of the test stopping.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// KEY=VALUE lines of a unit's [Service] section or of an environment file; later lines
// add to a key's list, as systemd reads repeated settings.
QMultiMap<QString, QString> settings(const QString &text, const QString &section = {})
{
    QMultiMap<QString, QString> values;
    QString current;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        // The header is kept with its brackets, so callers pass "[Service]" or "[Install]" to
        // match it.
        if (line.startsWith(QLatin1Char('['))) {
            current = line;
            continue;
        }
        // Only the first '=' splits, so "A=b=c" gives key A and value "b=c"; a line with no '=' or
        // one starting with '=' has equals <= 0 and is dropped.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && current == section)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

// The result of one external command; exitCode stays -1 when the command timed out or did not exit
// normally.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    // Standard error is merged into output, so warnings that tools print there count as output in
    // checks such as unitVerifies.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // After 60 seconds the process is killed and waited for again so that it is reaped before the
    // Run is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.output = program + QStringLiteral(" did not finish");
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    // A crash reports -1 rather than whatever exit code QProcess holds.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

class TestSimService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitIsInThePackage();
    void notEnabledByThePackage();
    void shippedFiles();
    void unitVerifies();
    void exposure_data();
    void exposure();
    void runsAsTheUnitSays_data();
    void runsAsTheUnitSays();

private:
    // Maps a package path such as "usr/bin/brellow-sim" into the unpacked tree; with no argument
    // it gives the tree's top directory, which dpkg-deb -x and --root= take.
    QString root(const QString &path = {}) const
    {
        return m_dir.filePath(QStringLiteral("root/") + path);
    }
    // ExecStart's words with the environment file's values in, every absolute path
    // under the unpacked package.
    QStringList commandLine(const QMap<QString, QString> &overrides, QString *error) const;
    // Plays the part of systemd's %d: commandLine fills it, and runsAsTheUnitSays looks for the
    // users and dtls-key files there.
    QString credentialsDirectory() const { return m_dir.filePath(QStringLiteral("credentials")); }

    // Holds the unpacked package, the control files, the credentials and the certificates; all of
    // it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_deb;
};

// Every other test reads from the tree unpacked here, so this runs first and fails the whole run
// if it fails.
void TestSimService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir debs(QStringLiteral(BRELLOW_DEB_DIR));
    const QStringList files = debs.entryList({QStringLiteral("brellow-sim_*.deb")}, QDir::Files);
    // Exactly one package must match, or it would be unclear which one is under test.
    QCOMPARE(files.size(), 1);
    m_deb = debs.filePath(files.first());
    const Run x = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root()});
    QVERIFY2(x.exitCode == 0, qPrintable(x.output));
}

void TestSimService::unitIsInThePackage()
{
    const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
    QCOMPARE(listing.exitCode, 0);
    // Checks the tar-style listing: mode 0644, owner root/root, and the unit's exact path;
    // MultilineOption lets ^ and $ anchor on each line.
    QVERIFY2(listing.output.contains(QRegularExpression(
                 QStringLiteral(
                     R"(^-rw-r--r-- root/root .* \./lib/systemd/system/brellow-sim\.service$)"),
                 QRegularExpression::MultilineOption)),
             qPrintable(listing.output));

    const QMultiMap<QString, QString> service =
        settings(readText(root(unitPath)), QStringLiteral("[Service]"));
    QCOMPARE(service.value(QStringLiteral("DynamicUser")), QStringLiteral("yes"));
    QCOMPARE(service.value(QStringLiteral("ProtectSystem")), QStringLiteral("strict"));
    QCOMPARE(service.value(QStringLiteral("EnvironmentFile")),
             QStringLiteral("/etc/brellow-sim/brellow-sim.env"));
    // Secrets reach it as credentials from files only root reads.
    QCOMPARE(service.values(QStringLiteral("LoadCredential")),
             (QStringList{QStringLiteral("dtls-key:/etc/brellow-sim/dtls-key.pem"),
                          QStringLiteral("users:/etc/brellow-sim/users")}));
    // The spaces on both sides make --users and the credential path separate words of ExecStart.
    QVERIFY(
        service.value(QStringLiteral("ExecStart")).contains(QStringLiteral(" --users %d/users ")));
    // Clients come over the network: it must keep the host's network.
    QVERIFY(!service.contains(QStringLiteral("PrivateNetwork")));
    // Together with ProtectSystem=strict, this means the unit grants the service no writable path.
    QVERIFY(!service.contains(QStringLiteral("ReadWritePaths")));
}

void TestSimService::notEnabledByThePackage()
{
    // Maintainer scripts that look after the service (tst_simpackagescripts), and no
    // enablement link shipped.
    const QString control = m_dir.filePath(QStringLiteral("control"));
    // dpkg-deb -e extracts the control area, maintainer scripts included, into its own directory.
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_deb, control}).exitCode, 0);
    for (const char *script : {"postinst", "prerm", "postrm"})
        QVERIFY2(QFileInfo(QDir(control).filePath(QLatin1String(script))).isExecutable(), script);
    QVERIFY(!QFileInfo::exists(QDir(control).filePath(QStringLiteral("preinst"))));
    // Neither directory may exist, so installing the package enables nothing on its own.
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("etc/systemd"))));
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("lib/systemd/system/multi-user.target.wants"))));
    // The [Install] section still names a target, so an administrator can enable the service.
    QCOMPARE(settings(readText(root(unitPath)), QStringLiteral("[Install]"))
                 .value(QStringLiteral("WantedBy")),
             QStringLiteral("multi-user.target"));
}

void TestSimService::shippedFiles()
{
    // The demo account, and the call reasons the server has built in.
    Accounts accounts;
    QString error;
    QVERIFY2(accounts.load(root(QStringLiteral("etc/brellow-sim/users")), &error),
             qPrintable(error));
    // The shipped users file holds exactly the one demo account, and its password is checked in
    // the same digest form a client sends.
    QCOMPARE(accounts.size(), 1);
    QVERIFY(accounts.check(Accounts::demoUser(), Accounts::digest(Accounts::demoPassword())));

    QJsonArray links;
    QVERIFY2(
        MediaLinks::load(root(QStringLiteral("etc/brellow-sim/media-links.json")), &links, &error),
        qPrintable(error));
    QCOMPARE(links, MediaLinks::builtIn());

    const QMultiMap<QString, QString> env =
        settings(readText(root(QStringLiteral("etc/brellow-sim/brellow-sim.env"))));
    // The shipped address listens on all interfaces at the protocol's port; runsAsTheUnitSays
    // overrides it.
    QCOMPARE(env.value(QStringLiteral("BRELLOW_SIM_LISTEN")),
             QStringLiteral("0.0.0.0:%1").arg(Messages::ServerPort));
    // The key only has to exist: an empty value still expands to no words in ExecStart.
    QVERIFY(env.contains(QStringLiteral("BRELLOW_SIM_OPTIONS")));
}

void TestSimService::unitVerifies()
{
    // The unit's ordering names targets of the running system; the unpacked package has
    // none, so the host's go beside it. Documentation= is looked up in the package's
    // manual pages.
    const QDir host(QStringLiteral("/lib/systemd/system"));
    // QFile::copy refuses to overwrite an existing file; the fresh temporary tree holds none of
    // these targets, so every copy is expected to succeed.
    const QStringList targets = host.entryList({QStringLiteral("*.target")}, QDir::Files);
    // The unit's [Install] names multi-user.target, so verification needs that target at least.
    QVERIFY(targets.contains(QStringLiteral("multi-user.target")));
    for (const QString &target : targets)
        QVERIFY(QFile::copy(host.filePath(target),
                            root(QStringLiteral("lib/systemd/system/") + target)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the manual page lookup at the package's own pages rather than the host's.
    env.insert(QStringLiteral("MANPATH"), root(QStringLiteral("usr/share/man")));
    const Run verify = run(QStringLiteral("systemd-analyze"),
                           {QStringLiteral("verify"), QStringLiteral("--root=") + root(),
                            QStringLiteral("brellow-sim.service")},
                           env);
    // Warnings leave the exit code at 0: the output must be empty too.
    QVERIFY2(verify.exitCode == 0 && verify.output.trimmed().isEmpty(), qPrintable(verify.output));
}

void TestSimService::exposure_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shippedAs"); // where the package puts it
    QTest::newRow("practice server") << QStringLiteral("brellow-sim.service") << unitPath;
    QTest::newRow("DTLS terminator example")
        << QStringLiteral("brellow-dtls-terminator.service")
        << QStringLiteral("usr/share/doc/brellow-sim/examples/brellow-dtls-terminator.service");
}

void TestSimService::exposure()
{
    QFETCH(QString, unit);
    QFETCH(QString, shippedAs);
    // An example is looked at where an administrator would put it.
    const QString installed = root(QStringLiteral("lib/systemd/system/") + unit);
    // The practice server's unit is already in place from the package; only the example is copied
    // in.
    if (!QFileInfo::exists(installed))
        QVERIFY(QFile::copy(root(shippedAs), installed));
    const Run security =
        run(QStringLiteral("systemd-analyze"),
            {QStringLiteral("security"), QStringLiteral("--offline=true"),
             QStringLiteral("--root=") + root(), QStringLiteral("--no-pager"), unit});
    // The copied example is removed again, so the tree goes back to what the package ships.
    if (unit != QStringLiteral("brellow-sim.service"))
        QFile::remove(installed);
    QVERIFY2(security.exitCode == 0, qPrintable(security.output));
    // The unit name is escaped because it contains '.' and '-'; the capture is a level with one
    // decimal, such as "1.1".
    const QRegularExpressionMatch level =
        QRegularExpression(QStringLiteral(R"(Overall exposure level for %1: (\d+\.\d))")
                               .arg(QRegularExpression::escape(unit)))
            .match(security.output);
    QVERIFY2(level.hasMatch(), qPrintable(security.output));
    qInfo().noquote() << unit << "exposure level" << level.captured(1);
    // Any overall level above 1.1 fails; the full report goes into the failure message.
    QVERIFY2(level.captured(1).toDouble() <= 1.1, qPrintable(security.output));
}

QStringList TestSimService::commandLine(const QMap<QString, QString> &overrides,
                                        QString *error) const
{
    const QMultiMap<QString, QString> service =
        settings(readText(root(unitPath)), QStringLiteral("[Service]"));
    // Several ExecStart lines would run in turn; the test can start only one command.
    const QStringList execStart = service.values(QStringLiteral("ExecStart"));
    if (execStart.size() != 1) {
        *error = QStringLiteral("want one ExecStart, not %1").arg(execStart.size());
        return {};
    }
    QMap<QString, QString> env;
    const QMultiMap<QString, QString> file =
        settings(readText(root(service.value(QStringLiteral("EnvironmentFile")).mid(1))));
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(overrides);

    // "${NAME}" is one word; "$NAME" alone splits into words, none if empty. The line
    // has no quoting; one with quotes would need systemd's full rules.
    if (execStart.first().contains(QLatin1Char('"')) ||
        execStart.first().contains(QLatin1Char('\''))) {
        *error = QStringLiteral("quoted ExecStart: ") + execStart.first();
        return {};
    }
    // Matches ${NAME} anywhere inside a word.
    static const QRegularExpression braced(QStringLiteral(R"(\$\{(\w+)\})"));
    // Matches only a word that is nothing but $NAME.
    static const QRegularExpression bare(QStringLiteral(R"(^\$(\w+)$)"));

    // systemd copies each credential into %d (/run/credentials/UNIT) before the start: the
    // file LoadCredential= names, or else the SetCredential= default.
    const QString credentials = credentialsDirectory();
    // Starting from an empty directory stops a credential copied for an earlier row from staying
    // behind for the next.
    QDir(credentials).removeRecursively();
    QDir().mkpath(credentials);
    QMap<QString, QString> defaults;
    // SetCredential=id:value; section(':', 1) keeps everything after the first colon, so "x:a:b"
    // gives id x and value "a:b".
    for (const QString &set : service.values(QStringLiteral("SetCredential")))
        defaults.insert(set.section(QLatin1Char(':'), 0, 0), set.section(QLatin1Char(':'), 1));
    for (const QString &load : service.values(QStringLiteral("LoadCredential"))) {
        const QString id = load.section(QLatin1Char(':'), 0, 0);
        // The source after the colon is absolute; without its '/' it is looked up under the
        // unpacked tree.
        const QString source = root(load.section(QLatin1Char(':'), 1).mid(1));
        QFile copy(QDir(credentials).filePath(id));
        QFile original(source);
        // A readable source file wins, a SetCredential default comes next, and a credential with
        // neither fails the whole command line.
        if (original.open(QIODevice::ReadOnly)) {
            if (!copy.open(QIODevice::WriteOnly) || copy.write(original.readAll()) < 0) {
                *error = QStringLiteral("cannot copy ") + source;
                return {};
            }
        } else if (defaults.contains(id)) {
            if (!copy.open(QIODevice::WriteOnly)) {
                *error = QStringLiteral("cannot write ") + copy.fileName();
                return {};
            }
            copy.write(defaults.value(id).toUtf8());
        } else {
            *error = QStringLiteral("credential %1: no %2").arg(id, source);
            return {};
        }
    }
    const QString runCredentials = QStringLiteral("/run/credentials/brellow-sim.service/");
    // Maps "%d/users" or "/run/credentials/brellow-sim.service/users" to the local credentials
    // directory, and any other absolute word, such as "/usr/bin/brellow-sim", into the unpacked
    // tree; relative words stay as they are.
    const auto place = [&](const QString &word) {
        if (word.startsWith(QStringLiteral("%d/")))
            return QDir(credentials).filePath(word.mid(3));
        if (word.startsWith(runCredentials))
            return QDir(credentials).filePath(word.mid(runCredentials.size()));
        return word.startsWith(QLatin1Char('/')) ? root(word.mid(1)) : word;
    };

    QStringList words;
    // Words are split on single spaces only; runs of spaces give no empty words.
    for (QString word : execStart.first().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch whole = bare.match(word);
        // A whole-word $NAME splits its value into words, each placed on its own; a missing or
        // empty value, such as the emptied BRELLOW_SIM_OPTIONS, adds nothing.
        if (whole.hasMatch()) {
            for (const QString &part :
                 env.value(whole.captured(1)).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words += place(part);
            continue;
        }
        QRegularExpressionMatch variable;
        // Each pass replaces the first ${NAME} left in the word, so several variables in one word
        // are all filled in; an unknown name fails instead of silently becoming empty.
        while ((variable = braced.match(word)).hasMatch()) {
            if (!env.contains(variable.captured(1))) {
                *error = QStringLiteral("no value for ") + variable.captured(0);
                return {};
            }
            word.replace(variable.capturedStart(), variable.capturedLength(),
                         env.value(variable.captured(1)));
        }
        // Placement comes after expansion, so a value that is an absolute path is mapped as well.
        words += place(word);
    }
    return words;
}

void TestSimService::runsAsTheUnitSays_data()
{
    QTest::addColumn<bool>("denyWriteExecute");
    QTest::addColumn<bool>("dtls");
    QTest::newRow("umask and no new privileges") << false << false;
    QTest::newRow("and no writable executable memory") << true << false;
    QTest::newRow("DTLS as the environment file shows it") << false << true;
}

void TestSimService::runsAsTheUnitSays()
{
    QFETCH(bool, denyWriteExecute);
    QFETCH(bool, dtls);
    // PR_GET_MDWE returns an error on kernels that do not know the option; the row is then skipped
    // rather than failed.
    if (denyWriteExecute && prctl(PR_GET_MDWE, 0, 0, 0, 0) < 0)
        QSKIP("this kernel cannot refuse writable executable memory to a process");

    // The shipped address would be 0.0.0.0:49999; the test stays on loopback, any port.
    QMap<QString, QString> overrides{
        {QStringLiteral("BRELLOW_SIM_LISTEN"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("BRELLOW_SIM_OPTIONS"), QString()}};
    const QString certificateFile = root(QStringLiteral("etc/brellow-sim/dtls-certificate.pem"));
    const QString keyFile = root(QStringLiteral("etc/brellow-sim/dtls-key.pem"));
    // The certificate and key are removed first, so a row without DTLS does not find files left by
    // another row.
    QFile::remove(certificateFile);
    QFile::remove(keyFile);
    if (dtls) {
        // The files where the environment file's example expects them, and its line.
        const QString certificates = m_dir.filePath(QStringLiteral("certificates"));
        QVERIFY(QDir().mkpath(certificates));
        TestSupport::TestCertificates made(certificates);
        QVERIFY2(made.makeAuthority(QStringLiteral("ca")) &&
                     made.makeServer(QStringLiteral("server"), QStringLiteral("ca"),
                                     QStringLiteral("sim.test")),
                 qPrintable(made.errorString()));
        QVERIFY(QFile::copy(made.certificate(QStringLiteral("server")), certificateFile));
        QVERIFY(QFile::copy(made.key(QStringLiteral("server")), keyFile));
        // The key is readable by its owner only, as the unit's credential sources are meant to be.
        QVERIFY(QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Takes the environment file's commented example line; exactly one must exist, and
        // everything after its first '=' becomes the BRELLOW_SIM_DTLS value.
        const QStringList example =
            readText(root(QStringLiteral("etc/brellow-sim/brellow-sim.env")))
                .split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^# BRELLOW_SIM_DTLS=--")));
        QCOMPARE(example.size(), 1);
        overrides.insert(QStringLiteral("BRELLOW_SIM_DTLS"),
                         example.first().section(QLatin1Char('='), 1));
    }

    QString error;
    const QStringList words = commandLine(overrides, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    // The first word is the program, expected to resolve into the unpacked tree.
    QCOMPARE(words.first(), root(QStringLiteral("usr/bin/brellow-sim")));
    const QString users = QDir(credentialsDirectory()).filePath(QStringLiteral("users"));
    QVERIFY2(words.contains(users), qPrintable(words.join(' ')));
    // The key's credential path appears in the arguments only when the DTLS row has filled in
    // BRELLOW_SIM_DTLS.
    QCOMPARE(words.contains(QDir(credentialsDirectory()).filePath(QStringLiteral("dtls-key"))),
             dtls);

    QProcess sim;
    // What UMask=, NoNewPrivileges= and MemoryDenyWriteExecute= ask of the process.
    sim.setChildProcessModifier([denyWriteExecute] {
        ::umask(0077);
        // _exit with 120 or 121 marks which restriction failed, apart from any exit code of the
        // server's own.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            ::_exit(120);
        if (denyWriteExecute && prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0, 0, 0) != 0)
            ::_exit(121);
    });
    sim.start(words.first(), words.mid(1));
    QVERIFY(sim.waitForStarted());
    QByteArray log;
    // Port 0 lets the kernel choose a port; the log line reports the one actually bound, and the
    // capture takes its number.
    const QRegularExpression listening(QStringLiteral(R"( listening 127\.0\.0\.1:(\d+)\n)"));
    // Output is accumulated because each read drains the pipe; the wait also ends early if the
    // server exits, and the check below then reports why.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     log += sim.readAllStandardOutput();
                     return listening.match(QString::fromUtf8(log)).hasMatch() ||
                            sim.state() == QProcess::NotRunning;
                 },
                 10000),
             log.constData());
    const QRegularExpressionMatch bound = listening.match(QString::fromUtf8(log));
    QVERIFY2(bound.hasMatch(), qPrintable(QString::fromUtf8(log + sim.readAllStandardError())));
    // The server reports one account loaded from the users file in the credentials directory.
    QVERIFY2(log.contains(" accounts 1 " + users.toUtf8()), log.constData());

    QUdpSocket client;
    // Connecting the UDP socket sets its default peer, so write() can send without an address.
    client.connectToHost(QHostAddress::LocalHost, bound.captured(1).toUShort());
    QVERIFY(client.waitForConnected(1000));
    QList<QJsonObject> inbox;
    // Each datagram is parsed as one JSON object; a datagram that is not JSON becomes an empty
    // object and matches no cmd.
    connect(&client, &QUdpSocket::readyRead, this, [&] {
        while (client.hasPendingDatagrams())
            inbox.append(QJsonDocument::fromJson(client.receiveDatagram().data()).object());
    });
    // Waits up to 5 seconds for a message with this cmd and removes the first one; an empty object
    // means none came.
    const auto take = [&](QLatin1StringView cmd) {
        const auto find = [&] {
            for (int i = 0; i < inbox.size(); ++i) {
                if (inbox.at(i).value(Messages::Cmd).toString() == cmd)
                    return i;
            }
            return -1;
        };
        return QTest::qWaitFor([&] { return find() >= 0; }, 5000) ? inbox.takeAt(find())
                                                                  : QJsonObject();
    };

    const QJsonObject login{{Messages::Cmd, Messages::Login},
                            {Messages::Username, Accounts::demoUser()},
                            {Messages::Password, Accounts::digest(Accounts::demoPassword())}};
    client.write(QJsonDocument(login).toJson(QJsonDocument::Compact));
    if (dtls) {
        // DTLS only: the clear-text login is dropped unanswered. (tst_dtlsserver logs in.)
        QVERIFY2(log.contains(" certificate sim.test names sim.test "), log.constData());
        // The server logs the size of the datagram it dropped, which equals the compact JSON sent
        // above.
        const QByteArray ignored =
            " dtls 127.0.0.1:" + QByteArray::number(client.localPort()) + " ignored " +
            QByteArray::number(QJsonDocument(login).toJson(QJsonDocument::Compact).size()) +
            " bytes";
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         log += sim.readAllStandardOutput();
                         return log.contains(ignored);
                     },
                     5000),
                 log.constData());
        // An answer would have left before the line, over loopback: it is there to read.
        while (client.hasPendingDatagrams())
            inbox.append(QJsonDocument::fromJson(client.receiveDatagram().data()).object());
        QCOMPARE(inbox.size(), 0);
    } else {
        // Without DTLS the clear-text login is answered, and the session id shows the demo account
        // logged in.
        const QJsonObject ack = take(Messages::LoginAck);
        QVERIFY2(!ack.value(Messages::SessionId).toString().isEmpty(),
                 qPrintable(QString::fromUtf8(log + sim.readAllStandardOutput())));
        QJsonArray shipped;
        QVERIFY(MediaLinks::load(root(QStringLiteral("etc/brellow-sim/media-links.json")), &shipped,
                                 &error));
        // The media links in the ack must match the shipped file, byte for byte as JSON.
        QCOMPARE(ack.value(Messages::MediaLinks).toArray(), shipped);
    }

    // systemctl stop: SIGTERM; a logged-in client hears that the server is gone.
    QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), SIGTERM), 0);
    if (!dtls)
        QVERIFY(!take(Messages::ShutdownAck).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 5000);
    // SIGTERM must end in a normal exit with code 0, not death by signal.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    log += sim.readAllStandardOutput();
    // Log lines are read after the exit as well; the last line reports the stop by SIGTERM with no
    // malformed datagrams counted.
    QVERIFY2(log.contains(" stopped SIGTERM malformed=0\n"), log.constData());
}

QTEST_GUILESS_MAIN(TestSimService)
#include "tst_simservice.moc"
