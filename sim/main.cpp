/*
 * Parses the command line, starts the simulated server on the requested address, logs its start,
 * and runs the event loop until SIGINT or SIGTERM. Help, version and option errors end the program
 * before any socket is opened, with the exit code SimOptions chose. A failure to listen exits with
 * 1. On a signal, server.shutdown() runs, a stopped note with the malformed-datagram count is
 * written, and the event loop ends with 0.
 */
#include <common/signalwatcher.h>
#include <sim/simlog.h>
#include <sim/simoptions.h>
#include <sim/simserver.h>

#include <QCoreApplication>
#include <QSslCertificate>

#include <csignal>
#include <cstdio>

using namespace Brellow;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brellow-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRELLOW_SIM_VERSION));

    SimOptions options;
    if (options.parse(QCoreApplication::arguments()) == SimOptions::Outcome::Exit) {
        // Help and version text go to stdout with exit code 0; error messages go to stderr.
        std::FILE *out = options.exitCode() == 0 ? stdout : stderr;
        std::fputs(options.message().toLocal8Bit().constData(), out);
        return options.exitCode();
    }

    // Watch the signals before anyone can learn the port and expect an orderly shutdown.
    SignalWatcher signalWatcher({SIGINT, SIGTERM});

    SimLog log(stdout);
    log.setQuiet(options.quiet);
    SimServer server(options.config, &log);
    if (!server.listen(options.listenAddress, options.listenPort)) {
        std::fprintf(stderr, "brellow-sim: cannot listen on %s: %s\n",
                     qPrintable(SimLog::peerText(options.listenAddress, options.listenPort)),
                     qPrintable(server.errorString()));
        return 1;
    }

    // The lambda holds server and log by reference. That works because both live until main
    // returns after exec().
    QObject::connect(&signalWatcher, &SignalWatcher::signalled, &app, [&](int signalNumber) {
        server.shutdown();
        log.note(
            QStringLiteral("stopped"),
            QStringLiteral("%1 malformed=%2")
                .arg(signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"))
                .arg(server.malformedCount()));
        QCoreApplication::exit(0);
    });

    // Logs server.address() and server.port(), which for --listen ADDRESS:0 gives the port
    // actually bound.
    log.note(QStringLiteral("listening"), SimLog::peerText(server.address(), server.port()));
    // Logs the certificate from the DTLS configuration: its subject, its alternative names joined
    // by commas (or "-" if there are none), and its expiry in UTC.
    if (options.config.useDtls) {
        const QSslCertificate certificate = options.config.dtls.localCertificate();
        QStringList names;
        const auto alternatives = certificate.subjectAlternativeNames();
        for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it)
            names << it.value();
        log.note(QStringLiteral("certificate"),
                 QStringLiteral("%1 names %2 expires %3")
                     .arg(certificate.subjectDisplayName(),
                          names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(',')),
                          certificate.expiryDate().toUTC().toString(Qt::ISODate)));
    }
    if (options.builtInAccount)
        log.note(QStringLiteral("account"),
                 Accounts::demoUser() + QLatin1Char(' ') + Accounts::demoPassword());
    else
        log.note(
            QStringLiteral("accounts"),
            QStringLiteral("%1 %2").arg(options.config.accounts.size()).arg(options.usersFile));

    return app.exec();
}
