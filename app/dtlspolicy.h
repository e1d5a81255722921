#pragma once

#include <app/localizedtext.h>
#include <app/sitesettings.h>
#include <net/dtlslink.h>
#include <net/linkfailure.h>

#include <QString>

namespace Brellow {

class ServerAddress;

// Whether Brellow speaks DTLS to the server, and whom it trusts there: the site
// file's "dtls", "caCertificates" and "serverName" keys. Also the words for a
// certificate that does not pass, for the agent's box and for the log.
class DtlsPolicy
{
public:
    // From the site's keys; serverName defaults to the host of `server`.
    static DtlsPolicy fromSite(const SiteSettings &site, const ServerAddress &server);

    bool isEnabled() const { return m_enabled; }
    // False when an authorities' file cannot be used, or this Qt has no DTLS;
    // error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    LocalizedText error() const { return m_error; }
    DtlsLink::Settings settings() const { return m_settings; }
    // One line for the log.
    QString description() const;

    static LocalizedText failureText(const LinkFailure &failure);

private:
    bool m_enabled = false;
    DtlsLink::Settings m_settings;
    QString m_caFile;
    QString m_siteFile;
    LocalizedText m_error;
};

} // namespace Brellow
