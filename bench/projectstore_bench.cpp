#include "BenchFiles.h"
#include "CatalogueReader.h"
#include "ProgramFolder.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TestKinds.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>

// A sheet's store and load on large data files of 2,000 projects (25 samples a project, about
// 16 MB, and 100, about 64 MB): a project of 2,999 soil samples stored through
// ProjectStore::SaveAs (working file, snapshot, merge, save-history copy) as a new project, stored
// again with one mass changed over its stored copy, then loaded with ProjectLoader::ReadFile.
// Each time is a ratio to the floor copy of the data file the operation starts from, measured in
// turns with it; the store's peak memory, sheet included, over the file's size. An argument names
// the folder to work in.

namespace {

using namespace BenchFiles;

constexpr int Projects = 2000;
constexpr int StoredSamples = 2999;

const QString DataName = QStringLiteral("WHSSJ.KU");

QString dataPath()
{
    return ProgramFolder::file(DataName);
}

[[noreturn]] void die(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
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
    return r.ok && !r.supersededMissing && r.GongChengCount == Projects + 1 &&
           r.GongChengIndex == Projects && r.sampleCount == StoredSamples &&
           !r.saveHistoryCopy.isEmpty();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        die("cannot read the stored data file");
    return file.readAll();
}

void measureFile(int samplesPerProject)
{
    const QByteArray data = dataFile(Projects, samplesPerProject);
    const double mb = double(data.size()) / (1024 * 1024);
    std::printf("data file: %d projects, %d samples, %lld bytes (%.1f MB); stored project: %d "
                "samples\n",
                Projects, Projects * samplesPerProject, qint64(data.size()), mb, StoredSamples);
    std::fflush(stdout);
    auto freshData = [&data] {
        return putFile(dataPath(), data);
    };

    const auto newSheet = std::make_unique<Sheet>(true);
    const Timing storeNew =
            interleaved(dataPath(), freshData, [&newSheet] { return stored(newSheet->store()); });
    report({QStringLiteral("store of a new 2999-sample project"), mb, storeNew.floorMs,
            storeNew.operationMs, 4, false});

    // The data file with the project stored, as the store again and the load find it.
    const QByteArray withProject = readAll(dataPath());
    const double withMb = double(withProject.size()) / (1024 * 1024);
    auto freshWithProject = [&withProject] {
        return putFile(dataPath(), withProject);
    };

    const CatalogueReader::Reading reading =
            CatalogueReader::ReadFile(dataPath(), kind().testKind, DataName);
    if (reading.status != CatalogueReader::Status::Read || reading.entries.size() != Projects + 1)
        die("the stored data file has not the catalogue it should have");

    // The sheet that stored the project stores it again over its stored copy, one mass changed.
    const auto openedSheet = std::make_unique<Sheet>(false);
    openedSheet->request.storedCopy.line = reading.entries.at(Projects);
    openedSheet->table.at(StoredSamples / 2, 3).WetMass = QStringLiteral("31.999");
    const Timing storeAgain = interleaved(dataPath(), freshWithProject,
                                          [&openedSheet] { return stored(openedSheet->store()); });
    report({QStringLiteral("re-store with one mass changed"), withMb, storeAgain.floorMs,
            storeAgain.operationMs, 4, false});

    auto table = std::make_unique<SJTable>();
    const Timing open = interleaved(
            dataPath(),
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
                return r.status == ProjectLoader::Status::Loaded &&
                       r.lineCount == StoredSamples + 1 && last.BoxNo == typed.BoxNo &&
                       last.DryMass == typed.DryMass;
            });
    report({QStringLiteral("opening the 2999-sample project"), withMb, open.floorMs,
            open.operationMs, 0.5, false});

    if (!freshData())
        die("cannot write the bench files");
    report({QStringLiteral("peak memory of the store, sheet included"), mb, mb,
            childPeakMb({QStringLiteral("--store"), ProgramFolder::path()}), 0, true});
}

} // namespace

int main(int argc, char *argv[])
{
    return BenchFiles::run(
            argc, argv,
            "A sheet's store and load of a 2999-sample project on data files of 2,000 projects: "
            "each figure a ratio to the floor copy of the same file",
            [](const QStringList &args) {
                // The child of the memory measurement that stores into the data file of the
                // program folder given.
                if (args.size() == 3 && args.at(1) == u"--store") {
                    ProgramFolder::setPath(args.at(2));
                    const auto sheet = std::make_unique<Sheet>(true);
                    if (!stored(sheet->store()))
                        return 1;
                    std::printf("%ld\n", highWaterMark());
                    return 0;
                }
                std::fprintf(stderr, "unknown arguments\n");
                return 1;
            },
            [](const QString &folder) {
                ProgramFolder::setPath(folder);
                measureFile(25);
                measureFile(100);
            });
}
