#include "BenchFiles.h"

#include "DataStoreFile.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TestKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace BenchFiles {

namespace {

const char RefuseLargePages[] = "--refuse-large-pages";
const char Measure[] = "--measure";
const char FigureMark[] = "FIGURE";
const char PageCacheMark[] = "PAGECACHE";

int runCount = 3;

[[noreturn]] void die(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the kernel says of large pages for this process, and the load of the machine.
QByteArray statusLine(const char *path, const QByteArray &key)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (key.isEmpty() || line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return {};
}

// The figures of one name and file size: from the run as the program runs, and from the run
// with large pages refused where that one is made.
struct Row
{
    Figure figures[2];
    bool has[2] = {false, false};
};

// What the measuring children found, and the figures they reported.
struct Collected
{
    QList<Row> rows;
    // The page cache of a data file came mapped in large pages.
    bool largePageCache = false;
};

// Runs the measurement in a child of this program and collects its figures; everything else
// the child prints is passed on.
bool measureInChild(const QStringList &arguments, int run, Collected &collected)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted())
        return false;
    QByteArray pending;
    auto take = [&](bool all) {
        pending += child.readAllStandardOutput();
        for (;;) {
            const qsizetype end = pending.indexOf('\n');
            if (end < 0 && !(all && !pending.isEmpty()))
                break;
            const QByteArray line = end < 0 ? pending : pending.left(end);
            pending = end < 0 ? QByteArray() : pending.mid(end + 1);
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() == 7 && parts.at(0) == FigureMark) {
                Figure f;
                f.name = QString::fromUtf8(parts.at(1));
                f.fileMb = parts.at(2).toDouble();
                f.baseline = parts.at(3).toDouble();
                f.value = parts.at(4).toDouble();
                f.aim = parts.at(5).toDouble();
                f.memory = parts.at(6) == "memory";
                auto row = std::find_if(
                        collected.rows.begin(), collected.rows.end(), [&f](const Row &r) {
                            const Figure &other = r.has[0] ? r.figures[0] : r.figures[1];
                            return other.name == f.name && other.fileMb == f.fileMb;
                        });
                if (row == collected.rows.end()) {
                    collected.rows.append(Row{});
                    row = collected.rows.end() - 1;
                }
                row->figures[run] = f;
                row->has[run] = true;
            } else if (parts.size() == 2 && parts.at(0) == PageCacheMark) {
                collected.largePageCache = true;
                std::printf("  the data file's page cache is mapped with %s kB in large pages\n",
                            parts.at(1).constData());
            } else {
                std::printf("  %s\n", line.constData());
            }
            std::fflush(stdout);
        }
    };
    while (!child.waitForFinished(200))
        take(false);
    take(true);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Prints the table of figures; returns how many aims were missed, in any run made.
int printTable(const QList<Row> &rows, bool twoRuns)
{
    const char *const runNames[2] = {"as the program runs", "large pages refused"};
    const int runs = twoRuns ? 2 : 1;
    std::printf("\n%-40s %7s", "", "file");
    for (int r = 0; r < runs; ++r)
        std::printf(" | %-31s", runNames[r]);
    std::printf(" | %6s\n%-40s %7s", "aim", "figure", "MB");
    for (int r = 0; r < runs; ++r)
        std::printf(" | %9s %10s %10s", "floor", "operation", "ratio");
    std::printf(" |\n");
    int missed = 0;
    for (const Row &row : rows) {
        const Figure &named = row.has[0] ? row.figures[0] : row.figures[1];
        const char *unit = named.memory ? "MB" : "ms";
        // A figure without an aim is printed for what it tells; one with an aim must meet it in
        // every run made.
        const bool judged = named.aim > 0;
        bool met = true;
        std::printf("%-40s %7.1f", qPrintable(named.name), named.fileMb);
        for (int r = 0; r < runs; ++r) {
            const Figure &f = row.figures[r];
            if (!row.has[r]) {
                std::printf(" | %-31s", "not measured");
                met = false;
                continue;
            }
            std::printf(" | %6.1f %s %7.1f %s %9.3f", f.baseline, unit, f.value, unit, f.ratio());
            met = met && f.ratio() <= named.aim;
        }
        if (judged && !met)
            ++missed;
        if (judged)
            std::printf(" | %6.2f %s\n", named.aim, met ? "met" : "MISSED");
        else
            std::printf(" | %6s\n", "-");
    }
    std::printf("\nTimes are medians of %d runs, each interleaved with a floor copy of the same "
                "file (cp's way: one reused buffer of 128 KB, then a flush to the disk), every "
                "file the preparation writes flushed to the disk before the clock starts; memory "
                "is the peak above start-up over the file's size. Aims: the figure's ratio at "
                "most the aim. %d aim(s) missed.\n",
                runCount, missed);
    return missed;
}

