/*
 * Builds certificates for tests by running the openssl command, with every file placed in the
 * caller's folder under a name plus a fixed suffix. makeAuthority makes a key and a self-signed
 * certificate in one openssl call. makeServer writes an extension file, makes a key and a signing
 * request, and has the named authority sign that request. It then joins the certificate and key
 * into a bundle, so the authority must have been made first under that name. A failing step
 * records its reason in m_errorString and returns false, and files already written stay in the
 * folder.
 */
#include <tests/support/testcertificates.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace TestSupport {

namespace {
// The curve's parameters as openssl's -newkey wants them.
const QStringList newKey{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};
} // namespace

TestCertificates::TestCertificates(const QString &folder) : m_folder(folder)
{
}

QString TestCertificates::path(const QString &file) const
{
    // QDir::filePath joins the folder and the file with a separator, so certificate("ca") in
    // folder /tmp/x gives /tmp/x/ca.pem.
    return QDir(m_folder).filePath(file);
}

QString TestCertificates::certificate(const QString &name) const
{
    return path(name + QStringLiteral(".pem"));
}

QString TestCertificates::key(const QString &name) const
{
    return path(name + QStringLiteral(".key"));
}

QString TestCertificates::bundle(const QString &name) const
{
    return path(name + QStringLiteral("-bundle.pem"));
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    // Both channels are merged so that a failure message carries all of openssl's output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    const bool finished = process.waitForFinished(30000);
    // Success needs openssl to finish within 30 seconds, exit normally and return code 0.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // On a timeout or a failed start there is no finished output to read, so QProcess's own error
    // string is reported instead.
    m_errorString =
        QStringLiteral("openssl %1: %2")
            .arg(arguments.join(QLatin1Char(' ')),
                 finished ? QString::fromLocal8Bit(process.readAll()) : process.errorString());
    return false;
}

bool TestCertificates::makeAuthority(const QString &name)
{
    // With -x509, req writes a self-signed certificate for the new key rather than a request.
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                   QStringList{QStringLiteral("-keyout"), key(name), QStringLiteral("-out"),
                               certificate(name), QStringLiteral("-days"), QStringLiteral("30"),
                               QStringLiteral("-subj"),
                               QStringLiteral("/CN=Brellow test authority ") + name});
}

bool TestCertificates::makeServer(const QString &name, const QString &authority,
                                  const QString &dnsName, Validity validity)
{
    // The .csr and .ext files are intermediate and are left in the folder beside the others.
    const QString request = path(name + QStringLiteral(".csr"));
    const QString extensions = path(name + QStringLiteral(".ext"));
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)) {
        m_errorString = extensions + QStringLiteral(": ") + ext.errorString();
        return false;
    }
    // One line, e.g. subjectAltName=DNS:sim.test, which x509 reads through -extfile below.
    ext.write("subjectAltName=DNS:" + dnsName.toUtf8() + '\n');
    ext.close();

    // Without -x509, req writes a signing request for a fresh key. Its CN matches the DNS name.
    if (!openssl(QStringList{QStringLiteral("req")} + newKey +
                 QStringList{QStringLiteral("-keyout"), key(name), QStringLiteral("-out"), request,
                             QStringLiteral("-subj"), QStringLiteral("/CN=") + dnsName}))
        return false;
    // -days -1: the end lies a day before the start, so the certificate is out of date
    // from the moment it is made.
    if (!openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                  QStringLiteral("-CA"), certificate(authority), QStringLiteral("-CAkey"),
                  key(authority), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                  validity == Validity::Valid ? QStringLiteral("30") : QStringLiteral("-1"),
                  QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
                  certificate(name)}))
        return false;

    QFile certificateFile(certificate(name));
    QFile keyFile(key(name));
    QFile bundleFile(bundle(name));
    // A failure to open any of the three files is reported as the bundle not being writable.
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly) ||
        !bundleFile.open(QIODevice::WriteOnly)) {
        m_errorString = QStringLiteral("cannot write ") + bundle(name);
        return false;
    }
    // Certificate bytes first, then key bytes, the order the bundle format expects.
    bundleFile.write(certificateFile.readAll() + keyFile.readAll());
    return true;
}

} // namespace TestSupport
