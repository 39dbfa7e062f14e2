#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class SJTable;
struct TestKindInfo;

// What the data file benchmarks share: large data files written by the program's own writers and
// flushed to the disk, the floor every figure is measured against (the file copied the way cp
// copies it), interleaved medians, the peak memory of a child process, the aims judged, and a
// second run with large pages refused where the machine would give them.
namespace BenchFiles {

const TestKindInfo &kind();

// Fills groups 0..samples-1 of a table with samples of made-up but plausible masses.
void fillTable(SJTable &table, int samples, int seed);
// A one-project file as a sheet stores it.
QByteArray projectFile(const QString &projectNo, int samples, int seed);
// A data file of projects projects: every project's file appended as a merge appends it,
// written once.
QByteArray dataFile(int projects, int samplesPerProject);

// Writes a file and flushes it and its folder to the disk, so that no write-back of it runs
// while something is timed.
bool putFile(const QString &path, const QByteArray &bytes);
bool syncFolder(const QString &folder);
// The floor: source copied to a new file target through one reused buffer of 128 KB, as cp
// copies, and the copy flushed to the disk.
bool floorCopy(const QString &source, const QString &target);
double median(std::vector<double> values);

// Medians in milliseconds of the floor copy of a file and of an operation, measured in turns:
// prepare, copy, prepare, operation, and so on. prepare puts the files in place, flushed to the
// disk (putFile), and returns false when it cannot; operation returns false when it failed.
// Either ends the program.
struct Timing
{
    double floorMs = 0;
    double operationMs = 0;
    double ratio() const { return operationMs / floorMs; }
};
Timing interleaved(const QString &copied, const std::function<bool()> &prepare,
                   const std::function<bool()> &operation);
// Runs per figure; three unless the command line says --runs N.
int runs();

// The high-water mark of this process's resident memory in bytes, from /proc/self/status.
long highWaterMark();
// The peak resident memory, in MB above that of a child that only starts, of this program run
// again with the arguments given, which prints its highWaterMark(). A new program of its own,
// since a forked child's memory counts the parent's pages. Ends the program when a child fails.
double childPeakMb(const QStringList &arguments);

// One figure of a run: a time as a ratio to the floor copy, or a memory as a ratio to the file.
struct Figure
{
    QString name;
    double fileMb = 0;
    double baseline = 0; // floor copy in ms, or the file's size in MB
    double value = 0;    // operation in ms, or peak memory above start-up in MB
    double aim = 0;
    bool memory = false;
    double ratio() const { return value / baseline; }
};
// Prints a figure for the parent to collect.
void report(const Figure &figure);

// The whole benchmark: what the program prints first, and the measurement, which reports its
// figures. main hands over its arguments; the measurement runs in a child of this program, as
// the program runs, and again in a second child with large pages refused for the whole process
// (PR_SET_THP_DISABLE) where the kernel would give them: where it puts memory in large pages
// unasked (transparent_hugepage "always") or mapped a data file's page cache with them in the
// first run. Each figure with an aim must meet it in every run made; the program ends with 1 when
// one is missed. Arguments the children of childPeakMb serve go to child.
int run(int argc, char *argv[], const char *title,
        const std::function<int(const QStringList &arguments)> &child,
        const std::function<void(const QString &folder)> &measure);

} // namespace BenchFiles