// The page cache of the file, when this process maps it, comes in large pages: told to the
// parent once, as a line of its own, since refusing large pages then changes how every reader
// of the mapped file finds its bytes.
void noteMapping(const QString &path)
{
    static bool told = false;
    FileBytes bytes;
    if (told || !FileBytes::read(path, &bytes) || bytes.descriptor() < 0)
        return;
    const quintptr at = quintptr(bytes.view().data());
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its address range, "from-to perms ...".
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash) {
            bool fromOk = false;
            bool toOk = false;
            const quintptr from = line.left(dash).toULongLong(&fromOk, 16);
            const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(&toOk, 16);
            if (fromOk && toOk) {
                inside = from <= at && at < to;
                continue;
            }
        }
        if (inside && line.startsWith("FilePmdMapped:")) {
            const long kb = line.mid(14).trimmed().split(' ').value(0).toLong();
            if (kb > 0) {
                told = true;
                std::printf("%s\t%ld\n", PageCacheMark, kb);
                std::fflush(stdout);
            }
            return;
        }
    }
}

} // namespace

const TestKindInfo &kind()
{
    return TestKinds::kind(0);
}

void fillTable(SJTable &table, int samples, int seed)
{
    for (int g = 0; g < samples; ++g) {
        for (int k = 0; k < SJTable::Rows; ++k) {
            SJItem &item = table.at(g, k);
            item.SampleNo = k == 0 ? QStringLiteral("T%1-%2").arg(seed).arg(g + 1) : QString();
            item.BoxNo = QString::number((seed * 7 + g * 6 + k) % 400 + 1);
            item.Depth = k == 0 ? QStringLiteral("%1.5").arg(g % 30) : QString();
            item.WetMass = QString::number(20 + (seed + g + k) % 50) + QStringLiteral(".123");
            item.DryMass = QString::number(15 + (seed + g + k) % 40) + QStringLiteral(".456");
        }
    }
    table.CLXuHao(samples);
}

QByteArray projectFile(const QString &projectNo, int samples, int seed)
{
    static SJTable table;
    fillTable(table, samples, seed);
    const TestDataFile::ProjectHeader header{projectNo, QStringLiteral("2026-12-14"),
                                             QString::fromUtf8("2个土样"), kind().testKind,
                                             QString::fromUtf8("原始")};
    return GbkText::joinLines(
            TestDataFile::projectFile(header, table, samples + 1, false, kind()).lines);
}

QByteArray dataFile(int projects, int samplesPerProject)
{
    DataStoreFile whole;
    for (int p = 0; p < projects; ++p) {
        DataStoreFile one;
        const QByteArray bytes = projectFile(
                QStringLiteral("GC%1").arg(p + 1, 4, 10, QLatin1Char('0')), samplesPerProject, p);
        if (!DataStoreFile::parse(bytes, &one))
            die("a generated project file is not a data file");
        if (p == 0)
            whole = std::move(one);
        else
            whole.append(one);
    }
    return whole.format(DataStoreFile::Pads::Exact);
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return ::fsync(file.handle()) == 0 && syncFolder(QFileInfo(path).absolutePath());
}

