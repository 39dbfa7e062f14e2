#include "BenchFiles.h"

#include "DataStoreFile.h"
#include "GbkText.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TestKinds.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace BenchFiles {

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
        if (!DataStoreFile::parse(bytes, &one)) {
            std::fprintf(stderr, "a generated project file is not a data file\n");
            std::exit(1);
        }
        if (p == 0)
            whole = one;
        else
            whole.append(one);
    }
    return whole.format(DataStoreFile::Pads::Exact);
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool plainCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const int fd =
            ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long highWaterMark()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024L;
    }
    return -1;
}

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

void verdict(const char *what, double ratio, double aim, const char *unit)
{
    std::printf("%-34s %7.3f x %-10s aim <= %.1f: %s\n", what, ratio, unit, aim,
                ratio <= aim ? "meets" : "MISSES");
}

} // namespace BenchFiles
