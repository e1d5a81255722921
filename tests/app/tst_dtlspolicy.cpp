/*
 * Tests two things about DtlsPolicy: how it reads the DTLS keys from the site settings, and how it
 * words a certificate check that fails. initTestCase builds two authority certificates in one
 * temporary folder. It joins them into both.pem and writes notes.txt, which holds no certificate.
 * Each row of fromSite points at these files through the DIR placeholder. fromSite writes each
 * row's keys into a fresh brellow.ini in a folder named by XDG_CONFIG_DIRS and then loads
 * SiteSettings, so it depends on the files initTestCase made. failureText fills one LinkFailure
 * with every field and checks the English wording, the closing sentence and the German
 * translation.
 */
#include <app/dtlspolicy.h>
#include <app/serveraddress.h>
#include <app/translations.h>
#include <tests/support/testcertificates.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Brellow;
using namespace TestSupport;

// The site's DTLS keys, their defaults and errors, and the words for a certificate
// that does not pass.
class TestDtlsPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fromSite_data();
    void fromSite();
    void failureText_data();
    void failureText();

private:
    // Holds the generated certificates for the whole test case. As a member it keeps the files
    // until the test object is destroyed, which comes after every row of fromSite has read them.
    QTemporaryDir m_dir;
};

void TestDtlsPolicy::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TestCertificates certificates(m_dir.path());
    // Two separate authorities are made so that both.pem can hold two certificates, and the row
    // "two authorities in one file" then counts 2.
    QVERIFY2(certificates.makeAuthority("ca"), qPrintable(certificates.errorString()));
    QVERIFY2(certificates.makeAuthority("other-ca"), qPrintable(certificates.errorString()));
    QFile both(m_dir.filePath("both.pem"));
    QFile ca(certificates.certificate("ca"));
    QFile other(certificates.certificate("other-ca"));
    // All three opens are checked at once, so if any one fails the test case stops before a
    // partial bundle is written.
    QVERIFY(both.open(QIODevice::WriteOnly) && ca.open(QIODevice::ReadOnly) &&
            other.open(QIODevice::ReadOnly));
    // Joining the two PEM texts gives one file with two certificates, which fromSite expects to
    // load as a list of size 2.
    both.write(ca.readAll() + other.readAll());
    QFile notPem(m_dir.filePath("notes.txt"));
    QVERIFY(notPem.open(QIODevice::WriteOnly));
    // Text without PEM markers, for the row where the file exists but yields no certificate and
    // the policy must come out invalid.
    notPem.write("not a certificate\n");
}

void TestDtlsPolicy::fromSite_data()
{
    QTest::addColumn<QByteArray>("site"); // in [General]; DIR is the certificates' folder
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<int>("authorities"); // 0: the system's
    QTest::addColumn<QString>("logged");  // in the description, or the error

    // An empty [General] group leaves DTLS off and the policy valid, and the description still
    // names the default key value.
    QTest::newRow("no keys") << QByteArray() << false << true << "" << 0 << "in clear (dtls=false)";
    QTest::newRow("dtls=false") << QByteArray("dtls=false\nserverName=x.test\n") << false << true
                                << "" << 0 << "in clear";
    // With only dtls=true, serverName falls back to the host of the server address parsed in
    // fromSite. No list of authorities is loaded, so the count is 0.
    QTest::newRow("dtls alone: the server's host, the system's authorities")
        << QByteArray("dtls=true\n") << true << true << "stats.example.org" << 0
        << "must name stats.example.org and come from the system's authorities";
    QTest::newRow("a name of its own")
        << QByteArray("dtls=true\nserverName=terminator.test\n") << true << true
        << "terminator.test" << 0 << "must name terminator.test";
    QTest::newRow("one authority")
        << QByteArray("dtls=true\ncaCertificates=DIR/ca.pem\n") << true << true
        << "stats.example.org" << 1 << "the authorities in DIR/ca.pem (1)";
    QTest::newRow("two authorities in one file")
        << QByteArray("dtls=true\ncaCertificates=DIR/both.pem\n") << true << true
        << "stats.example.org" << 2 << "(2)";
    // In invalid rows, logged is matched against the English error rather than the description,
    // and the serverName default is still filled in.
    QTest::newRow("a file that is not there")
        << QByteArray("dtls=true\ncaCertificates=DIR/missing.pem\n") << true << false
        << "stats.example.org" << 0
        << "The authorities' certificates \"DIR/missing.pem\" (caCertificates in";
    QTest::newRow("a file without a certificate")
        << QByteArray("dtls=true\ncaCertificates=DIR/notes.txt\n") << true << false
        << "stats.example.org" << 0 << "\"DIR/notes.txt\"";
    // Without dtls the other keys do nothing, a bad file included.
    QTest::newRow("a bad file without dtls")
        << QByteArray("caCertificates=DIR/missing.pem\n") << false << true << "" << 0 << "in clear";
}

