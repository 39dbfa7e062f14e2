#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class SJTable;
struct TestKindInfo;

// What the data file benchmarks share: large data files written by the program's own writers, the
// floor every figure is measured against (the file copied the way cp copies it), interleaved
// medians, the peak memory of a child process, and one run with large pages allowed and one with
// them refused.
namespace BenchFiles {

const TestKindInfo &kind();

// Fills groups 0..samples-1 of a table with samples of made-up but plausible masses.
void fillTable(SJTable &table, int samples, int seed);
// A one-project file as a sheet stores it.
QByteArray projectFile(const QString &projectNo, int samples, int seed);
// A data file of projects projects: every project's file appended as a merge appends it,
// written once.
QByteArray dataFile(int projects, int samplesPerProject);

bool putFile(const QString &path, const QByteArray &bytes);
// The floor: source copied to a new file target through one reused buffer of 128 KB, as cp
// copies, and the copy flushed to the disk.
bool floorCopy(const QString &source, const QString &target);
double median(std::vector<double> values);

// Medians in milliseconds of the floor copy of a file and of an operation, measured in turns:
// prepare, copy, prepare, operation, and so on. prepare puts the files in place and returns
// false when it cannot; operation returns false when it failed. Either ends the program.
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
// figures. main hands over its arguments; the measurement runs in two children of this program,
// one with large pages allowed and one with them refused for the whole process
// (PR_SET_THP_DISABLE), and the two sets are printed side by side with the aims judged on the
// run without them. Arguments the children of childPeakMb serve go to child.
int run(int argc, char *argv[], const char *title,
        const std::function<int(const QStringList &arguments)> &child,
        const std::function<void(const QString &folder)> &measure);

} // namespace BenchFiles
