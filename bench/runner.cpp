/*
 * Drives a bench run around the bench's own server: it starts Brellow instances in fresh homes,
 * logs them in, streams datagrams to them and reads back when the page showed each value. run
 * probes Brellow, opens the server and calls every wanted measure. The measures get the logged-in
 * main instance from readyMain or freshMain, and setLink decides whether it connects directly,
 * through the DTLS terminator or through the forwarder. Timing rests on an observer script that
 * stamps each page change with the page's wall clock, and on measureClockOffset, which maps those
 * stamps onto the bench's clock. Rows and JSON gather in m_rows and m_json until run prints and
 * writes them.
 */
#include "runner.h"

#include "benchutil.h"
#include "measure.h"
#include "procstats.h"

#include <net/messages.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace Bench {

namespace {
// Records, in a world of the bench's own, every change of the watched elements'
// text with the page's wall-clock time; the bench reads the records afterwards.
const char *const observerScript = R"JS((function(){
if (window.__bench) return 'present';
var b = window.__bench = {recId: '', rec: [], count: 0, watchId: '', watchText: '', seenAt: 0};
new MutationObserver(function (list) {
  var t = performance.timeOrigin + performance.now();
  for (var i = 0; i < list.length; i++) {
    var m = list[i];
    var el = m.target.nodeType === 3 ? m.target.parentNode : m.target;
    if (!el || !el.id) continue;
    var text;
    if (m.type === 'characterData') text = m.target.data;
    else if (m.addedNodes.length) { text = ''; for (var k = 0; k < m.addedNodes.length; k++) text += m.addedNodes[k].textContent; }
    else continue;
    if (el.id === b.recId) { b.count++; b.rec.push(+text, t); }
    if (el.id === b.watchId && text === b.watchText && !b.seenAt) b.seenAt = t;
  }
}).observe(document.body, {subtree: true, childList: true, characterData: true});
return 'installed';
})())JS";
} // namespace

Runner::Runner(const Options &options) : m_options(options)
{
}

// The extra instances are held as raw pointers and deleted here as well as at the end of run.
Runner::~Runner()
{
    clearExtras();
}

QStringList Runner::serverArguments() const
{
    // Without the option no arguments are given, so the chosen link's port is never passed to
    // Brellow.
    if (!m_serverOption)
        return {};
    // The port follows the current link; the terminator and the forwarder each relay to m_server's
    // port.
    const quint16 port = m_link == Link::Dtls             ? m_terminator->port()
                         : m_link == Link::PlainForwarded ? m_forwarder->port()
                                                          : m_server.port();
    return {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port)};
}

namespace {
// The name the server certificate is made for and the name the site settings tell Brellow to
// expect, so the two agree.
const QString DtlsServerName = QStringLiteral("stats.bench");
} // namespace

bool Runner::setLink(Link link, QString *error)
{
    // The certificates, site settings and terminator are made once and kept; later calls for Dtls
    // only switch the link.
    if (link == Link::Dtls && !m_terminator) {
        const QString folder = m_dir.filePath(QStringLiteral("dtls"));
        QDir().mkpath(folder + QStringLiteral("/site/Brellow"));
        m_certificates = std::make_unique<TestSupport::TestCertificates>(folder);
        if (!m_certificates->makeAuthority(QStringLiteral("ca")) ||
            !m_certificates->makeServer(QStringLiteral("server"), QStringLiteral("ca"),
                                        DtlsServerName)) {
            *error = m_certificates->errorString();
            // Reset so a later Dtls call makes the certificates again from scratch.
            m_certificates.reset();
            return false;
        }
        QFile site(folder + QStringLiteral("/site/Brellow/brellow.ini"));
        if (!site.open(QIODevice::WriteOnly) ||
            site.write(QStringLiteral("[General]\ndtls=true\ncaCertificates=%1\nserverName=%2\n")
                           .arg(m_certificates->certificate(QStringLiteral("ca")), DtlsServerName)
                           .toUtf8()) < 0) {
            *error = site.errorString();
            return false;
        }
        auto terminator = std::make_unique<TestSupport::DtlsTerminator>();
        // The terminator gets the server's certificate bundle and forwards to the server's port.
        if (!terminator->start(m_certificates->bundle(QStringLiteral("server")), m_server.port())) {
            *error = terminator->errorString();
            return false;
        }
        m_terminator = std::move(terminator);
    }
    if (link == Link::PlainForwarded && !m_forwarder) {
        auto forwarder = std::make_unique<TestSupport::DtlsTerminator>();
        // Started without a bundle, the same class serves as the plain forwarder to the server's
        // port.
        if (!forwarder->start(QString(), m_server.port())) {
            *error = forwarder->errorString();
            return false;
        }
        m_forwarder = std::move(forwarder);
    }
    // serverArguments and linkEnvironment only reach a newly started process, so a change of link
    // drops the main instance and the next readyMain starts one for the new link. Setting the same
    // link again keeps it.
    if (link != m_link)
        m_main.reset();
    // m_link changes only on success; a failed call leaves the previous link in place.
    m_link = link;
    return true;
}

