/*
 * Turns the command line into a SimOptions: the listen address and port, timings, limits, peer
 * behaviours, and the accounts, media links, script and DTLS configuration loaded from the named
 * files. parse() returns Run when the server may start, or Exit with a message and exit code for
 * help, version or any error. fail() is the error path and sets code 2. Numbers are range-checked
 * by parseNumber and --listen by parseListen. Checks run in a fixed order, and the first failure
 * ends parsing.
 */
#include <sim/simoptions.h>

#include <sim/dtlsserver.h>
#include <sim/medialinks.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSslSocket>

#include <limits>

namespace Brellow {

namespace {
// Shown by --help as the application description. It is trimmed before use, which drops the raw
// string's leading newline.
const char description[] = R"text(
Brellow's practice statistics server. It speaks Brellow's datagram protocol over UDP,
one JSON object per datagram, as a real statistics server would, and answers every
datagram from its listening port to the address and port it came from.

DTLS: with --dtls-certificate and --dtls-key the server speaks DTLS 1.2 only, for clients
with dtls=true and no terminator in between: one association per client address and port,
made after a cookie exchange; inside it every datagram is the plain protocol's. Datagrams
outside an association are not answered. The certificate file holds the server's
certificate in PEM, then any intermediate authorities; the key file its private key in PEM,
unencrypted.

Accounts: without --users the built-in account "demo" with password "demo" is active.
An accounts file holds one "USER MD5HEX" per line, the MD5 in hex of the password's
Latin-1 bytes, as the client sends it; blank lines and lines starting with # are skipped.

Requests: login, logout, ping, notransfer, test ("test" needs no session). A logout,
ping or notransfer whose session_id is missing, unknown or belongs to another client is
answered with "shutdown_ack", so that a client whose session is gone (server restart,
idle timeout) shows its login form again; no session is changed by it. Malformed
datagrams (not JSON, not an object, missing or unknown cmd, members of the wrong type)
are counted and ignored. One session per client address and port: a new login from
there replaces the old session. Sessions that send nothing for --idle-timeout end with
a "shutdown_ack". While --max-sessions sessions are open, logins from other clients are
refused with a "login_ack" without "session_id" (logged with the reason: full).

Less cooperative servers, for trying a client against them (all off by default):
--end-sessions-after ends each session that long after it opened, as a supervisor's
forced logout or a full server evicting old sessions would; --one-session-per-user ends
a user's session when the same user logs in from another client (one desk per user);
both tell the client with a "logout_ack" it did not ask for. --take-logins-after leaves
logins unanswered for that long after the start while "test" is answered (a server still
starting up). --answer-logins-late takes and answers each login that long after it came;
--answer-logins-twice sends every answer to a login twice.

Pushes after a login: "update_stat" at once and every --stat-interval, and calls as
"update_live" messages (start, the survey answers one by one, the outcome), or instead
the entries of --script. A script holds one JSON object per line,
  {"delay_ms": N, "msg": {...any JSON object...}}
the delay counted from the previous entry (the first from the login); blank lines and
lines starting with # are skipped; an empty script pushes nothing.

Log on stdout, one line per event, flushed at once:
  <yyyy-MM-ddThh:mm:ss.zzz local time> <kind> <rest>
  in PEER DATAGRAM      the datagram as received, control characters as \n \r \t \xNN;
                        a "password" member's value replaced by "(right, not shown)"
                        or "(wrong, not shown)" (whether it is the account's digest),
                        the request then written as compact JSON with sorted members;
                        a datagram that is no JSON object and may hold a password
                        (names one, or has 32 hex digits) replaced by
                        "(N bytes, not shown: ...)"
  out PEER JSON         compact JSON as sent
  ignored PEER REASON   a malformed datagram, or a login before --take-logins-after
  failed PEER REASON    a send that failed
  dtls PEER EVENT       with DTLS: handshake done (PROTOCOL, CIPHER) | ended: REASON
                        | ignored N BYTES: REASON | cookie exchange failed: REASON
  session PEER ID|- opened user U | closed logout|idle|replaced|shutdown|evicted|taken
                        | refused user U
                        | refused user U (full: N sessions)
  listening ADDRESS:PORT    at start; the bound port also for --listen ADDRESS:0
  certificate SUBJECT ...   at start with DTLS: the server certificate's names, expiry
  account USER PASSWORD | accounts N FILE    at start
  logins N/s            with --login-rate: N login datagrams arrived in the second
                        just over (written only for seconds with logins)
  stopped SIGNAL malformed=N    at shutdown
PEER is ADDRESS:PORT. --quiet keeps only the start and stop lines and the logins lines.

SIGINT or SIGTERM sends "shutdown_ack" to every session's client and exits with 0.
Exit codes: 0 done, 1 cannot listen, 2 bad command line or file.)text";

// Parses as a 64-bit value first, so a number beyond the int range is refused rather than wrapped.
// "3000000000" exceeds the int maximum and fails; "-1" fails against minimum 0; "abc" fails with
// ok false. *value is left unchanged on any failure.
bool parseNumber(const QString &text, int minimum, int *value)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok);
    if (!ok || parsed < minimum || parsed > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(parsed);
    return true;
}
} // namespace