void TestDtlsPolicy::fromSite()
{
    QFETCH(QByteArray, site);
    QFETCH(bool, enabled);
    QFETCH(bool, valid);
    QFETCH(QString, serverName);
    QFETCH(int, authorities);
    QFETCH(QString, logged);
    // The site text goes into a file, so the path is encoded as file-system bytes. logged is
    // compared as a QString, so it gets the plain path.
    site.replace("DIR", QFile::encodeName(m_dir.path()));
    logged.replace("DIR", m_dir.path());

    QTemporaryDir siteDir;
    QVERIFY(siteDir.isValid());
    // The file is placed at Brellow/brellow.ini inside the folder that XDG_CONFIG_DIRS is set to
    // below.
    QVERIFY(QDir(siteDir.path()).mkpath("Brellow"));
    QFile file(siteDir.filePath("Brellow/brellow.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each row's keys go under a [General] header, so a row with an empty byte array gives a group
    // with no keys.
    file.write("[General]\n" + site);
    file.close();
    // Set before SiteSettings::load so each row loads its own file. The variable stays set after
    // the row and is overwritten by the next one.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(siteDir.path()));

    // The host of this address is the serverName that is expected whenever a row names none of its
    // own.
    const ServerAddress server = ServerAddress::parse("stats.example.org:49999", "test");
    const DtlsPolicy policy = DtlsPolicy::fromSite(SiteSettings::load(), server);
    QCOMPARE(policy.isEnabled(), enabled);
    QCOMPARE(policy.isValid(), valid);
    // In every row, isValid and an empty error must agree.
    QCOMPARE(policy.error().isEmpty(), valid);
    QCOMPARE(policy.settings().serverName, serverName);
    QCOMPARE(int(policy.settings().caCertificates.size()), authorities);
    // A valid policy is checked through its description and an invalid one through the English
    // form of its error, so one column serves both.
    const QString text = valid ? policy.description() : policy.error().english();
    QVERIFY2(text.contains(logged), qPrintable(text));
}

void TestDtlsPolicy::failureText_data()
{
    QTest::addColumn<LinkFailure::Kind>("kind");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("authority") << LinkFailure::Kind::UnknownAuthority
                               << "\"cert.test\" was not issued by an authority"
                               << "nicht von einer Stelle ausgestellt";
    QTest::newRow("name") << LinkFailure::Kind::WrongName
                          << "\"cert.test\" is not made out to the name want.test"
                          << "nicht auf den Namen want.test";
    QTest::newRow("expired") << LinkFailure::Kind::Expired << "expired on 2026-01-02T03:04:05Z"
                             << "am 2026-01-02T03:04:05Z abgelaufen";
    QTest::newRow("not yet valid")
        << LinkFailure::Kind::NotYetValid << "is not valid before 2026-01-02T03:04:05Z"
        << "erst ab 2026-01-02T03:04:05Z";
    QTest::newRow("another error")
        << LinkFailure::Kind::Other << "cannot be verified: The certificate is revoked"
        << "lässt sich nicht prüfen: The certificate is revoked";
}

void TestDtlsPolicy::failureText()
{
    QFETCH(LinkFailure::Kind, kind);
    QFETCH(QString, english);
    QFETCH(QString, german);
    // One failure carries every field, so each kind's text can use whichever it needs: the
    // certificate and the expected name, the validity time, or the detail.
    LinkFailure failure;
    failure.kind = kind;
    failure.certificate = "cert.test";
    failure.expectedName = "want.test";
    // Given in UTC. The expected texts show it in ISO form with a trailing Z.
    failure.validity = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    failure.detail = "The certificate is revoked";
    // english() is read directly. translated() is read below, while German is installed.
    const LocalizedText text = DtlsPolicy::failureText(failure);
    QVERIFY2(text.english().contains(english), qPrintable(text.english()));
    // Every one says what Brellow did about it, and whom to tell.
    QVERIFY(text.english().endsWith(
        "Brellow did not connect, so as not to send anything in clear. Please tell your "
        "administrator."));

    // German is installed only around the call to translated(), and English is installed again
    // before any check. A failed check therefore does not leave later rows in German.
    Translations::install(QCoreApplication::instance(), "de");
    const QString translated = text.translated();
    Translations::install(QCoreApplication::instance(), "en");
    QVERIFY2(translated.contains(german), qPrintable(translated));
    QVERIFY2(translated.contains("Administration"), qPrintable(translated));
}

QTEST_GUILESS_MAIN(TestDtlsPolicy)
#include "tst_dtlspolicy.moc"
