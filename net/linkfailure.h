#pragma once

#include <QDateTime>
#include <QString>

namespace Brellow {

// Why an encrypted link to the statistics server could not be made: the server's
// certificate did not pass. Brellow then sends nothing, and the agent is told.
struct LinkFailure
{
    enum class Kind
    {
        UnknownAuthority, // issued by an authority not among those trusted
        WrongName,        // does not carry the name the server must have
        Expired,
        NotYetValid,
        Other // another verification error; `detail` holds its text
    };

    Kind kind = Kind::Other;
    // The certificate's subject (its common name), as the server presented it.
    QString certificate;
    // The name the certificate had to carry.
    QString expectedName;
    // The certificate's end of validity, or its start for NotYetValid.
    QDateTime validity;
    // Qt's English text of the verification error.
    QString detail;
};

} // namespace Brellow
