// brellow-bench: measures the real brellow from outside, as a user's tools would:
// memory and CPU of its process tree from /proc, its page through the
// remote-debugging endpoint, and its statistics server played by the bench.
// Prints a table and writes the same figures as JSON. Each measure is a file of
// its own in measures/; the runner runs those the command line asks for.
#include "benchoptions.h"
#include "benchutil.h"
#include "measure.h"
#include "runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Turns repeated NAME=VALUE options into an environment, splitting at the first '=', so "A=b=c"
// sets A to "b=c" and "A=" sets A to empty. A pair with no '=' or an empty name ("=x") clears *ok
// but the rest are still read; a repeated name keeps its last value.
QProcessEnvironment parseEnv(const QStringList &pairs, bool *ok)
{
    QProcessEnvironment env;
    *ok = true;
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *ok = false;
            continue;
        }
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return env;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Bench;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brellow-bench"));
    // The registered measures' names serve both the --only help text and the check below, so the
    // two cannot disagree.
    const QStringList allSections = Measure::names();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the real brellow from outside: start-up against a bare web view, "
                       "memory of its process "
                       "tree alone and beside other users' instances, idle CPU, datagram-to-page "
                       "latency, bursts and "
                       "streams of datagrams, and SIGTERM under load. Needs an X display; root to "
                       "create the other users."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("quick"), QStringLiteral("Shorter runs, for development.")},
        {QStringLiteral("brellow"), QStringLiteral("The brellow binary to measure."),
         QStringLiteral("path"), QStringLiteral(BRELLOW_PATH)},
        {QStringLiteral("bareview"), QStringLiteral("The bare web view binary."),
         QStringLiteral("path"), QStringLiteral(BAREVIEW_PATH)},
        {QStringLiteral("env"), QStringLiteral("Extra environment for brellow (repeatable)."),
         QStringLiteral("NAME=VALUE")},
        {QStringLiteral("bare-env"),
         QStringLiteral("Extra environment for the bare view (repeatable)."),
         QStringLiteral("NAME=VALUE")},
        {QStringLiteral("only"),
         QStringLiteral("Comma-separated sections: %1.").arg(allSections.join(QLatin1Char(','))),
         QStringLiteral("list")},
        {QStringLiteral("json"), QStringLiteral("Where to write the results."),
         QStringLiteral("file"), QStringLiteral("bench-results.json")},
        {QStringLiteral("stream-seconds"),
         QStringLiteral("Length of each sustained stream (default 60, quick 5)."),
         QStringLiteral("s")},
        {QStringLiteral("latency-seconds"),
         QStringLiteral("Length of each latency run (default 10, quick 3); longer runs "
                        "steady the p99."),
         QStringLiteral("s")},
        {QStringLiteral("users"),
         QStringLiteral("Further brellows, each as another user (default 3, quick 1)."),
         QStringLiteral("n")},
    });
    // process() also answers --help and stops on an unknown option before any option is read here.
    parser.process(app);

    Options options;
    options.quick = parser.isSet(QStringLiteral("quick"));
    // Quick values are set before the explicit options are read, so those win: --quick --users 2
    // runs two further users.
    if (options.quick) {
        options.users = 1;
        options.startupRuns = 3;
        options.settleMs = 5000;
        options.idleMs = 10000;
        options.latencyMs = 3000;
        options.streamMs = 5000;
        options.latestStateTimeoutMs = 30000;
    }
    options.brellow = parser.value(QStringLiteral("brellow"));
    options.bareview = parser.value(QStringLiteral("bareview"));
    options.jsonPath = parser.value(QStringLiteral("json"));
    // Seconds become milliseconds; a text that is not a whole number reads as 0.
    if (parser.isSet(QStringLiteral("stream-seconds")))
        options.streamMs = parser.value(QStringLiteral("stream-seconds")).toInt() * 1000;
    if (parser.isSet(QStringLiteral("latency-seconds")))
        options.latencyMs = parser.value(QStringLiteral("latency-seconds")).toInt() * 1000;
    if (parser.isSet(QStringLiteral("users")))
        options.users = parser.value(QStringLiteral("users")).toInt();
    bool ok = false;
    options.env = parseEnv(parser.values(QStringLiteral("env")), &ok);
    bool bareOk = false;
    options.bareEnv = parseEnv(parser.values(QStringLiteral("bare-env")), &bareOk);
    // Both lists are parsed before the check, so one message covers a bad pair in either; the exit
    // code 2 is the same as for an unknown section.
    if (!ok || !bareOk) {
        note(QStringLiteral("--env and --bare-env take NAME=VALUE"));
        return 2;
    }
    // Without --only every section runs; empty items, such as one left by a trailing comma, are
    // skipped.
    const QStringList only =
        parser.isSet(QStringLiteral("only"))
            ? parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts)
            : allSections;
    // An unknown name stops the run before any measure starts.
    for (const QString &section : only) {
        if (!allSections.contains(section)) {
            note(QStringLiteral("unknown section %1").arg(section));
            return 2;
        }
        options.sections.insert(section);
    }
    // The runner's result becomes the process's exit code.
    return Runner(options).run();
}
