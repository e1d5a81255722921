// DTLS beside plain UDP in one run: start-up to the loaded page, PSS of the first
// logged-in Brellow, and datagram to page at 100 and 10,000 a second, each with the
// site's dtls=true through socat in front of the bench's server and without. The
// latencies also through socat as a plain forwarder: the terminator's hop alone,
// which a site's DTLS path has too, apart from what DTLS costs.
#include "benchutil.h"
#include "measure.h"
#include "runner.h"

#include "procstats.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <unistd.h>

namespace Bench {
namespace {

using Link = Runner::Link;

// Runs three phases in a fixed order: the start-up timing, then the memory and latency figures for
// each link, then the printed rows. Each phase needs Runner::setLink to have built the terminator
// and the forwarder first.
class Dtls : public Measure
{
public:
    QString name() const override { return QStringLiteral("dtls"); }

    void run(Runner &bench) override
    {
        const QString section = QStringLiteral("dtls");
        QString error;
        // Setting each link once here builds the DTLS terminator and the forwarder before any
        // timing starts. The chain stops at the first failure, so the error row holds that link's
        // reason.
        if (!bench.setLink(Link::Dtls, &error) || !bench.setLink(Link::PlainForwarded, &error) ||
            !bench.setLink(Link::Plain, &error)) {
            bench.add(section, QStringLiteral("error"), error);
            return;
        }
        QJsonObject json;
        Figures plain;
        Figures dtls;
        Figures forwarded;
        if (!startup(bench, &plain, &dtls))
            return;
        // Each setLink here changes the link and so drops the previous logged-in instance, which
        // gives every link its own Brellow. A failed login breaks off the loop and leaves the
        // later links' figures at their NaN and zero defaults.
        for (const Link link : {Link::Plain, Link::Dtls, Link::PlainForwarded}) {
            Figures &figures = link == Link::Plain ? plain : link == Link::Dtls ? dtls : forwarded;
            bench.setLink(link, &error);
            if (!loggedIn(bench, &figures))
                break;
        }
        // Leaves the bench on the plain link for the measures after this one; switching away from
        // the forwarder also drops its instance.
        bench.setLink(Link::Plain, &error);

        // The ratio is DTLS over plain: plain 2.0 ms and DTLS 3.0 ms give 1.50. A plain figure of
        // zero gives an infinite or NaN ratio rather than an error.
        const auto row = [&](const QString &metric, double a, double b, const QString &unit,
                             int decimals) {
            bench.add(section, metric,
                      QStringLiteral("plain %1 %3, DTLS %2 %3 (ratio %4)")
                          .arg(fmt(a, decimals), fmt(b, decimals), unit, fmt(b / a, 2)));
            json.insert(metric, QJsonObject{{QStringLiteral("plain"), a},
                                            {QStringLiteral("dtls"), b},
                                            {QStringLiteral("ratio"), b / a}});
        };
        row(QStringLiteral("start-up to loaded page, median of %1")
                .arg(bench.options().startupRuns),
            plain.startupMs, dtls.startupMs, QStringLiteral("ms"), 1);
        row(QStringLiteral("PSS, logged in and idle, first Brellow"), mib(plain.pssKiB),
            mib(dtls.pssKiB), QStringLiteral("MiB"), 1);
        // Both depend on which library pages other engine programs map at the time.
        row(QStringLiteral("private memory, the same"), mib(plain.privateKiB), mib(dtls.privateKiB),
            QStringLiteral("MiB"), 1);
        // This one does not: what the processes allocated themselves.
        row(QStringLiteral("anonymous memory, the same"), mib(plain.anonymousKiB),
            mib(dtls.anonymousKiB), QStringLiteral("MiB"), 1);
        row(QStringLiteral("datagram to page at 100/s for 3 s right after the login, p99"),
            plain.earlyP99, dtls.earlyP99, QStringLiteral("ms"), 2);
        row(QStringLiteral("the same, max"), plain.earlyMax, dtls.earlyMax, QStringLiteral("ms"),
            2);
        // Index r is the order in which loggedIn appended to each list, so value(r, NAN) yields
        // NaN for a rate that a broken-off run never reached.
        for (int r = 0; r < Rates.size(); ++r) {
            const QString rate = QString::number(Rates.at(r));
            row(QStringLiteral("datagram to page at %1/s, p50").arg(rate), plain.p50.value(r, NAN),
                dtls.p50.value(r, NAN), QStringLiteral("ms"), 2);
            row(QStringLiteral("datagram to page at %1/s, p99").arg(rate), plain.p99.value(r, NAN),
                dtls.p99.value(r, NAN), QStringLiteral("ms"), 2);
            row(QStringLiteral("datagram to page at %1/s, max").arg(rate), plain.max.value(r, NAN),
                dtls.max.value(r, NAN), QStringLiteral("ms"), 2);
            bench.add(
                section, QStringLiteral("  plain through socat at %1/s, p50 / p99 / max").arg(rate),
                QStringLiteral("%1 / %2 / %3 ms")
                    .arg(fmt(forwarded.p50.value(r, NAN), 2), fmt(forwarded.p99.value(r, NAN), 2),
                         fmt(forwarded.max.value(r, NAN), 2)));
            json.insert(QStringLiteral("forwarded %1/s").arg(rate),
                        QJsonObject{{QStringLiteral("p50"), forwarded.p50.value(r, NAN)},
                                    {QStringLiteral("p99"), forwarded.p99.value(r, NAN)},
                                    {QStringLiteral("max"), forwarded.max.value(r, NAN)}});
        }
        if (!plain.note.isEmpty() || !dtls.note.isEmpty())
            bench.add(section, QStringLiteral("note"), plain.note + ' ' + dtls.note);
        bench.json().insert(section, json);
    }

private:
    // One link's results. Defaults (NaN for times, zero for memory, empty lists) mark what was
    // never measured; p50, p99 and max hold one entry per Rates index, in order.
    struct Figures
    {
        double startupMs = NAN;
        qint64 pssKiB = 0;
        qint64 privateKiB = 0;
        qint64 anonymousKiB = 0;
        QList<double> p50;
        QList<double> p99;
        QList<double> max;
        double earlyP99 = NAN;
        double earlyMax = NAN;
        QString note;
    };