bool SimOptions::parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // A value of -1 means there is no colon; 0 means there is nothing before it.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false; // an IPv6 address needs brackets to tell it from the port
    QHostAddress parsedAddress;
    if (!parsedAddress.setAddress(host))
        return false;
    // Brackets and an IPv6 address must go together, in both directions.
    if (bracketed != (parsedAddress.protocol() == QAbstractSocket::IPv6Protocol))
        return false;
    bool ok = false;
    // An empty or non-numeric port fails toUInt. Port 0 passes and later asks for a free port.
    const uint parsedPort = text.mid(colon + 1).toUInt(&ok);
    if (!ok || parsedPort > 65535)
        return false;
    *address = parsedAddress;
    *port = static_cast<quint16>(parsedPort);
    return true;
}

// The outputs are written only when their own check succeeds, so fields for options that are not
// given keep their defaults.
SimOptions::Outcome SimOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description).trimmed());
    // Help and version are checked by hand after parse(), because parse(), unlike process(), does
    // not act on them.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // The help texts quote these default-constructed values, so they follow any change to
    // SimTimings' defaults.
    const SimTimings defaults;
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Listen on ADDRESS:PORT (default 127.0.0.1:%1; port 0 picks a free one).")
            .arg(defaultPort),
        QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption usersOption(
        QStringLiteral("users"), QStringLiteral("Accounts file instead of the demo account."),
        QStringLiteral("FILE"));
    const QCommandLineOption mediaLinksOption(
        QStringLiteral("media-links"),
        QStringLiteral("Call reasons sent at login, a JSON array of [value, text] pairs "
                       "(default: a built-in list)."),
        QStringLiteral("FILE"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"),
        QStringLiteral("Replay this script to each client after its login instead of "
                       "generated figures and calls."),
        QStringLiteral("FILE"));
    const QCommandLineOption statOption(
        QStringLiteral("stat-interval"),
        QStringLiteral("Milliseconds between update_stat pushes (default %1).")
            .arg(defaults.statIntervalMs),
        QStringLiteral("MS"));
    const QCommandLineOption firstCallOption(
        QStringLiteral("first-call"),
        QStringLiteral("Milliseconds from a login to the first call (default %1).")
            .arg(defaults.firstCallMs),
        QStringLiteral("MS"));
    const QCommandLineOption answerStepOption(
        QStringLiteral("answer-step"),
        QStringLiteral("Milliseconds between a call's start, its answers and its outcome "
                       "(default %1).")
            .arg(defaults.answerStepMs),
        QStringLiteral("MS"));
    const QCommandLineOption callIntervalOption(
        QStringLiteral("call-interval"),
        QStringLiteral("Milliseconds from a call's outcome to the next call (default %1).")
            .arg(defaults.callIntervalMs),
        QStringLiteral("MS"));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("End a session that sends nothing for this many milliseconds "
                       "(default %1; 0: never).")
            .arg(SimConfig().idleTimeoutMs),
        QStringLiteral("MS"));
    const QCommandLineOption maxSessionsOption(
        QStringLiteral("max-sessions"),
        QStringLiteral("Refuse logins while this many sessions are open (default %1).")
            .arg(SimConfig().maxSessions),
        QStringLiteral("N"));
    const QCommandLineOption loginRateOption(
        QStringLiteral("login-rate"),
        QStringLiteral("Log once a second how many login datagrams arrived in that second "
                       "(\"logins N/s\"; seconds without logins are not logged)."));
    const QCommandLineOption quietOption(
        QStringLiteral("quiet"),
        QStringLiteral("Log no datagrams and sessions, only the start and stop lines "
                       "(and the --login-rate lines)."));
    const QCommandLineOption dtlsCertificateOption(
        QStringLiteral("dtls-certificate"),
        QStringLiteral("Speak DTLS only, with this PEM certificate (and chain); needs "
                       "--dtls-key."),
        QStringLiteral("FILE"));
    const QCommandLineOption dtlsKeyOption(
        QStringLiteral("dtls-key"),
        QStringLiteral("The PEM private key of --dtls-certificate, unencrypted."),
        QStringLiteral("FILE"));
    const QCommandLineOption endSessionsOption(
        QStringLiteral("end-sessions-after"),
        QStringLiteral("End each session this many milliseconds after it opened, with an "
                       "unasked \"logout_ack\" (default 0: never)."),
        QStringLiteral("MS"));
    const QCommandLineOption oneSessionOption(
        QStringLiteral("one-session-per-user"),
        QStringLiteral("A user's login ends that user's session at another client, with an "
                       "unasked \"logout_ack\"."));
    const QCommandLineOption takeLoginsOption(
        QStringLiteral("take-logins-after"),
        QStringLiteral("Leave logins unanswered for this many milliseconds after the start "
                       "(default 0)."),
        QStringLiteral("MS"));
    const QCommandLineOption lateOption(
        QStringLiteral("answer-logins-late"),
        QStringLiteral("Take and answer each login this many milliseconds after it came "
                       "(default 0)."),
        QStringLiteral("MS"));
    const QCommandLineOption twiceOption(QStringLiteral("answer-logins-twice"),
                                         QStringLiteral("Send every answer to a login twice."));
    parser.addOptions({listenOption, usersOption, mediaLinksOption, scriptOption, statOption,
                       firstCallOption, answerStepOption, callIntervalOption, idleOption,
                       maxSessionsOption, loginRateOption, quietOption, dtlsCertificateOption,
                       dtlsKeyOption, endSessionsOption, oneSessionOption, takeLoginsOption,
                       lateOption, twiceOption});

    // Unknown options and options missing their values end here, with exit code 2.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(helpOption)) {
        m_message = parser.helpText();
        return Outcome::Exit;
    }
    // The version text is built from the names that main sets before parsing.
    if (parser.isSet(versionOption)) {
        m_message = QCoreApplication::applicationName() + QLatin1Char(' ') +
                    QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return Outcome::Exit;
    }
    // The program takes no positional arguments, and the first stray one is named in the error.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"")
                        .arg(parser.positionalArguments().constFirst()));

    if (parser.isSet(listenOption) &&
        !parseListen(parser.value(listenOption), &listenAddress, &listenPort))
        return fail(QStringLiteral("--listen wants ADDRESS:PORT, e.g. 127.0.0.1:%1, not \"%2\"")
                        .arg(defaultPort)
                        .arg(parser.value(listenOption)));

    // A table of the millisecond options with their lower bounds: stat-interval and answer-step
    // need at least 1, and the others accept 0. Each entry writes straight into config.
    const struct
    {
        const QCommandLineOption &option;
        int minimum;
        int *value;
    } numbers[] = {
        {statOption, 1, &config.timings.statIntervalMs},
        {firstCallOption, 0, &config.timings.firstCallMs},
        {answerStepOption, 1, &config.timings.answerStepMs},
        {callIntervalOption, 0, &config.timings.callIntervalMs},
        {idleOption, 0, &config.idleTimeoutMs},
        {endSessionsOption, 0, &config.peer.endSessionsAfterMs},
        {takeLoginsOption, 0, &config.peer.takeLoginsAfterMs},
        {lateOption, 0, &config.peer.answerLoginsLateMs},
    };
    // --max-sessions is checked apart from the table because it is a count with its own message,
    // and its minimum is 1.
    if (parser.isSet(maxSessionsOption) &&
        !parseNumber(parser.value(maxSessionsOption), 1, &config.maxSessions))
        return fail(QStringLiteral("--max-sessions wants a whole number, at least 1"));
    // Only options that are set overwrite their field. The first bad value ends parsing, and the
    // option is named by its first name, for example --idle-timeout.
    for (const auto &number : numbers) {
        if (parser.isSet(number.option) &&
            !parseNumber(parser.value(number.option), number.minimum, number.value))
            return fail(QStringLiteral("--%1 wants a whole number of milliseconds, at least %2")
                            .arg(number.option.names().constFirst())
                            .arg(number.minimum));
    }

    QString error;
    // builtInAccount and usersFile are kept for main's start-up note about accounts.
    builtInAccount = !parser.isSet(usersOption);
    usersFile = parser.value(usersOption);
    if (builtInAccount)
        config.accounts = Accounts::demo();
    else if (!config.accounts.load(usersFile, &error))
        return fail(error);

    // The built-in list is set first, and MediaLinks::load is given it to fill in when
    // --media-links is set.
    config.mediaLinks = MediaLinks::builtIn();
    if (parser.isSet(mediaLinksOption) &&
        !MediaLinks::load(parser.value(mediaLinksOption), &config.mediaLinks, &error))
        return fail(error);

    // useScript follows the option even if loading then fails, but a failure ends the run anyway.
    config.useScript = parser.isSet(scriptOption);
    if (config.useScript && !config.script.load(parser.value(scriptOption), &error))
        return fail(error);

    // Either DTLS option on its own turns DTLS on, so a lone one is reported below instead of
    // being ignored.
    config.useDtls = parser.isSet(dtlsCertificateOption) || parser.isSet(dtlsKeyOption);
    if (config.useDtls) {
        if (!parser.isSet(dtlsCertificateOption) || !parser.isSet(dtlsKeyOption))
            return fail(QStringLiteral("--dtls-certificate and --dtls-key go together"));
        // The Qt TLS backend is checked before either file is read.
        if (!QSslSocket::isClassImplemented(QSsl::ImplementedClass::Dtls))
            return fail(QStringLiteral("DTLS is not available: Qt has no TLS backend with DTLS"));
        config.dtls = DtlsServer::serverConfiguration(parser.value(dtlsCertificateOption),
                                                      parser.value(dtlsKeyOption), &error);
        // Success is judged by the empty error string, because serverConfiguration returns a
        // default configuration on failure. Every earlier use of error returned before reaching
        // this point.
        if (!error.isEmpty())
            return fail(error);
    }

    // The plain switches are set last; they need no validation.
    config.logLoginRate = parser.isSet(loginRateOption);
    config.peer.oneSessionPerUser = parser.isSet(oneSessionOption);
    config.peer.answerLoginsTwice = parser.isSet(twiceOption);
    quiet = parser.isSet(quietOption);
    return Outcome::Run;
}

// Every error path sets exit code 2 and prefixes the message with the application name, ending it
// with a newline for main to print.
SimOptions::Outcome SimOptions::fail(const QString &message)
{
    m_exitCode = 2;
    m_message =
        QCoreApplication::applicationName() + QStringLiteral(": ") + message + QLatin1Char('\n');
    return Outcome::Exit;
}

} // namespace Brellow
