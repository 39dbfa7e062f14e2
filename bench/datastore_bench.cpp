#include "BenchFiles.h"
#include "CatalogueReader.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestKinds.h"

#include <cstdio>

// The data store on large data files of 2,000 projects written by the program's own writers: 25
// samples a project (about 16 MB) and 100 (about 64 MB). The catalogue reading, the merge of a
// 20-sample project and the two deletions, each as a ratio to the floor copy of the same file
// measured in turns with it; the merge's peak memory as a ratio to the file's size, measured in a
// child process of its own against a child that only starts up. An argument names the folder to
// work in.

namespace {

using namespace BenchFiles;

constexpr int Projects = 2000;
constexpr int MergedSamples = 20;

TP::Result call(const QString &folder, int which, int samplesPerProject)
{
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    TP tp(prompter, msgAnswer);
    tp.MainPath = folder + QStringLiteral("/WHSSJ.KU");
    tp.TempPath = folder + QStringLiteral("/Temp.KU");
    switch (which) {
    case 0:
        return tp.Unite();
    case 1:
        return tp.DeleteGongCheng(Projects / 2);
    default:
        return tp.DeleteTu(Projects / 2, samplesPerProject / 2);
    }
}

void measureFile(const QString &folder, int samplesPerProject)
{
    const QString main = folder + QStringLiteral("/WHSSJ.KU");
    const QString temp = folder + QStringLiteral("/Temp.KU");
    const QByteArray data = dataFile(Projects, samplesPerProject);
    const QByteArray merged = projectFile(QStringLiteral("NEW"), MergedSamples, Projects + 1);
    const double mb = double(data.size()) / (1024 * 1024);
    std::printf("data file: %d projects, %d samples, %lld bytes (%.1f MB)\n", Projects,
                Projects * samplesPerProject, qint64(data.size()), mb);
    std::fflush(stdout);
    auto fresh = [&] {
        return putFile(main, data) && putFile(temp, merged);
    };
    auto figure = [&](const char *name, double aim, const std::function<bool()> &operation) {
        const Timing t = interleaved(main, fresh, operation);
        report({QString::fromUtf8(name), mb, t.floorMs, t.operationMs, aim, false});
    };

    figure("catalogue reading", 0.2, [&] {
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(main, kind().testKind, kind().dataFile());
        return reading.status == CatalogueReader::Status::Read &&
               reading.entries.size() == Projects;
    });
    figure("merge (Unite) of a 20-sample project", 2, [&] {
        const TP::Result o = call(folder, 0, samplesPerProject);
        return o.ok && o.catalogueSize == Projects + 1;
    });
    figure("project deletion (DeleteGongCheng)", 2, [&] {
        const TP::Result o = call(folder, 1, samplesPerProject);
        return o.ok && o.catalogueSize == Projects - 1;
    });
    figure("sample deletion (DeleteTu)", 2, [&] {
        const TP::Result o = call(folder, 2, samplesPerProject);
        return o.ok && o.catalogueSize == Projects;
    });

    if (!fresh()) {
        std::fprintf(stderr, "cannot write the bench files\n");
        std::exit(1);
    }
    report({QStringLiteral("peak memory of the merge"), mb, mb,
            childPeakMb({QStringLiteral("--merge"), main, temp}), 1.5, true});
}

} // namespace

int main(int argc, char *argv[])
{
    return BenchFiles::run(
            argc, argv,
            "The data store on data files of 2,000 projects: each figure a ratio to the floor copy "
            "of the same file",
            [](const QStringList &args) {
                // The child of the memory measurement that merges.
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
                std::fprintf(stderr, "unknown arguments\n");
                return 1;
            },
            [](const QString &folder) {
                measureFile(folder, 25);
                measureFile(folder, 100);
            });
}
