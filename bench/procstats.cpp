/*
 * Reads /proc to find a process's descendants and to sum memory and CPU figures over a list of
 * process ids. tree reads every process's stat file once to map parents to children, then walks
 * that map from the given pid. The other functions take such a list and add up lines of
 * smaps_rollup, smaps or stat for each process. A process that has exited or cannot be read yields
 * an empty file, which adds nothing to any sum.
 */
#include "procstats.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <unistd.h>

namespace ProcStats {

namespace {

// Any open failure, such as a process that ended between listing and reading, gives an empty
// array.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<int> allPids()
{
    QList<int> pids;
    // Only numeric names are processes; entries such as self or sys fail toInt and are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (ok)
            pids.append(pid);
    }
    return pids;
}

// The fields of /proc/<pid>/stat after the command name, which may hold blanks
// and parentheses itself: field 3 of the man page is index 0 here.
QList<QByteArray> statFields(int pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The last ')' closes the command name even if the name holds ')' itself. close + 2 skips it
    // and the following blank, so index 0 is the state and index 1 the parent pid.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).trimmed().split(' ');
}

} // namespace

QList<int> tree(int pid)
{
    QHash<int, QList<int>> children;
    for (const int p : allPids()) {
        const QList<QByteArray> fields = statFields(p);
        if (fields.size() > 1)
            children[fields.at(1).toInt()].append(p);
    }
    QList<int> result{pid};
    // Breadth-first over a growing list: 100 with children 101 and 102, and 103 under 101, gives
    // 100, 101, 102, 103. The given pid stays first even if no such process exists.
    for (int i = 0; i < result.size(); ++i)
        result += children.value(result.at(i));
    return result;
}

qint64 pssKiB(const QList<int> &pids)
{
    qint64 total = 0;
    for (const int pid : pids) {
        const QByteArray rollup = readProcFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        for (const QByteArray &line : rollup.split('\n')) {
            if (line.startsWith("Pss:")) {
                // "Pss:" matches only that line, not Pss_Anon and the like, because the colon
                // follows at once; the first word after it is the number in kB.
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
                break;
            }
        }
    }
    return total;
}

qint64 privateKiB(const QList<int> &pids)
{
    qint64 total = 0;
    for (const int pid : pids) {
        const QByteArray rollup = readProcFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        for (const QByteArray &line : rollup.split('\n')) {
            if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
                total += line.simplified().split(' ').value(1).toLongLong();
        }
    }
    return total;
}

qint64 anonymousKiB(const QList<int> &pids)
{
    qint64 total = 0;
    for (const int pid : pids) {
        const QByteArray rollup = readProcFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        for (const QByteArray &line : rollup.split('\n')) {
            if (line.startsWith("Anonymous:"))
                total += line.simplified().split(' ').value(1).toLongLong();
        }
    }
    return total;
}

QMap<QString, qint64> pssByKindKiB(const QList<int> &pids)
{
    QMap<QString, qint64> kinds;
    for (const int pid : pids) {
        const QByteArray smaps = readProcFile(QStringLiteral("/proc/%1/smaps").arg(pid));
        QString kind;
        for (const QByteArray &line : smaps.split('\n')) {
            const int colon = line.indexOf(':');
            // A header's device column, e.g. 08:01, holds a colon too, but the text before it
            // contains blanks, which a field name never does; VmFlags counts as a field.
            const bool field = colon > 0 && !line.left(colon).contains(' ');
            if (!field && !line.isEmpty()) {
                // A mapping's header: address perms offset dev inode [path]
                const QList<QByteArray> parts = line.simplified().split(' ');
                // Word 5 is the path; a path with blanks keeps only its first word, which is
                // enough to tell its kind.
                const QByteArray path = parts.size() > 5 ? parts.at(5) : QByteArray();
                if (path.isEmpty())
                    kind = QStringLiteral("anon");
                else if (path == "[heap]")
                    kind = QStringLiteral("heap");
                else if (path.startsWith('['))
                    kind = QStringLiteral("other");
                else
                    kind = QStringLiteral("file");
            } else if (line.startsWith("Pss:")) {
                kinds[kind] += line.mid(4).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return kinds;
}

qint64 cpuTicks(const QList<int> &pids)
{
    qint64 total = 0;
    for (const int pid : pids) {
        const QList<QByteArray> fields = statFields(pid);
        // utime and stime are fields 14 and 15 of the man page.
        if (fields.size() > 12)
            total += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return total;
}

long ticksPerSecond()
{
    return sysconf(_SC_CLK_TCK);
}

QList<int> otherWebEngineProcesses(const QList<int> &ours)
{
    const QSet<int> own(ours.cbegin(), ours.cend());
    QList<int> others;
    for (const int pid : allPids()) {
        // The bench's own process is left out as well, whatever it maps.
        if (own.contains(pid) || pid == getpid())
            continue;
        // A process whose maps cannot be read, such as another user's, reads empty and is not
        // counted.
        if (readProcFile(QStringLiteral("/proc/%1/maps").arg(pid)).contains("libQt6WebEngineCore"))
            others.append(pid);
    }
    return others;
}

QString commandName(int pid)
{
    // comm ends with a newline, which trimmed removes.
    return QString::fromLocal8Bit(readProcFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
}

} // namespace ProcStats
