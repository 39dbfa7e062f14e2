#include "BenchFiles.h"
#include "CatalogueReader.h"
#include "ProgramFolder.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TestKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// A sheet's store and load on a large data file: a project of 2,999 soil samples stored into the
// data file of 50,000 samples through ProjectStore::SaveAs (working file, snapshot, merge,
// save-history copy), as a new project and again over its stored copy, then loaded with
// ProjectLoader::ReadFile. Each time is printed as a ratio to a plain copy of the data file with
// fsync, measured in the same run (medians of several runs, each on a fresh copy of the file);
// the store's peak memory as a ratio to the file's size. An argument names the folder to work in.

namespace {

using namespace BenchFiles;

constexpr int Projects = 2000;
constexpr int SamplesPerProject = 25;
constexpr int StoredSamples = 2999;
constexpr int Runs = 7;

const QString DataName = QStringLiteral("WHSSJ.KU");

QString dataPath()
{
    return ProgramFolder::file(DataName);
}

// The open sheet of the stored project.
struct Sheet
{
    SJTable table;
    ProjectStore::Request request;

    explicit Sheet(bool isNew)
    {
        table.ToLineNumber();
        fillTable(table, StoredSamples, Projects + 1);
        request.kind = &kind();
        request.GongChengNo = QStringLiteral("NEW");
        request.Date = QStringLiteral("2026-12-14");
        request.ParallelCount = QString::fromUtf8("2个土样");
        request.State = QString::fromUtf8("原始");
        request.table = &table;
        request.lineCount = StoredSamples + 1;
        request.IsNewGongCheng = isNew;
        request.storedCopy.index = Projects;
    }

    ProjectStore::Result store() const
    {
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        return ProjectStore::SaveAs(request, prompter, msgAnswer,
                                    QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)),
                                    QString::fromUtf8("yyyy年M月d日"));
    }
};

bool stored(const ProjectStore::Result &r)
{
    return r.ok && r.GongChengCount == Projects + 1 && r.GongChengIndex == Projects &&
           r.sampleCount == StoredSamples && !r.saveHistoryCopy.isEmpty();
}

// Median milliseconds of an operation, each run after prepare has put the files in place.
template<typename Prepare, typename Operation> double time(Prepare prepare, Operation operation)
{
    std::vector<double> ms;
    for (int run = 0; run < Runs; ++run) {
        if (!prepare()) {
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The children of the memory measurement: one only starts, one stores into the data file of
    // the program folder given.
    if (args.size() == 2 && args.at(1) == u"--start-only") {
        std::printf("%ld\n", highWaterMark());
        return 0;
    }
    if (args.size() == 3 && args.at(1) == u"--store") {
        ProgramFolder::setPath(args.at(2));
        const auto sheet = std::make_unique<Sheet>(true);
        if (!stored(sheet->store()))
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
    ProgramFolder::setPath(dir.path());
    const QByteArray data = dataFile(Projects, SamplesPerProject);
    std::printf("data file: %d projects, %d samples, %.1f MB in %s; stored project: %d samples\n",
                Projects, Projects * SamplesPerProject, double(data.size()) / (1024 * 1024),
                qPrintable(dir.path()), StoredSamples);
    auto freshData = [&data] {
        return putFile(dataPath(), data);
    };

    const QString copyPath = ProgramFolder::file(QStringLiteral("copy.KU"));
    const double copy = time(freshData, [&copyPath] { return plainCopy(dataPath(), copyPath); });
    QFile::remove(copyPath);
    std::printf("plain copy with fsync (baseline):  %.2f ms\n", copy);

    const auto newSheet = std::make_unique<Sheet>(true);
    const double storeNew = time(freshData, [&newSheet] { return stored(newSheet->store()); });

    // The data file with the project stored, as the store again and the load find it.
    QFile storedFile(dataPath());
    if (!storedFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the stored data file\n");
        return 1;
    }
    const QByteArray withProject = storedFile.readAll();
    storedFile.close();
    auto freshWithProject = [&withProject] {
        return putFile(dataPath(), withProject);
    };

    const CatalogueReader::Reading reading =
            CatalogueReader::ReadFile(dataPath(), kind().testKind, DataName);
    if (reading.status != CatalogueReader::Status::Read || reading.entries.size() != Projects + 1) {
        std::fprintf(stderr, "the stored data file has not the catalogue it should have\n");
        return 1;
    }

    // The sheet that stored the project stores it again over its stored copy.
    const auto openedSheet = std::make_unique<Sheet>(false);
    openedSheet->request.storedCopy.line = reading.entries.at(Projects);
    const double storeAgain =
            time(freshWithProject, [&openedSheet] { return stored(openedSheet->store()); });
    auto table = std::make_unique<SJTable>();
    const double open = time(
            [&] {
                table->clear();
                table->ToLineNumber();
                return freshWithProject();
            },
            [&] {
                const ProjectLoader::Result r = ProjectLoader::ReadFile(
                        dataPath(), DataName, reading.entries, Projects, *table);
                const SJItem &last = table->at(StoredSamples - 1, 5);
                const SJItem &typed = newSheet->table.at(StoredSamples - 1, 5);
                return !r.damaged && r.fileFound && r.lineCount == StoredSamples + 1 &&
                       last.BoxNo == typed.BoxNo && last.DryMass == typed.DryMass;
            });
    std::printf("store of a new project %.2f ms, store again %.2f ms, load %.2f ms\n", storeNew,
                storeAgain, open);

    if (!freshData()) {
        std::fprintf(stderr, "cannot write the bench files\n");
        return 1;
    }
    const long start = childPeak({QStringLiteral("--start-only")});
    const long store = childPeak({QStringLiteral("--store"), dir.path()});
    if (start < 0 || store < 0) {
        std::fprintf(stderr, "the memory measurement's child failed\n");
        return 1;
    }
    std::printf("peak memory: start-up %.1f MB, sheet and store %.1f MB (%.2f x the file)\n",
                double(start) / (1 << 20), double(store) / (1 << 20),
                double(store - start) / double(data.size()));

    verdict("store of a new project", storeNew / copy, 4, "the copy");
    verdict("store again over its stored copy", storeAgain / copy, 4, "the copy");
    verdict("load of the stored project", open / copy, 0.5, "the copy");
    return 0;
}
