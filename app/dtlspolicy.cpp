/*
 * Turns the site file's dtls, serverName and caCertificates keys into the settings a DtlsLink is
 * made with, a log line, and an error for the agent, and words the certificate failures a link
 * reports. fromSite reads the keys in turn and stops at the first step that leaves nothing more to
 * read: a disabled link, a Qt without DTLS, or no authorities' file. Every text for the agent goes
 * through the local text(), so all share one translation context; description() is plain English
 * for the log.
 */
#include <app/dtlspolicy.h>

#include <app/serveraddress.h>

namespace Brellow {

namespace {

// lupdate reads the context from each QT_TRANSLATE_NOOP; this is the same one.
constexpr char Context[] = "Brellow::DtlsPolicy";

// Arguments are LocalizedText too, so a plain value or another translated sentence can fill a %n,
// as failureText does with its inner sentence.
LocalizedText text(const char *source, QList<LocalizedText> arguments = {})
{
    return LocalizedText(Context, source, std::move(arguments));
}

} // namespace

DtlsPolicy DtlsPolicy::fromSite(const SiteSettings &site, const ServerAddress &server)
{
    DtlsPolicy policy;
    policy.m_siteFile = site.fileName();
    policy.m_enabled = site.value(Setting::Dtls).toBool();
    // Disabled, the policy carries only the site file's name for description(); no error can
    // arise, so isValid() holds.
    if (!policy.m_enabled)
        return policy;
    const QString name = site.value(Setting::ServerName).toString().trimmed();
    // A blank serverName falls back to the host of the server address, so the certificate is
    // checked against the name connected to.
    policy.m_settings.serverName = name.isEmpty() ? server.host() : name;
    // Checked after serverName so that the name is set even here; the error returns before the
    // authorities are read, leaving m_caFile empty.
    if (!DtlsLink::isSupported()) {
        policy.m_error = text(QT_TRANSLATE_NOOP(
            "Brellow::DtlsPolicy",
            "The site asks for an encrypted link to the server (dtls), but this computer "
            "cannot make one: its Qt has no DTLS 1.2."));
        return policy;
    }
    policy.m_caFile = site.value(Setting::CaCertificates).toString().trimmed();
    // No file: caCertificates stays empty and description() speaks of the system's authorities.
    if (policy.m_caFile.isEmpty())
        return policy;
    policy.m_settings.caCertificates = QSslCertificate::fromPath(policy.m_caFile, QSsl::Pem);
    // A missing file, an unreadable one and one without a PEM certificate all end here, as
    // fromPath gives an empty list for each; the message names the path, the key and the file that
    // set it.
    if (policy.m_settings.caCertificates.isEmpty())
        policy.m_error =
            text(QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                                   "The authorities' certificates \"%1\" (%2 in %3) cannot be "
                                   "read or hold no certificate."),
                 {LocalizedText::value(policy.m_caFile),
                  LocalizedText::value(SettingsTable::key(Setting::CaCertificates)),
                  LocalizedText::value(site.fileHolding(Setting::CaCertificates))});
    return policy;
}

QString DtlsPolicy::description() const
{
    if (!m_enabled)
        return QStringLiteral("link: UDP in clear (%1=false)")
            .arg(SettingsTable::key(Setting::Dtls));
    // The count in brackets is how many certificates the file gave, so a file that yields fewer
    // than expected shows in the log.
    const QString authorities = m_caFile.isEmpty() ? QStringLiteral("the system's authorities")
                                                   : QStringLiteral("the authorities in %1 (%2)")
                                                         .arg(m_caFile)
                                                         .arg(m_settings.caCertificates.size());
    return QStringLiteral("link: DTLS 1.2 (%1 in %2), the server's certificate must name %3 and "
                          "come from %4")
        .arg(SettingsTable::key(Setting::Dtls), m_siteFile, m_settings.serverName, authorities);
}

LocalizedText DtlsPolicy::failureText(const LinkFailure &failure)
{
    const LocalizedText certificate = LocalizedText::value(failure.certificate);
    LocalizedText problem;
    // Every LinkFailure kind sets problem; the outer sentence then adds the same advice whatever
    // the kind.
    switch (failure.kind) {
    case LinkFailure::Kind::UnknownAuthority:
        problem = text(QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                                         "The server's certificate \"%1\" was not issued by an "
                                         "authority this computer trusts."),
                       {certificate});
        break;
    case LinkFailure::Kind::WrongName:
        problem = text(QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                                         "The server's certificate \"%1\" is not made out to "
                                         "the name %2."),
                       {certificate, LocalizedText::value(failure.expectedName)});
        break;
    case LinkFailure::Kind::Expired:
        // The date is written in UTC ISO form, so it reads the same whatever the agent's time zone
        // or language.
        problem = text(
            QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                              "The server's certificate \"%1\" expired on %2."),
            {certificate, LocalizedText::value(failure.validity.toUTC().toString(Qt::ISODate))});
        break;
    case LinkFailure::Kind::NotYetValid:
        problem = text(
            QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                              "The server's certificate \"%1\" is not valid before %2."),
            {certificate, LocalizedText::value(failure.validity.toUTC().toString(Qt::ISODate))});
        break;
    case LinkFailure::Kind::Other:
        problem = text(QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                                         "The server's certificate \"%1\" cannot be verified: %2"),
                       {certificate, LocalizedText::value(failure.detail)});
        break;
    }
    // The failure sentence fills %1, so the advice follows whichever problem was found.
    return text(QT_TRANSLATE_NOOP("Brellow::DtlsPolicy",
                                  "%1 Brellow did not connect, so as not to send anything in "
                                  "clear. Please tell your administrator."),
                {problem});
}

} // namespace Brellow