    static inline const QList<int> Rates{100, 10000};

    // Brellow alone, plain and DTLS in turn, so that both see the same machine.
    static bool startup(Runner &bench, Figures *plain, Figures *dtls)
    {
        // Two slots indexed by int(link), so Link::Plain and Link::Dtls must convert to 0 and 1.
        QList<double> times[2];
        QString error;
        // Run -1 is a warm-up for both links whose times are dropped: startupRuns 5 makes six
        // starts of each link and a median over five.
        for (int run = -1; run < bench.options().startupRuns; ++run) {
            for (const Link link : {Link::Plain, Link::Dtls}) {
                bench.setLink(link, &error);
                QProcessEnvironment env = bench.options().env;
                env.insert(bench.linkEnvironment());
                if (geteuid() == 0)
                    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
                const QString home = bench.newHome();
                QDir().mkpath(home + QStringLiteral("/runtime"));
                WebProcess process;
                process.process().setStandardOutputFile(QString());
                // A failed start short-circuits to -1, so both a process that never started and a
                // page not loaded within 60 s end the whole measure.
                const qint64 loaded =
                    process.start(bench.options().brellow, bench.serverArguments(), home, env)
                        ? process.waitForLoadedPage(60000)
                        : -1;
                if (loaded < 0) {
                    bench.add(QStringLiteral("dtls"), QStringLiteral("error"), process.lastError());
                    return false;
                }
                // Subtracting startedAtUs and dividing by 1000 gives milliseconds: 1,250,000 µs
                // after the start is 1250.0 ms.
                if (run >= 0)
                    times[int(link)] << (loaded - process.startedAtUs()) / 1000.0;
                process.terminate(10000);
            }
        }
        plain->startupMs = median(times[int(Link::Plain)]);
        dtls->startupMs = median(times[int(Link::Dtls)]);
        return true;
    }

    // Fills one link's figures from the current link's main instance in a fixed order: early
    // burst, settle, memory, a fresh clock offset, then each rate. False leaves the rest at their
    // defaults.
    static bool loggedIn(Runner &bench, Figures *figures)
    {
        if (!bench.readyMain())
            return false;
        qint64 offset = 0;
        if (!bench.measureClockOffset(bench.main(), &offset))
            return false;
        // The first seconds after the login, while the page settles into its new face.
        const Runner::Latency early = bench.latency(100, 300, 4000000, offset);
        // latency() returns the list sorted, so its last entry is the maximum; an empty list means
        // nothing was shown, hence NaN.
        figures->earlyP99 = percentile(early.latenciesMs, 99);
        figures->earlyMax = early.latenciesMs.isEmpty() ? NAN : early.latenciesMs.last();
        // The early burst may have left the page busy; readyMain then restarts Brellow, so the
        // memory figures may come from a newer instance than the early ones.
        if (!bench.readyMain())
            return false;
        pause(bench.options().settleMs);
        figures->pssKiB = bench.treePss({bench.main()});
        figures->privateKiB = ProcStats::privateKiB(ProcStats::tree(bench.main()->pid()));
        figures->anonymousKiB = ProcStats::anonymousKiB(ProcStats::tree(bench.main()->pid()));
        figures->note = bench.memoryNote();
        if (!bench.measureClockOffset(bench.main(), &offset))
            return false;
        for (int r = 0; r < Rates.size(); ++r) {
            const int rate = Rates.at(r);
            // Datagrams for the options' latency time: 10,000/s over a latencyMs of 5000 gives
            // 50,000; the qint64 keeps the product out of int range.
            const qint64 count = qint64(rate) * bench.options().latencyMs / 1000;
            const Runner::Latency result =
                bench.latency(rate, count, 5000000 + 1000000 * r, offset);
            figures->p50 << percentile(result.latenciesMs, 50);
            figures->p99 << percentile(result.latenciesMs, 99);
            figures->max << (result.latenciesMs.isEmpty() ? NAN : result.latenciesMs.last());
            if (!bench.readyMain())
                return false;
        }
        return true;
    }
};

const Measure::Registration<Dtls> registration(45);

} // namespace
} // namespace Bench
