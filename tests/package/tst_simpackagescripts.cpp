// brellow-sim's maintainer scripts. dpkg installs, upgrades, removes and purges the real
// package in a scratch root (--root with --force-script-chrootless: the scripts run here
// with DPKG_ROOT set, and deb-systemd-helper keeps its links and state under that root);
// systemd does not run there, so what the scripts ask of systemd is checked apart: the
// scripts run in a mount namespace of their own whose /run says that systemd runs, with
// systemctl, deb-systemd-helper and deb-systemd-invoke replaced by recorders.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unit name as both the scripts and systemctl refer to it.
const QString unit = QStringLiteral("brellow-sim.service");
// The link that enabling a unit wanted by multi-user.target creates, relative to the scratch root.
const QString enableLink =
    QStringLiteral("etc/systemd/system/multi-user.target.wants/brellow-sim.service");
// deb-systemd-helper's state file for the unit, relative to the scratch root. The checks below
// require it after an install and expect a purge to remove it.
const QString stateFile =
    QStringLiteral("var/lib/systemd/deb-systemd-helper-enabled/brellow-sim.service.dsh-also");

// exitCode stays -1 when the tool timed out or crashed.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a tool with standard error merged into standard output and a one-minute limit. A tool that
// hangs is killed and named in the output.
Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.output = program + QStringLiteral(" did not finish");
        return r;
    }
    // Standard error is already merged, so readAll returns both streams.
    r.output = QString::fromUtf8(p.readAll());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// The mode's permission bits in octal, as ls and chmod write them.
QString permissions(const QString &path)
{
    struct stat status;
    // A missing file yields "missing", so a comparison with "600" fails with a readable value.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    // The 07777 mask keeps the permission bits and drops the file type. For example, st_mode
    // 0100600 becomes "600".
    return QString::number(status.st_mode & 07777, 8);
}

} // namespace

class TestSimPackageScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lifeCycleInAScratchRoot();
    void askOfSystemd_data();
    void askOfSystemd();

private:
    // A path inside the test's temporary directory.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // A path inside the scratch root. With the default empty argument it is the root itself, which
    // dpkg() passes as --root.
    QString root(const QString &relative = {}) const
    {
        return m_dir.filePath(QStringLiteral("root/") + relative);
    }
    Run dpkg(const QStringList &args) const;

    QTemporaryDir m_dir;
    // The brellow-sim archive under test.
    QString m_deb;
    // The rebuilt older archive made by initTestCase.
    QString m_olderDeb;
    // The Version field of m_deb, used to build and compare status strings.
    QString m_version;
};

void TestSimPackageScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir debs(QStringLiteral(BRELLOW_DEB_DIR));
    // Exactly one server archive must be present, so a leftover from an older build fails here
    // rather than being picked arbitrarily.
    const QStringList files = debs.entryList({QStringLiteral("brellow-sim_*.deb")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    m_deb = debs.filePath(files.first());
    const Run version =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Version")});
    QCOMPARE(version.exitCode, 0);
    m_version = version.output.trimmed();

    // The same package as the earlier release was: an older version without maintainer
    // scripts, its accounts file readable by all.
    const QString tree = path(QStringLiteral("older"));
    // dpkg-deb -R extracts both the file tree and the control members, the latter under DEBIAN, so
    // the package can be rebuilt after editing.
    Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-R"), m_deb, tree});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QFile control(tree + QStringLiteral("/DEBIAN/control"));
    QVERIFY(control.open(QIODevice::ReadOnly));
    QByteArray text = control.readAll();
    control.close();
    // Matches only a whole Version line preceded by another field. Appending ~older, for example
    // 1.2.0 becoming 1.2.0~older, makes dpkg order it before the real version.
    text.replace("\nVersion: " + m_version.toUtf8() + '\n',
                 "\nVersion: " + m_version.toUtf8() + "~older\n");
    QVERIFY(control.open(QIODevice::WriteOnly | QIODevice::Truncate));
    control.write(text);
    control.close();
    // QFile::remove fails if a script is missing, so the real package must ship all three.
    for (const char *script : {"postinst", "prerm", "postrm"})
        QVERIFY(QFile::remove(tree + QStringLiteral("/DEBIAN/") + QLatin1String(script)));
    // 0644, the mode the checks below expect to see replaced by 0600 on upgrade.
    QVERIFY(QFile::setPermissions(tree + QStringLiteral("/etc/brellow-sim/users"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    m_olderDeb = path(QStringLiteral("brellow-sim-older.deb"));
    // Gzip at level 1 only keeps the rebuild quick.
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-Zgzip"), QStringLiteral("-z1"),
                                         QStringLiteral("-b"), tree, m_olderDeb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

Run TestSimPackageScripts::dpkg(const QStringList &args) const
{
    // Its dependencies (Qt's libraries) are not in the scratch root's database.
    return run(QStringLiteral("dpkg"),
               QStringList{QStringLiteral("--root=") + root(), QStringLiteral("--log=/dev/null"),
                           QStringLiteral("--force-script-chrootless"),
                           QStringLiteral("--force-not-root"), QStringLiteral("--force-depends")} +
                   args);
}

void TestSimPackageScripts::lifeCycleInAScratchRoot()
{
    // An empty status and available file with these directories forms a dpkg database with no
    // packages installed.
    for (const char *dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "etc", "lib", "usr"})
        QVERIFY(QDir().mkpath(root(QLatin1String(dir))));
    for (const char *file : {"var/lib/dpkg/status", "var/lib/dpkg/available"}) {
        QFile f(root(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Prints, for example, "1.2.0 ii" for installed or "1.2.0 rc" for removed with configuration
    // kept. The abbreviation ends in a space for the error flag, which trimmed() drops.
    const auto status = [this] {
        return run(QStringLiteral("dpkg-query"),
                   {QStringLiteral("--admindir=") + root(QStringLiteral("var/lib/dpkg")),
                    QStringLiteral("-W"), QStringLiteral("-f=${Version} ${db:Status-Abbrev}"),
                    QStringLiteral("brellow-sim")})
            .output.trimmed();
    };

    // The earlier release, enabled by the administrator (systemctl works on a root without
    // systemd running).
    Run r = dpkg({QStringLiteral("-i"), m_olderDeb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(status(), m_version + QStringLiteral("~older ii"));
    // Enables the unit offline in the scratch root, creating enableLink before the package's
    // scripts ever see it.
    r = run(QStringLiteral("systemctl"),
            {QStringLiteral("--root=") + root(), QStringLiteral("enable"), unit});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QVERIFY(QFileInfo(root(enableLink)).isSymLink());
    // The older archive shipped the accounts file as 0644, the starting state the upgrade must
    // change.
    QCOMPARE(permissions(root(QStringLiteral("etc/brellow-sim/users"))), QStringLiteral("644"));

    // Upgraded: still enabled, its link on record for a purge, the accounts root's alone.
    r = dpkg({QStringLiteral("-i"), m_deb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(status(), m_version + QStringLiteral(" ii"));
    QVERIFY(QFileInfo(root(enableLink)).isSymLink());
    QVERIFY(QFileInfo::exists(root(stateFile)));
    // The upgrade must leave the accounts file at 0600 even though the older install left it at
    // 0644.
    QCOMPARE(permissions(root(QStringLiteral("etc/brellow-sim/users"))), QStringLiteral("600"));

    // Removed: the program and the unit are gone, the configuration stays.
    r = dpkg({QStringLiteral("-r"), QStringLiteral("brellow-sim")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    // "rc" means removed, with the configuration files still registered.
    QCOMPARE(status(), m_version + QStringLiteral(" rc"));
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("usr/bin/brellow-sim"))));
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("lib/systemd/system/") + unit)));
    QVERIFY(QFileInfo::exists(root(QStringLiteral("etc/brellow-sim/users"))));

    // Purged: no link, no state, no configuration left.
    r = dpkg({QStringLiteral("-P"), QStringLiteral("brellow-sim")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    // dpkg-query reports an unknown package on standard error, which is merged into the output
    // here.
    QVERIFY2(status().contains(QStringLiteral("no packages found")), qPrintable(status()));
    QVERIFY(!QFileInfo(root(enableLink)).isSymLink());
    QVERIFY(!QFileInfo(root(QStringLiteral("etc/systemd/system/") + unit)).isSymLink());
    QVERIFY(!QFileInfo::exists(root(stateFile)));
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("etc/brellow-sim"))));
    // A purge must remove deb-systemd-helper's state directories entirely, not just empty them.
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("var/lib/systemd/deb-systemd-helper-enabled"))));
    QVERIFY(!QFileInfo::exists(root(QStringLiteral("var/lib/systemd/deb-systemd-helper-masked"))));

    // Installed afresh: off until enabled, with the state a purge needs to find the link.
    r = dpkg({QStringLiteral("-i"), m_deb});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QCOMPARE(status(), m_version + QStringLiteral(" ii"));
    // A fresh install must not enable the unit, yet it must still write the state file checked
    // next.
    QVERIFY(!QFileInfo(root(enableLink)).isSymLink());
    QVERIFY(!QFileInfo(root(QStringLiteral("etc/systemd/system/") + unit)).isSymLink());
    QVERIFY(QFileInfo::exists(root(stateFile)));
    QCOMPARE(permissions(root(QStringLiteral("etc/brellow-sim/users"))), QStringLiteral("600"));
    // Purged again, so the state file written by the fresh install is also cleaned up.
    r = dpkg({QStringLiteral("-P"), QStringLiteral("brellow-sim")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QVERIFY(!QFileInfo::exists(root(stateFile)));
}

void TestSimPackageScripts::askOfSystemd_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("enabled");     // what deb-systemd-helper was-enabled answers
    QTest::addColumn<QStringList>("asks"); // deb-systemd-invoke's and systemctl's calls

    const QString reload = QStringLiteral("systemctl --system daemon-reload");
    // postinst configure with an empty previous version, as dpkg calls it on a first install.
    QTest::newRow("first install") << "postinst" << QStringList{"configure", ""} << false
                                   << QStringList{reload, "deb-systemd-invoke start " + unit};
    QTest::newRow("upgrade") << "postinst" << QStringList{"configure", "0.9"} << false
                             << QStringList{reload, "deb-systemd-invoke restart " + unit};
    QTest::newRow("upgrade, enabled") << "postinst" << QStringList{"configure", "0.9"} << true
                                      << QStringList{reload, "deb-systemd-invoke restart " + unit};
    // The prerm of an upgrade asks nothing of systemd; the restart comes later from postinst.
    QTest::newRow("before an upgrade")
        << "prerm" << QStringList{"upgrade", "1.1"} << true << QStringList{};
    QTest::newRow("removal") << "prerm" << QStringList{"remove"} << true
                             << QStringList{"deb-systemd-invoke stop " + unit};
    QTest::newRow("after removal")
        << "postrm" << QStringList{"remove"} << true << QStringList{reload};
    // A purge asks nothing of systemctl or deb-systemd-invoke; its deb-systemd-helper call is
    // checked separately at the end.
    QTest::newRow("purge") << "postrm" << QStringList{"purge"} << true << QStringList{};
}

void TestSimPackageScripts::askOfSystemd()
{
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);
    QFETCH(bool, enabled);
    QFETCH(QStringList, asks);
    // unshare --mount needs root, so without it every row is skipped rather than failed.
    if (::geteuid() != 0)
        QSKIP("a mount namespace of the test's own needs root");

    const QString control = path(QStringLiteral("control"));
    // The control members are extracted once and reused by every later row.
    if (!QFileInfo::exists(control)) {
        const Run e = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_deb, control});
        QVERIFY2(e.exitCode == 0, qPrintable(e.output));
    }
    const QString bin = path(QStringLiteral("recorders"));
    const QString record = path(QStringLiteral("asked"));
    // Cleared so that the calls of a previous row do not carry over.
    QFile::remove(record);
    QVERIFY(QDir().mkpath(bin));
    // Each recorder writes its name and arguments; the helper answers was-enabled as the
    // row says and debian-installed with yes.
    for (const char *name : {"systemctl", "deb-systemd-invoke", "deb-systemd-helper"}) {
        QFile recorder(bin + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(recorder.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each recorder appends "name arguments" to the file named by $ASKED, or by $HELPED for
        // the helper. The helper exits with $WAS_ENABLED for was-enabled and with 0 otherwise.
        recorder.write(QByteArray("#!/bin/sh\n") +
                       (qstrcmp(name, "deb-systemd-helper") == 0
                            ? QByteArray("echo \"$(basename \"$0\") $*\" >> \"$HELPED\"\n"
                                         "case \"$*\" in *was-enabled*) exit $WAS_ENABLED;; esac\n")
                            : QByteArray("echo \"$(basename \"$0\") $*\" >> \"$ASKED\"\n")) +
                       "exit 0\n");
        recorder.close();
        QVERIFY(recorder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DPKG_ROOT the scripts run against /, where only the recorders act.
    env.remove(QStringLiteral("DPKG_ROOT"));
    // The recorders come first on PATH, so they shadow the real tools.
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("ASKED"), record);
    env.insert(QStringLiteral("HELPED"), path(QStringLiteral("helped")));
    // The shell's exit code convention: 0 answers "enabled", 1 answers "not enabled".
    env.insert(QStringLiteral("WAS_ENABLED"), enabled ? QStringLiteral("0") : QStringLiteral("1"));
    // /run of this namespace alone says that systemd runs; the host's /run stays as it is.
    const QString shell =
        QStringLiteral("mount -t tmpfs none /run && mkdir -p /run/systemd/system && exec \"$@\"");
    // Private propagation keeps the tmpfs mount from reaching the host. The second "sh" becomes $0
    // of the inner shell, so "$@" is the script and its arguments.
    const Run r =
        run(QStringLiteral("unshare"),
            QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                        shell, QStringLiteral("sh"), control + QLatin1Char('/') + script} +
                arguments,
            env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    QFile asked(record);
    // No record file means no calls were made, which gives an empty list.
    const QStringList calls =
        asked.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(asked.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            : QStringList();
    QCOMPARE(calls, asks);

    // The package never enables the service itself; it keeps the links of an enabled one.
    QFile helpedFile(path(QStringLiteral("helped")));
    const QString helped =
        helpedFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(helpedFile.readAll()) : QString();
    helpedFile.remove();
    // deb-systemd-helper enable must be called exactly when postinst runs for a unit that was
    // already enabled, and never otherwise.
    QCOMPARE(helped.contains(QStringLiteral("deb-systemd-helper enable ")),
             script == QStringLiteral("postinst") && enabled);
    // A purge must ask deb-systemd-helper to purge the unit so that its links and state go away.
    if (arguments.first() == QStringLiteral("purge"))
        QVERIFY2(helped.contains(QStringLiteral("deb-systemd-helper purge ") + unit),
                 qPrintable(helped));
}

QTEST_GUILESS_MAIN(TestSimPackageScripts)
#include "tst_simpackagescripts.moc"