QProcessEnvironment Runner::linkEnvironment() const
{
    QProcessEnvironment env;
    // Only Dtls needs the site settings that setLink wrote; the other links get an empty
    // environment.
    if (m_link == Link::Dtls)
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("dtls/site")));
    return env;
}

QString Runner::newHome()
{
    // Numbered from 1 and never reused (home1, home2, …), so no instance inherits another's saved
    // state.
    return m_dir.filePath(QStringLiteral("home%1").arg(++m_homes));
}

quint16 Runner::mainPeer() const
{
    // logIn treats 0 as no peer logged in under that name.
    return m_server.peerOf(QStringLiteral("bench1"));
}

void Runner::clearExtras()
{
    qDeleteAll(m_extra);
    m_extra.clear();
}

void Runner::add(const QString &section, const QString &metric, const QString &value)
{
    m_rows.append({section, metric, value});
    // Each row is also noted at once, so progress shows long before print.
    note(QStringLiteral("%1: %2 = %3").arg(section, metric, value));
}

QList<int> Runner::ourPids() const
{
    QList<int> pids;
    // A process that has not started (pid 0 or less) is skipped.
    if (m_main && m_main->pid() > 0)
        pids += ProcStats::tree(m_main->pid());
    for (WebProcess *extra : m_extra)
        if (extra->pid() > 0)
            pids += ProcStats::tree(extra->pid());
    return pids;
}

// Empty while nobody else maps Qt WebEngine; otherwise the warning that goes
// beside every memory figure.
QString Runner::memoryNote(const QList<int> &alsoOurs)
{
    // alsoOurs covers processes the caller owns outside main and the extras. Every foreign pid
    // found is kept in m_foreign, so print and the JSON flag memory as unreliable even if a later
    // note comes back empty.
    const QList<int> others = ProcStats::otherWebEngineProcesses(ourPids() + alsoOurs);
    for (const int pid : others)
        m_foreign.insert(pid);
    if (others.isEmpty())
        return {};
    QStringList names;
    for (const int pid : others)
        names << QStringLiteral("%1(%2)").arg(pid).arg(ProcStats::commandName(pid));
    return QStringLiteral("UNRELIABLE: other Qt WebEngine processes share its pages: %1")
        .arg(names.join(QLatin1Char(' ')));
}

qint64 Runner::treePss(const QList<WebProcess *> &processes, QList<qint64> *each)
{
    qint64 total = 0;
    for (WebProcess *process : processes) {
        // Each process counts with its whole tree, so the engine's helper processes are included;
        // each, if given, gets one value per process, in order.
        const qint64 pss = ProcStats::pssKiB(ProcStats::tree(process->pid()));
        if (each)
            each->append(pss);
        total += pss;
    }
    return total;
}

QJsonObject Runner::memoryDetail(WebProcess *page)
{
    QJsonObject detail;
    const QMap<QString, qint64> kinds = ProcStats::pssByKindKiB(ProcStats::tree(page->pid()));
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        detail.insert(it.key() + QStringLiteral("_kib"), double(it.value()));
    // The page's JavaScript heap and DOM, as the debugging endpoint reports them.
    const QJsonObject heap = page->cdp().call(QStringLiteral("Runtime.getHeapUsage"), {}, 30000);
    if (heap.contains(QStringLiteral("usedSize"))) {
        // The debugging endpoint reports bytes; dividing by 1024 gives KiB.
        detail.insert(QStringLiteral("js_used_kib"),
                      heap.value(QStringLiteral("usedSize")).toDouble() / 1024);
        detail.insert(QStringLiteral("js_total_kib"),
                      heap.value(QStringLiteral("totalSize")).toDouble() / 1024);
    }
    const QJsonObject dom = page->cdp().call(QStringLiteral("Memory.getDOMCounters"), {}, 30000);
    if (dom.contains(QStringLiteral("nodes")))
        detail.insert(QStringLiteral("dom_nodes"), dom.value(QStringLiteral("nodes")).toDouble());
    return detail;
}

