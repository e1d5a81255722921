// Datagram to page: each update_stat's send time against the time the page showed its
// value, at 100, 1,000 and 10,000 datagrams a second.
#include "benchutil.h"
#include "measure.h"
#include "runner.h"

#include <QJsonObject>

#include <cmath>

namespace Bench {
namespace {

// Two phases on the main instance: a burst right after a fresh login, then the settled rates, each
// timed against a clock offset measured just before it.
class Latency : public Measure
{
public:
    QString name() const override { return QStringLiteral("latency"); }

    void run(Runner &bench) override
    {
        const QString section = QStringLiteral("latency");
        QJsonObject json;
        // The first seconds after a login, while the page settles into its new face;
        // then the same Brellow once settled.
        if (!bench.freshMain())
            return;
        WebProcess *page = bench.main();
        qint64 offset = 0;
        if (!bench.measureClockOffset(page, &offset)) {
            bench.add(section, QStringLiteral("error"), page->lastError());
            return;
        }
        // 300 datagrams at 100/s carrying values 900,000 to 900,299, below the first settled base
        // of 1,000,000.
        const Runner::Latency early = bench.latency(100, 300, 900000, offset);
        const double earlyP99 = percentile(early.latenciesMs, 99);
        const double earlyMax = early.latenciesMs.isEmpty() ? NAN : early.latenciesMs.last();
        json.insert(QStringLiteral("100 right after the login"),
                    QJsonObject{{QStringLiteral("shown"), int(early.latenciesMs.size())},
                                {QStringLiteral("p50_ms"), percentile(early.latenciesMs, 50)},
                                {QStringLiteral("p99_ms"), earlyP99},
                                {QStringLiteral("max_ms"), earlyMax}});
        bench.add(
            section, QStringLiteral("100/s for 3 s right after the login: p50 / p99 / max"),
            QStringLiteral("%1 / %2 / %3 ms (%4 of 300 shown)")
                .arg(fmt(percentile(early.latenciesMs, 50), 2), fmt(earlyP99, 2), fmt(earlyMax, 2))
                .arg(early.latenciesMs.size()));
        // If the burst left the page busy, readyMain restarts Brellow, which is why page is read
        // again from bench.main() below.
        if (!bench.readyMain())
            return;
        page = bench.main();
        pause(bench.options().settleMs);
        if (!bench.measureClockOffset(page, &offset)) {
            bench.add(section, QStringLiteral("error"), page->lastError());
            return;
        }
        const QList<int> rates{100, 1000, 10000};
        for (int r = 0; r < rates.size(); ++r) {
            const int rate = rates.at(r);
            // Same count rule for each rate: 1,000/s with a latencyMs of 3000 gives 3,000
            // datagrams.
            const qint64 count = qint64(rate) * bench.options().latencyMs / 1000;
            // Bases 1,000,000, 2,000,000 and 3,000,000 by rate index keep each phase's values
            // apart.
            const Runner::Latency result = bench.latency(rate, count, 1000000 * (r + 1), offset);
            const QList<double> &latencies = result.latenciesMs;
            const double p50 = percentile(latencies, 50);
            const double p99 = percentile(latencies, 99);
            // The list comes back sorted, so its last entry is the maximum; none shown gives NaN.
            const double max = latencies.isEmpty() ? NAN : latencies.last();
            json.insert(
                QString::number(rate),
                QJsonObject{{QStringLiteral("sent"), double(result.stats.sent)},
                            {QStringLiteral("send_failed"), double(result.stats.failed)},
                            {QStringLiteral("shown"), int(latencies.size())},
                            {QStringLiteral("p50_ms"), p50},
                            {QStringLiteral("p99_ms"), p99},
                            {QStringLiteral("max_ms"), max},
                            {QStringLiteral("clock_drift_us"), double(result.clockDriftUs)}});
            bench.add(section,
                      QStringLiteral("%1/s for %2 s: p50 / p99 / max")
                          .arg(rate)
                          .arg(bench.options().latencyMs / 1000),
                      QStringLiteral("%1 / %2 / %3 ms (%4 of %5 shown)")
                          .arg(fmt(p50, 2), fmt(p99, 2), fmt(max, 2))
                          .arg(latencies.size())
                          .arg(count));
        }
        json.insert(QStringLiteral("clock_offset_us"), double(offset));
        bench.json().insert(section, json);
    }
};

// Registers the measure at place 40, the key by which the runner orders its measures.
const Measure::Registration<Latency> registration(40);

} // namespace
} // namespace Bench
