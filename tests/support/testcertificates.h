#pragma once

#include <QString>

namespace TestSupport {

// Certificates for DTLS tests, made with openssl(1) in a folder the caller owns (a
// QTemporaryDir), so that no key lives in the repository and none outlives the test.
// Keys are EC P-256, unencrypted PEM: quick to make, and what Qt and socat both read.
//
// For a NAME the files are
//   NAME.pem         the certificate (PEM)
//   NAME.key         its private key (PEM)
//   NAME-bundle.pem  certificate then key, as socat's cert= wants it
// An authority's NAME.pem is what a client trusts (Brellow's caCertificates, socat's cafile=).
//
//   TestCertificates certificates(dir.path());
//   QVERIFY2(certificates.makeAuthority("ca"), qPrintable(certificates.errorString()));
//   QVERIFY(certificates.makeServer("server", "ca", "sim.test"));
//   QVERIFY(certificates.makeAuthority("other-ca"));
//   QVERIFY(certificates.makeServer("foreign", "other-ca", "sim.test"));
//   QVERIFY(certificates.makeServer("expired", "ca", "sim.test",
//                                   TestCertificates::Validity::Expired));
//   ... certificates.certificate("server"), certificates.key("server"),
//       certificates.certificate("ca")
class TestCertificates
{
public:
    enum class Validity
    {
        Valid,  // from now for 30 days
        Expired // ended a day before it began, so it is past its end from the start
    };

    explicit TestCertificates(const QString &folder);

    // A self-signed certificate authority (CN "Brellow test authority NAME").
    bool makeAuthority(const QString &name);
    // A server certificate with subject CN=dnsName and subjectAltName DNS:dnsName, issued
    // by the authority made before as `authority`.
    bool makeServer(const QString &name, const QString &authority, const QString &dnsName,
                    Validity validity = Validity::Valid);

    QString certificate(const QString &name) const;
    QString key(const QString &name) const;
    QString bundle(const QString &name) const;

    // What went wrong in the last make…() that returned false: openssl's command and output.
    QString errorString() const { return m_errorString; }

private:
    bool openssl(const QStringList &arguments);
    QString path(const QString &file) const;

    QString m_folder;
    QString m_errorString;
};

} // namespace TestSupport