bool Runner::probeServerOption()
{
    // Brellow may not know --help at all and simply start: give it a moment,
    // look for the option in what it prints, then end it.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen and without a sandbox, the probe needs neither a display nor user namespaces; its
    // own config folder keeps it away from any real settings.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("probe")));
    probe.setProcessEnvironment(env);
    // Merged channels, so help text on either stream is searched.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(m_options.brellow, {QStringLiteral("--help")});
    if (!probe.waitForStarted(5000))
        return false;
    // Waits at most 4 s. A Brellow that ignores --help is still running then and is killed, and
    // what it printed before that is searched too.
    probe.waitForFinished(4000);
    QByteArray text = probe.readAll();
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished(5000);
        text += probe.readAll();
    }
    return text.contains("--server");
}

bool Runner::prepareUser(int index, WebProcess::Account *account)
{
    const QString name = QStringLiteral("brellowbench%1").arg(index);
    // An existing user is used as it is and not deleted at the end; only users made here go into
    // m_createdUsers.
    passwd *entry = getpwnam(name.toLatin1().constData());
    if (!entry) {
        const int code = QProcess::execute(
            QStringLiteral("useradd"),
            {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
             QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"),
             QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), name});
        // Any non-zero exit of useradd, such as one for lack of root rights, counts as failure.
        if (code != 0)
            return false;
        m_createdUsers << name;
        entry = getpwnam(name.toLatin1().constData());
        if (!entry)
            return false;
    }
    account->name = name;
    account->uid = entry->pw_uid;
    account->gid = entry->pw_gid;
    return true;
}

std::unique_ptr<WebProcess> Runner::startBrellow(const QString &username,
                                                 const WebProcess::Account &account,
                                                 QJsonObject *info,
                                                 const QProcessEnvironment &extraEnv)
{
    const QString home = newHome();
    QDir().mkpath(home + QStringLiteral("/.config/Brellow"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    // The saved user name is the one the bench types: Brellow fills it in when
    // the page has loaded, whichever comes first.
    QFile ini(home + QStringLiteral("/.config/Brellow/brellow.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[General]\nloginUsername=%1\n").arg(username).toUtf8());
    ini.close();

    // Later inserts win: the link's environment over the options', and extraEnv over both.
    QProcessEnvironment env = m_options.env;
    env.insert(linkEnvironment());
    env.insert(extraEnv);
    bool sandbox = true;
    QString sandboxWhy;
    // An empty account name means the bench's own user, which keeps the sandbox unless it is root.
    if (account.name.isEmpty()) {
        if (geteuid() == 0) {
            sandbox = false;
            sandboxWhy = QStringLiteral("root");
        }
    } else {
        // The copied X authority file lets the other user reach the X display.
        const QString xauth = qEnvironmentVariable("XAUTHORITY");
        if (!xauth.isEmpty())
            QFile::copy(xauth, home + QStringLiteral("/.Xauthority"));
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"),
                           QStringLiteral("%1:%2").arg(account.uid).arg(account.gid), home});
        // Chromium's sandbox needs user namespaces for an ordinary user.
        const int userns = QProcess::execute(QStringLiteral("setpriv"),
                                             {QStringLiteral("--reuid=%1").arg(account.uid),
                                              QStringLiteral("--regid=%1").arg(account.gid),
                                              QStringLiteral("--clear-groups"),
                                              QStringLiteral("--"), QStringLiteral("unshare"),
                                              QStringLiteral("-U"), QStringLiteral("true")});
        // unshare -U true, run as that user, succeeds only where it may create a user namespace;
        // otherwise the sandbox is off from the first try.
        if (userns != 0) {
            sandbox = false;
            sandboxWhy = QStringLiteral("no user namespaces for %1").arg(account.name);
        }
    }
    // A QTWEBENGINE_DISABLE_SANDBOX already in the environment turns the sandbox off, recorded as
    // "--env" unless an earlier reason already did.
    if (env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")) && sandbox) {
        sandbox = false;
        sandboxWhy = QStringLiteral("--env");
    }

    const QStringList args = serverArguments();
    // At most two tries: a failed sandboxed start is retried with the sandbox off, while a start
    // that was already unsandboxed gets only one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!sandbox)
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        auto brellow = std::make_unique<WebProcess>();
        if (brellow->start(m_options.brellow, args, home, env, account) &&
            brellow->waitForLoadedPage(60000) >= 0) {
            // info is filled only on success, with who ran the instance, the sandbox state and its
            // reason.
            info->insert(QStringLiteral("user"),
                         account.name.isEmpty() ? QStringLiteral("(bench's own)") : account.name);
            info->insert(QStringLiteral("sandbox"),
                         sandbox ? QStringLiteral("on")
                                 : QStringLiteral("off: %1").arg(sandboxWhy));
            info->insert(QStringLiteral("page_world"), brellow->worldDescription());
            return brellow;
        }
        note(QStringLiteral("brellow as %1 did not show its page: %2")
                 .arg(account.name.isEmpty() ? QStringLiteral("the bench's user") : account.name,
                      brellow->lastError()));
        if (!sandbox)
            break;
        sandbox = false;
        sandboxWhy = QStringLiteral("the sandboxed start failed");
    }
    // Reached after every try failed; the notes above say why.
    return nullptr;
}

