#include "BenchFiles.h"
#include "ProgramFolder.h"
#include "ProjectStore.h"
#include "ScriptedPrompter.h"
#include "SheetModel.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// The auto-increment over a whole sheet: a new water-content sheet of six specimens a group has
// its sample and box numbers numbered over groups 1..2999, followed by the redraw of its view.
// Its time is printed as a ratio to one store of that same sheet into a data file of its own (the
// first store of the kind: working file, data file, save-history copy), measured in the same run;
// medians of several runs. The aim: at most a tenth of the store; the program ends with 1 when
// it is missed. An argument names the folder to store in.

namespace {

constexpr int Runs = 15;
constexpr int LastGroup = 2999;

const TestKindInfo &kind()
{
    return TestKinds::kind(0);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A new sheet with its first sample and box numbers typed, the runs set for the whole table.
std::unique_ptr<SheetModel> newSheet(TongYongBianLiang &state)
{
    state.reset();
    state.IsNewGongCheng = true;
    auto sheet = std::make_unique<SheetModel>(kind().number, state);
    sheet->loadNew(QStringLiteral("2026-12-14"));
    sheet->table().at(0, 0).SampleNo = QStringLiteral("ZK0001");
    sheet->table().at(0, 0).BoxNo = QStringLiteral("H001");
    state.TuFrom = 1;
    state.TuTo = LastGroup;
    state.HeFrom = 1;
    state.HeTo = LastGroup;
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir(args.size() == 2 ? args.at(1) + QStringLiteral("/bench-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ProgramFolder::setPath(dir.path());
    ScriptedPrompter prompter;
    TongYongBianLiang state;

    // The auto-increment, with every cell the redraw changes delivered to a receiver.
    std::vector<double> addMs;
    std::unique_ptr<SheetModel> numbered;
    long redrawn = 0;
    for (int run = 0; run < Runs; ++run) {
        std::unique_ptr<SheetModel> sheet = newSheet(state);
        QObject::connect(sheet.get(), &SheetModel::cellTextChanged,
                         [&redrawn](int, const QString &) { ++redrawn; });
        QElapsedTimer timer;
        timer.start();
        sheet->Add(prompter);
        addMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        numbered = std::move(sheet);
    }
    if (numbered->LineCount != LastGroup + 1 || numbered->scrollMax() != LastGroup - 3 ||
        numbered->table().at(LastGroup - 1, 0).SampleNo != QStringLiteral("ZK2999") ||
        numbered->table().at(LastGroup - 1, 5).BoxNo != QStringLiteral("H17994") ||
        numbered->cell(30).text != QStringLiteral("ZK0002") || !prompter.asked().isEmpty()) {
        std::fprintf(stderr, "the auto-increment did not number the sheet\n");
        return 1;
    }

    // One store of the numbered sheet, each run into a program folder without a data file.
    ProjectStore::Request request;
    request.kind = &kind();
    request.GongChengNo = QStringLiteral("BENCH");
    request.Date = numbered->DateText();
    request.ParallelCount = numbered->parallelText();
    request.State = QString::fromUtf8("原始");
    request.table = &numbered->table();
    request.lineCount = numbered->LineCount;
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 5, 7));
    std::vector<double> storeMs;
    int samples = 0;
    for (int run = 0; run < Runs; ++run) {
        QFile::remove(ProgramFolder::file(kind().dataFile()));
        QDir(ProgramFolder::file(kind().saveHistoryDir)).removeRecursively();
        // The removals reach the disk before the clock starts, not during the store.
        if (!BenchFiles::syncFolder(ProgramFolder::path())) {
            std::fprintf(stderr, "cannot flush the program folder\n");
            return 1;
        }
        qint32 msgAnswer = 0;
        QElapsedTimer timer;
        timer.start();
        const ProjectStore::Result stored =
                ProjectStore::SaveAs(request, prompter, msgAnswer, now, QStringLiteral("yyyyMMdd"));
        storeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!stored.ok) {
            std::fprintf(stderr, "the store failed: %s\n", qPrintable(stored.message));
            return 1;
        }
        samples = stored.sampleCount;
    }

    const double add = median(addMs);
    const double store = median(storeMs);
    const double ratio = add / store;
    std::printf("sheet: %d groups of 6 numbered, %ld cells redrawn in %d runs, %d samples stored "
                "in %s\n",
                LastGroup, redrawn, Runs, samples, qPrintable(dir.path()));
    std::printf("one store of the sheet (baseline): %.2f ms\n", store);
    std::printf("Add over 1..2999 with its redraw:  %.2f ms\n", add);
    const bool met = ratio <= 0.1;
    std::printf("%-34s %7.3f x %-10s aim <= 0.1: %s\n", "Add with its redraw", ratio, "the store",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
