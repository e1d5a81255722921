#include <tests/support/dtlsterminator.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUdpSocket>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace TestSupport {

namespace {

quint16 freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

// Whether any process of the group still runs (zombies aside): a forked child that
// still holds its association would swallow datagrams meant to find the port closed.
bool groupRuns(pid_t group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the command may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == group && fields.at(0) != "Z")
            return true;
    }
    return false;
}

} // namespace

DtlsTerminator::~DtlsTerminator()
{
    kill();
}

bool DtlsTerminator::start(const QString &bundle, quint16 backendPort, quint16 port)
{
    kill();
    m_port = port ? port : freeUdpPort();
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        // A process group of its own, so that kill() reaches the forked children;
        // the terminator dies with the test, and its idle children after -T.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    const QString listen =
        bundle.isEmpty()
            ? QStringLiteral("UDP4-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(m_port)
            : QStringLiteral(
                  "OPENSSL-DTLS-SERVER:%1,bind=127.0.0.1,reuseaddr,cert=%2,verify=0,fork")
                  .arg(m_port)
                  .arg(bundle);
    m_process.start(QStringLiteral("socat"),
                    {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("-T"),
                     QStringLiteral("60"), listen,
                     QStringLiteral("UDP4:127.0.0.1:%1").arg(backendPort)});
    if (!m_process.waitForStarted(10000)) {
        m_errorString = m_process.errorString();
        return false;
    }
    // socat -d -d says "listening on" once its socket is bound.
    QByteArray said;
    const QDeadlineTimer deadline(10000);
    while (!said.contains("listening on") && !deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            break;
        m_process.waitForReadyRead(100);
        said += m_process.readAllStandardError();
    }
    if (!said.contains("listening on")) {
        m_errorString = QStringLiteral("socat did not listen on %1: %2")
                            .arg(m_port)
                            .arg(QString::fromLocal8Bit(said));
        kill();
        return false;
    }
    return true;
}

bool DtlsTerminator::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void DtlsTerminator::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    const qint64 group = m_process.processId();
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
    m_process.waitForFinished(5000);
    const QDeadlineTimer deadline(5000);
    while (group > 0 && groupRuns(pid_t(group)) && !deadline.hasExpired())
        QThread::msleep(10);
}

} // namespace TestSupport