bool Runner::logIn(WebProcess *brellow, const QString &username)
{
    // Our own world: the page's main world may be shut to scripts, and the
    // program's link hook catches the click whichever world makes it.
    const QString click =
        QStringLiteral("(function(){document.querySelector('#username').value=%1;"
                       "document.querySelector('#password').value='bench';"
                       "document.querySelector('#login_button').click();return true;})()")
            .arg(QString::fromUtf8(
                     QJsonDocument(QJsonArray{username}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    // A login under this name counts only if it comes after this point: an
    // earlier instance may have used the same name.
    const int loginsBefore = m_server.logins();
    auto loggedIn = [&] {
        // Both are needed: a login newer than loginsBefore, and a peer the server knows under this
        // name.
        return m_server.logins() > loginsBefore && m_server.peerOf(username) != 0;
    };
    QDeadlineTimer deadline(30000);
    // Clicks about once a second for up to 30 s.
    while (!deadline.hasExpired() && !loggedIn()) {
        brellow->evaluate(click);
        // The web channel may not be up yet right after the load: the click is
        // then lost, and made again.
        QDeadlineTimer wait(1000);
        while (!wait.hasExpired() && !loggedIn())
            pause(10);
    }
    if (!loggedIn())
        return false;
    // Once the server sees the login, the page must also show its top panel within 10 s.
    return brellow->waitFor(
        QStringLiteral("document.querySelector('#top_panel1').style.display==='block'"), 10000);
}

bool Runner::measureClockOffset(WebProcess *page, qint64 *offsetUs)
{
    // The page's clock against ours: the reading with the shortest round trip
    // bounds the offset best.
    qint64 bestRtt = -1;
    // 30 readings. The offset is the page time in µs minus the midpoint of ours: before 1,000,000
    // and after 1,000,400 with a page time of 1000.5 ms (1,000,500 µs) give 300 µs, ±200.
    for (int i = 0; i < 30; ++i) {
        const qint64 before = wallUs();
        bool ok = false;
        const double pageMs =
            page->evaluate(QStringLiteral("performance.timeOrigin+performance.now()"), &ok)
                .toDouble();
        const qint64 after = wallUs();
        // One failed evaluation ends it; *offsetUs keeps the best reading so far, or its old value
        // if there was none.
        if (!ok)
            return false;
        const qint64 rtt = after - before;
        if (bestRtt < 0 || rtt < bestRtt) {
            bestRtt = rtt;
            *offsetUs = qint64(pageMs * 1000.0) - (before + after) / 2;
        }
    }
    // Every call overwrites these top-level keys, so the JSON keeps the last measurement.
    m_json.insert(QStringLiteral("clock_offset_us"), double(*offsetUs));
    m_json.insert(QStringLiteral("clock_offset_uncertainty_us"), double(bestRtt / 2));
    return true;
}

Runner::StreamStats Runner::stream(quint16 peer, qint64 count, int rate,
                                   const std::function<QByteArray(qint64)> &make,
                                   QList<qint64> *times, WebProcess *watched,
                                   const std::function<bool()> &stop)
{
    StreamStats stats;
    const qint64 start = monoNs();
    qint64 nextSample = start;
    const qint64 startPss = watched ? treePss({watched}) : 0;
    if (times)
        times->reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        // Sends keep a fixed schedule on the monotonic clock: at 10,000/s datagram 3 waits for
        // start + 300,000 ns, so one late send does not delay the rest. A rate of 0 or less sends
        // as fast as it can.
        if (rate > 0)
            sleepUntilNs(start + i * 1000000000LL / rate);
        const QByteArray datagram = make(i);
        // Send times use the wall clock in µs, the clock the page's stamps are mapped back to.
        const qint64 sentAt = wallUs();
        if (m_server.send(peer, datagram))
            ++stats.sent;
        else
            ++stats.failed;
        stats.lastSendUs = sentAt;
        // Appended whether or not the send worked, so times[i] stays the send time of datagram i.
        if (times)
            times->append(sentAt);
        // With a watched process, PSS of its tree is sampled at most every 0.5 s. Growth beyond
        // growthCapKiB over the starting PSS stops the stream with capped set.
        if (watched && monoNs() >= nextSample) {
            const qint64 pss = treePss({watched});
            stats.pssSamples.append(double(pss));
            stats.peakPssKiB = qMax(stats.peakPssKiB, pss);
            nextSample = monoNs() + 500000000LL;
            if (stats.peakPssKiB - startPss > m_options.growthCapKiB) {
                stats.capped = true;
                break;
            }
        }
        // stop is asked only every 256 datagrams (i = 0, 256, 512 …), keeping its cost out of the
        // pacing.
        if (stop && (i & 255) == 0 && stop())
            break;
    }
    // The server's socket has waited meanwhile: answer Brellow's pings.
    QCoreApplication::processEvents();
    return stats;
}

Runner::Latency Runner::latency(int rate, qint64 count, qint64 base, qint64 offsetUs)
{
    Latency result;
    result.count = count;
    // Needs the main instance: callers get it from readyMain or freshMain first.
    WebProcess *page = m_main.get();
    // Clears earlier records and records only team_surveys; count starts again at zero.
    page->evaluate(QStringLiteral("window.__bench.rec=[];window.__bench.count=0;window.__bench."
                                  "recId='team_surveys';true"));
    QList<qint64> times;
    result.stats = stream(
        mainPeer(), count, rate, [base](qint64 i) { return statDatagram(base + i); }, &times,
        nullptr);
    // Whatever is still on its way arrives within a few seconds.
    if (!page->waitFor(QStringLiteral("window.__bench.rec.length>1&&window.__bench.rec[window._"
                                      "_bench.rec.length-2]===%1")
                           .arg(base + count - 1),
                       5000))
        setMainBusy();
    bool ok = false;
    const QJsonArray rec =
        page->evaluate(QStringLiteral("(function(){var "
                                      "r=window.__bench.rec;window.__bench.recId='';return r;})()"),
                       &ok, 60000)
            .toArray();
    qint64 check = 0;
    // A second offset after the stream; its difference from offsetUs is the reported drift, while
    // the latencies keep offsetUs.
    measureClockOffset(page, &check);
    result.clockDriftUs = check - offsetUs;
    QHash<qint64, double> firstSeenUs;
    // A value shown twice counts at its first showing. Page ms × 1000 minus the offset gives bench
    // µs: 5003.0 ms with an offset of 1,000 µs is 5,002,000.
    for (int i = 0; i + 1 < rec.size(); i += 2) {
        const qint64 value = qint64(rec.at(i).toDouble());
        if (!firstSeenUs.contains(value))
            firstSeenUs.insert(value, rec.at(i + 1).toDouble() * 1000.0 - offsetUs);
    }
    // A value never shown adds nothing, so latenciesMs can be shorter than count: sent at
    // 5,000,000 and shown at 5,002,000 gives 2.0 ms.
    for (qint64 i = 0; i < count && i < times.size(); ++i) {
        const auto found = firstSeenUs.constFind(base + i);
        if (found != firstSeenUs.cend())
            result.latenciesMs << (found.value() - times.at(i)) / 1000.0;
    }
    // Sorted ascending, so callers read the maximum as the last entry and take percentiles from
    // it.
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    return result;
}

qint64 Runner::showFresh(WebProcess *page, quint16 peer, const QByteArray &datagram,
                         const QString &id, const QString &text, qint64 fromUs, int *sends)
{
    // The text becomes a string literal through the same JSON-array encoding as logIn's name;
    // seenAt is reset so that only a new match counts.
    page->evaluate(
        QStringLiteral(
            "window.__bench.seenAt=0;window.__bench.watchText=%1;window.__bench.watchId='%2';true")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1),
                 id));
    *sends = 0;
    // The page may already show the state: a write of the same text changes
    // nothing the watch could see, so look first. The time is then an upper bound.
    {
        bool ok = false;
        const QString shown =
            page->evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(id), &ok,
                           30000)
                .toString();
        if (ok && shown == text)
            return wallUs() - fromUs;
    }
    // Resends every 100 ms until the watched element shows the text or latestStateTimeoutMs
    // passes; *sends counts the datagrams sent.
    QDeadlineTimer deadline(m_options.latestStateTimeoutMs);
    while (!deadline.hasExpired()) {
        m_server.send(peer, datagram);
        ++*sends;
        QDeadlineTimer again(100);
        while (!again.hasExpired()) {
            bool ok = false;
            const double seen =
                page->evaluate(QStringLiteral("window.__bench.seenAt"), &ok, 30000).toDouble();
            if (ok && seen > 0) {
                qint64 offset = 0;
                // A fresh offset maps the page's stamp onto the bench clock, and fromUs is taken
                // off to give the time since then.
                measureClockOffset(page, &offset);
                return qint64(seen * 1000.0) - offset - fromUs;
            }
            pause(5);
        }
    }
    // A page that never showed the state counts as busy, so the next readyMain restarts it; -1
    // marks the failure.
    m_mainBusy = true;
    return -1;
}

