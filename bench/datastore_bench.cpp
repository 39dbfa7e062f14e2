#include "BenchFiles.h"
#include "CatalogueReader.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

// The data store on a large data file: 50,000 soil samples in 2,000 projects, written by the
// program's own writers. Each operation's time is printed as a ratio to a plain copy of the same
// file with fsync, measured in the same run (medians of several runs, each on a fresh copy); the
// merge's peak memory as a ratio to the file's size, measured in a child process of its own
// against a child that only starts up. An argument names the folder to work in.

namespace {

using namespace BenchFiles;

constexpr int Projects = 2000;
constexpr int SamplesPerProject = 25;
constexpr int MergedSamples = 20;
constexpr int Runs = 7;

struct Bench
{
    QString folder;
    QByteArray data;
    QByteArray temp;

    QString path(const char *name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    // Median milliseconds of an operation, each run on a fresh copy of the data file.
    template<typename Operation> double time(Operation operation) const
    {
        std::vector<double> ms;
        for (int run = 0; run < Runs; ++run) {
            if (!putFile(path("WHSSJ.KU"), data) || !putFile(path("Temp.KU"), temp)) {
                std::fprintf(stderr, "cannot write the bench files\n");
                std::exit(1);
            }
            QElapsedTimer timer;
            timer.start();
            if (!operation()) {
                std::fprintf(stderr, "an operation failed\n");
                std::exit(1);
            }
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return median(ms);
    }

    TP::Outcome call(int which) const
    {
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = path("WHSSJ.KU");
        tp.TempPath = path("Temp.KU");
        switch (which) {
        case 0:
            return tp.Unite();
        case 1:
            return tp.DeleteGongCheng(Projects / 2);
        default:
            return tp.DeleteTu(Projects / 2, SamplesPerProject / 2);
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The children of the memory measurement: one only starts, one merges.
    if (args.size() == 2 && args.at(1) == u"--start-only") {
        std::printf("%ld\n", highWaterMark());
        return 0;
    }
    if (args.size() == 4 && args.at(1) == u"--merge") {
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = args.at(2);
        tp.TempPath = args.at(3);
        if (!tp.Unite().ok)
            return 1;
        std::printf("%ld\n", highWaterMark());
        return 0;
    }

    // The folder may be given, to measure on another disk; by default a temporary folder.
    QTemporaryDir dir(args.size() == 2 ? args.at(1) + QStringLiteral("/bench-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    Bench bench;
    bench.folder = dir.path();
    bench.data = dataFile(Projects, SamplesPerProject);
    bench.temp = projectFile(QStringLiteral("NEW"), MergedSamples, Projects + 1);
    const double mb = double(bench.data.size()) / (1024 * 1024);
    std::printf("data file: %d projects, %d samples, %.1f MB in %s\n", Projects,
                Projects * SamplesPerProject, mb, qPrintable(dir.path()));

    const double copy = bench.time(
            [&bench] { return plainCopy(bench.path("WHSSJ.KU"), bench.path("copy.KU")); });
    std::printf("plain copy with fsync (baseline):  %.2f ms\n", copy);

    const double catalogue = bench.time([&bench] {
        const CatalogueReader::Reading reading = CatalogueReader::ReadFile(
                bench.path("WHSSJ.KU"), kind().testKind, kind().dataFile());
        return reading.status == CatalogueReader::Status::Read &&
               reading.entries.size() == Projects;
    });
    // The same catalogue over four times the samples: the reading stops at the data section.
    Bench larger = bench;
    larger.data = dataFile(Projects, SamplesPerProject * 4);
    const double largerCopy = larger.time(
            [&larger] { return plainCopy(larger.path("WHSSJ.KU"), larger.path("copy.KU")); });
    const double largerCatalogue = larger.time([&larger] {
        return CatalogueReader::ReadFile(larger.path("WHSSJ.KU"), kind().testKind,
                                         kind().dataFile())
                       .entries.size() == Projects;
    });
    larger.data.clear();
    std::printf("four times the samples: copy %.2f ms, catalogue reading %.2f ms\n", largerCopy,
                largerCatalogue);

    const double unite = bench.time([&bench] {
        const TP::Outcome o = bench.call(0);
        return o.ok && o.catalogueSize == Projects + 1;
    });
    const double deleteGongCheng = bench.time([&bench] {
        const TP::Outcome o = bench.call(1);
        return o.ok && o.catalogueSize == Projects - 1;
    });
    const double deleteTu = bench.time([&bench] {
        const TP::Outcome o = bench.call(2);
        return o.ok && o.catalogueSize == Projects;
    });
    std::printf("catalogue reading %.2f ms, Unite %.2f ms, DeleteGongCheng %.2f ms, "
                "DeleteTu %.2f ms\n",
                catalogue, unite, deleteGongCheng, deleteTu);

    if (!putFile(bench.path("WHSSJ.KU"), bench.data) ||
        !putFile(bench.path("Temp.KU"), bench.temp)) {
        std::fprintf(stderr, "cannot write the bench files\n");
        return 1;
    }
    const long start = childPeak({QStringLiteral("--start-only")});
    const long merge =
            childPeak({QStringLiteral("--merge"), bench.path("WHSSJ.KU"), bench.path("Temp.KU")});
    if (start < 0 || merge < 0) {
        std::fprintf(stderr, "the memory measurement's child failed\n");
        return 1;
    }
    std::printf("peak memory: start-up %.1f MB, merge %.1f MB\n", double(start) / (1 << 20),
                double(merge) / (1 << 20));

    verdict("catalogue reading", catalogue / copy, 0.2, "the copy");
    verdict("catalogue reading, 4x the samples", largerCatalogue / largerCopy, 0.2, "its copy");
    verdict("Unite of a 20-sample project", unite / copy, 2, "the copy");
    verdict("DeleteGongCheng", deleteGongCheng / copy, 2, "the copy");
    verdict("DeleteTu", deleteTu / copy, 2, "the copy");
    verdict("peak memory of the merge", double(merge - start) / double(bench.data.size()), 2,
            "the file");
    return 0;
}
