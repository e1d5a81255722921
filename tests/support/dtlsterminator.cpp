#include <tests/support/dtlsterminator.h>

#include <QDeadlineTimer>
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
}

} // namespace TestSupport
