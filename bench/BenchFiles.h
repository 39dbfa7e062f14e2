#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class SJTable;
struct TestKindInfo;

// What the data file benchmarks share: a large data file written by the program's own writers,
// the baseline of a plain copy with fsync, medians, and the peak memory of a child process.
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
// The baseline: the file read whole and written to a new file, flushed to disk.
bool plainCopy(const QString &source, const QString &target);
double median(std::vector<double> values);

// The high-water mark of this process's resident memory in bytes, from /proc/self/status.
long highWaterMark();
// Peak resident memory in bytes of this program run again with the arguments given, which
// prints it. A new program of its own, since a forked child's memory counts the parent's pages.
long childPeak(const QStringList &arguments);

void verdict(const char *what, double ratio, double aim, const char *unit);

} // namespace BenchFiles
