#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>

namespace TestSupport {

// Debian's socat as a DTLS terminator on 127.0.0.1, as a site would put one in
// front of its statistics server: DTLS on one port, the datagrams inside in clear
// to a UDP server behind. Each client's handshake gets a child process of its
// own; all of them are this terminator's, and stop() ends them together.
class DtlsTerminator
{
public:
    DtlsTerminator() = default;
    ~DtlsTerminator();
    DtlsTerminator(const DtlsTerminator &) = delete;
    DtlsTerminator &operator=(const DtlsTerminator &) = delete;

    // Listens on 127.0.0.1:port (0: a free one) with `bundle` (certificate then
    // key) and forwards to 127.0.0.1:backendPort; true once it listens. Without a
    // bundle it forwards plain UDP the same way: the hop's own cost, without DTLS.
    bool start(const QString &bundle, quint16 backendPort, quint16 port = 0);
    // Kills the terminator and every child it forked, as a crash or a reboot would,
    // and returns once none of them runs.
    void kill();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString errorString() const { return m_errorString; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_errorString;
};

} // namespace TestSupport