bool Runner::readyMain()
{
    // An idle instance is reused as it is, with its observer already installed.
    if (m_main && !m_mainBusy)
        return true;
    if (m_main)
        add(QStringLiteral("setup"), QStringLiteral("restarting brellow"),
            QStringLiteral("the last phase left its page busy"));
    m_main.reset();
    m_mainBusy = false;
    QJsonObject info;
    // The main instance always logs in as bench1 under the bench's own user (an empty account).
    m_main = startBrellow(QStringLiteral("bench1"), {}, &info);
    if (!m_main || !logIn(m_main.get(), QStringLiteral("bench1"))) {
        add(QStringLiteral("setup"), QStringLiteral("error"),
            QStringLiteral("brellow did not start and log in: %1")
                .arg(m_main ? m_main->lastError() : QString()));
        m_main.reset();
        return false;
    }
    // Only the first start's info is kept and shown.
    if (!m_json.contains(QStringLiteral("main_instance"))) {
        m_json.insert(QStringLiteral("main_instance"), info);
        add(QStringLiteral("setup"), QStringLiteral("reading the page"),
            info.value(QStringLiteral("page_world")).toString());
    }
    // Records are kept in a world of the bench's own, whatever the main world allows.
    const QString installed = m_main->prepareIsolatedWorld()
                                  ? m_main->evaluate(QString::fromUtf8(observerScript)).toString()
                                  : QString();
    // The script returns 'installed' or 'present', so an empty string means the isolated world or
    // the evaluation failed.
    if (installed.isEmpty()) {
        add(QStringLiteral("setup"), QStringLiteral("error"),
            QStringLiteral("cannot watch the page: %1").arg(m_main->lastError()));
        m_main.reset();
        return false;
    }
    return true;
}