bool syncFolder(const QString &folder)
{
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool floorCopy(const QString &source, const QString &target)
{
    static std::vector<char> buffer(size_t(128) * 1024);
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            ok = w > 0;
            done += w;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int runs()
{
    return runCount;
}

Timing interleaved(const QString &copied, const std::function<bool()> &prepare,
                   const std::function<bool()> &operation)
{
    const QString target = QFileInfo(copied).absolutePath() + QStringLiteral("/floor-copy.KU");
    std::vector<double> floor;
    std::vector<double> op;
    // One round first that counts for nothing: the buffers and the code are then in place for
    // both.
    for (int run = -1; run < runCount; ++run) {
        // Whatever the last round left is removed before the preparation, whose writes are on
        // the disk before the clock starts: nothing is written back while a copy or an
        // operation is timed. A copy that could not be removed fails the next floor copy, which
        // makes its target anew.
        QFile::remove(target);
        if (!prepare())
            die("cannot write the bench files");
        if (run < 0)
            noteMapping(copied);
        QElapsedTimer timer;
        timer.start();
        if (!floorCopy(copied, target))
            die("the floor copy failed");
        const double floorMs = elapsedMs(timer);
        QFile::remove(target);
        if (!prepare())
            die("cannot write the bench files");
        timer.restart();
        if (!operation())
            die("an operation failed");
        const double opMs = elapsedMs(timer);
        if (run >= 0) {
            floor.push_back(floorMs);
            op.push_back(opMs);
        }
    }
    return {median(floor), median(op)};
}

long highWaterMark()
{
    return statusLine("/proc/self/status", "VmHWM:").split(' ').value(0).toLong() * 1024L;
}

namespace {

long childPeak(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return -1;
    bool ok = false;
    const long peak = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? peak : -1;
}

const char StartOnly[] = "--start-only";

} // namespace

double childPeakMb(const QStringList &arguments)
{
    const long start = childPeak({QLatin1String(StartOnly)});
    const long peak = childPeak(arguments);
    if (start < 0 || peak < 0)
        die("the memory measurement's child failed");
    return double(peak - start) / (1024 * 1024);
}

void report(const Figure &figure)
{
    std::printf("%s\t%s\t%.3f\t%.4f\t%.4f\t%.3f\t%s\n", FigureMark, qPrintable(figure.name),
                figure.fileMb, figure.baseline, figure.value, figure.aim,
                figure.memory ? "memory" : "time");
    std::fflush(stdout);
}

int run(int argc, char *argv[], const char *title,
        const std::function<int(const QStringList &arguments)> &child,
        const std::function<void(const QString &folder)> &measure)
{
    // Refused before anything is allocated: the setting holds only for memory mapped after it,
    // and every child of this process inherits it.
    bool refused = false;
    for (int i = 1; i < argc; ++i)
        refused = refused || std::strcmp(argv[i], RefuseLargePages) == 0;
    if (refused && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0)
        die("large pages cannot be refused for this process");
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeAll(QLatin1String(RefuseLargePages));
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt > 0 && runsAt + 1 < args.size()) {
        runCount = std::max(1, args.at(runsAt + 1).toInt());
        args.remove(runsAt, 2);
    }

    if (args.size() >= 2 && args.at(1) == QLatin1String(Measure)) {
        // The folder may be given, to measure on another disk; by default a temporary folder.
        const QString base = args.size() >= 3 ? args.at(2) : QDir::tempPath();
        QTemporaryDir dir(base + QStringLiteral("/bench-XXXXXX"));
        if (!dir.isValid())
            die("no temporary folder");
        std::printf("large pages %s (THP_enabled: %s), folder %s\n",
                    refused ? "refused" : "allowed",
                    statusLine("/proc/self/status", "THP_enabled:").constData(),
                    qPrintable(dir.path()));
        std::fflush(stdout);
        measure(dir.path());
        return 0;
    }
    if (args.size() == 2 && args.at(1) == QLatin1String(StartOnly)) {
        std::printf("%ld\n", highWaterMark());
        return 0;
    }
    if (args.size() >= 2 && args.at(1).startsWith(QStringLiteral("--")))
        return child(args);

    std::printf("%s\n\nload average at the start: %s\n", title,
                statusLine("/proc/loadavg", {}).constData());
    // The program asks for no large pages. The kernel still gives them where it puts memory in
    // large pages unasked (transparent_hugepage "always") or maps a file's page cache with them;
    // only there does a run with them refused measure something else, and only there is it made.
    const QByteArray thp = statusLine("/sys/kernel/mm/transparent_hugepage/enabled", {});
    Collected collected;
    for (int run = 0; run < 2; ++run) {
        const bool refuse = run == 1;
        if (refuse && !thp.contains("[always]") && !collected.largePageCache) {
            std::printf("\nNo run with large pages refused: the kernel gives memory large pages "
                        "only when asked (transparent_hugepage: %s), and the data files' page "
                        "cache was mapped in small pages, so it would measure the same.\n",
                        thp.constData());
            break;
        }
        QStringList childArgs{QLatin1String(Measure)};
        if (args.size() >= 2)
            childArgs << args.at(1);
        childArgs << QStringLiteral("--runs") << QString::number(runCount);
        if (refuse)
            childArgs << QLatin1String(RefuseLargePages);
        std::printf("\nRun %s:\n", refuse ? "with large pages refused" : "as the program runs");
        std::fflush(stdout);
        if (!measureInChild(childArgs, run, collected))
            die("a measuring child failed");
    }
    const bool twoRuns = std::any_of(collected.rows.begin(), collected.rows.end(),
                                     [](const Row &r) { return r.has[1]; });
    std::printf("\nload average at the end: %s\n", statusLine("/proc/loadavg", {}).constData());
    return printTable(collected.rows, twoRuns) > 0 ? 1 : 0;
}

} // namespace BenchFiles