bool Runner::freshMain()
{
    // Unlike readyMain, this always gives a new instance, for figures that must follow a fresh
    // login.
    m_main.reset();
    m_mainBusy = false;
    return readyMain();
}

void Runner::print()
{
    QTextStream out(stdout);
    int width = 0;
    // The longest metric sets the width, so the values line up in one column.
    for (const Row &row : m_rows)
        width = qMax(width, int(row.metric.size()));
    QString section;
    out << Qt::endl;
    if (!m_foreign.isEmpty()) {
        out << "!!! MEMORY FIGURES ARE UNRELIABLE: other Qt WebEngine processes ran during the "
               "bench"
            << " (PSS splits their shared pages with ours) !!!" << Qt::endl;
    }
    for (const Row &row : m_rows) {
        // A header is printed whenever the section differs from the previous row's, so a section's
        // rows share one header only if they were added one after another.
        if (row.section != section) {
            section = row.section;
            out << Qt::endl << "[" << section << "]" << Qt::endl;
        }
        out << "  " << row.metric.leftJustified(width) << "  " << row.value << Qt::endl;
    }
    out << Qt::endl;
}

int Runner::run()
{
    // Code 2 marks a setup failure, here and in the checks below.
    if (!m_dir.isValid())
        return 2;
    // Other users' programs must reach their homes inside.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ExeGroup | QFile::ExeOther);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        note(QStringLiteral("no DISPLAY: run it through scripts/bench.sh or scripts/with-xvfb.sh"));
        return 2;
    }

    m_serverOption = probeServerOption();
    quint16 port = 0;
    if (!m_serverOption) {
        // The server address is built in: take the well-known port, waiting
        // for another bench run that holds it.
        port = Brellow::Messages::ServerPort;
        // Takes an exclusive lock on a file named for the port, which blocks until another run
        // holding it lets go; the lock lasts as long as m_lockFd stays open. If the open fails,
        // the run goes on without the lock.
        const QByteArray lockPath = "/tmp/brellow-" + QByteArray::number(port) + ".lock";
        m_lockFd = ::open(lockPath.constData(), O_CREAT | O_RDWR, 0666);
        if (m_lockFd >= 0)
            flock(m_lockFd, LOCK_EX);
    }
    // With --server the port stays 0, and serverArguments passes on whatever port m_server then
    // reports.
    if (!m_server.listen(port)) {
        note(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                 .arg(port)
                 .arg(m_server.errorString()));
        return 2;
    }
    m_json.insert(QStringLiteral("brellow"), m_options.brellow);
    m_json.insert(QStringLiteral("server"), QStringLiteral("127.0.0.1:%1 (%2)")
                                                .arg(m_server.port())
                                                .arg(m_serverOption ? QStringLiteral("--server")
                                                                    : QStringLiteral("built in")));
    m_json.insert(QStringLiteral("quick"), m_options.quick);
    QJsonObject env;
    for (const QString &key : m_options.env.keys())
        env.insert(key, m_options.env.value(key));
    m_json.insert(QStringLiteral("env"), env);
    // Engine processes already running before any Brellow of the bench count as foreign from the
    // start.
    const QList<int> othersAtStart = ProcStats::otherWebEngineProcesses({});
    for (const int pid : othersAtStart)
        m_foreign.insert(pid);
    add(QStringLiteral("setup"), QStringLiteral("server"),
        m_json.value(QStringLiteral("server")).toString());
    add(QStringLiteral("setup"), QStringLiteral("other Qt WebEngine processes at start"),
        othersAtStart.isEmpty() ? QStringLiteral("none") : QString::number(othersAtStart.size()));

    // In the order of their places: the start-up and bare-view figures come before any
    // Brellow of the bench's own runs, so that none shares their pages.
    for (Measure *measure : Measure::all()) {
        if (wanted(measure->name()))
            measure->run(*this);
    }
    // All instances are ended before the users made for them are deleted.
    m_main.reset();
    clearExtras();
    for (const QString &user : m_createdUsers)
        QProcess::execute(QStringLiteral("userdel"), {user});

    // True only if no foreign engine process was seen at any check during the run.
    m_json.insert(QStringLiteral("memory_reliable"), m_foreign.isEmpty());
    QJsonArray foreign;
    for (const int pid : m_foreign)
        foreign.append(pid);
    m_json.insert(QStringLiteral("other_webengine_pids"), foreign);
    print();
    QFile json(m_options.jsonPath);
    // The JSON is written after the printout; if its file cannot be opened, the run still returns
    // 0.
    if (json.open(QIODevice::WriteOnly)) {
        json.write(QJsonDocument(m_json).toJson());
        QTextStream(stdout) << "Results written to " << QFileInfo(json).absoluteFilePath()
                            << Qt::endl;
    }
    return 0;
}

} // namespace Bench
