/*
 * Drives a Sheet through its command object without any window, using the prompter and clock seams
 * of PrompterClockFixture and a new temporary program folder for each test. A test seeds the
 * folder with fixture data files and opens a sheet, either new or from the catalogue in continue
 * or modify mode. It then queues one answer for each box it expects, calls a single command
 * (store, closing, deleteSample, reminderTick or unloaded), and checks the boxes recorded, the
 * sheet's state and the bytes left on disk. The helpers read a folder back recursively and reload
 * a stored project through the same catalogue and project readers a sheet uses. init and cleanup
 * bracket every test, so queued answers, recorded boxes and files never carry over from one test
 * to the next.
 */
#include "CatalogueReader.h"
#include "GbkText.h"
#include "ProgramFolder.h"
#include "ProjectLoader.h"
#include "PrompterClockFixture.h"
#include "SheetCommandsFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace {
// Decodes a narrow literal as UTF-8. Most of the Chinese texts the tests expect or insert go
// through it, so they compare equal to the texts the sheet produces.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Reads a named test data file from the datafiles folder through fixtureBytes. Tests either seed
// the temporary folder with these bytes or compare a sheet's output against them.
QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

// The data file name the sheet commands under test read and write in the temporary folder.
// storeSequence seeds WSXSJ.KU instead for its Sheet(2).
const QString Data = QStringLiteral("WHSSJ.KU");

// The catalogue of main.KU as the project selection window reads it: A with two samples, B with
// one.
QList<MLItem> mainCatalogue()
{
    // Entry 0 (A) must agree with main.KU's catalogue line, because loadsInItsMode and
    // damagedFileEndsTheProgram patch the file's bytes by searching for its date and counts. Those
    // tests also overwrite the count texts for each row.
    return {{QStringLiteral("00001"), QStringLiteral("A"), QStringLiteral("2024-03-05"),
             QStringLiteral("2"), u("2个土样"), u("含水率"), u("原始")},
            {QStringLiteral("00013"), QStringLiteral("B"), QStringLiteral("2024-03-06"),
             QStringLiteral("1"), u("1个土样"), u("含水率"), u("未知")}};
}

// Every file below a folder with its bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    // Keys are paths relative to folder, with '/' between levels (for example HSLAutoBak/x for a
    // file x inside HSLAutoBak). QMap keeps the keys sorted, so two snapshots compare equal only
    // when the same files hold the same bytes.
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    // Directories are listed alongside files so the function can recurse into them. The dot
    // entries are excluded so the recursion never revisits the folder itself or its parent.
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            const QMap<QString, QByteArray> inner = filesIn(info.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(info.fileName() + QLatin1Char('/') + it.key(), it.value());
        } else {
            QFile f(info.filePath());
            // A file that cannot be opened is left out of the map instead of failing the snapshot.
            if (f.open(QIODevice::ReadOnly))
                files.insert(info.fileName(), f.readAll());
        }
    }
    return files;
}

// Reduces the recorded boxes to their texts, so deleteSample can compare a whole sequence of boxes
// with one QCOMPARE.
QStringList texts(const QList<Prompter::Message> &messages)
{
    QStringList out;
    for (const Prompter::Message &m : messages)
        out << m.text;
    return out;
}

// The first box a store shows in these tests. deleteSample and deleteStopsWhenTheStoreFails expect
// it right after the save question when that question is answered Yes.
QString storeWait()
{
    return u("入库可能需要较长时间，请耐心等待。");
}

// The sample numbers of project p of a data file in the program folder, as a sheet loads them.
QStringList storedSamples(const QString &name, int p)
{
    // Reads the file's catalogue with the same kind label the sheet is given, then loads project p
    // into a fresh table, the way a sheet would.
    const QList<MLItem> catalogue =
            CatalogueReader::ReadFile(ProgramFolder::file(name), u("含水率"), name).entries;
    SJTable table;
    const ProjectLoader::Result loaded =
            ProjectLoader::ReadFile(ProgramFolder::file(name), name, catalogue, p, table);
    QStringList numbers;
    // lineCount runs one past the stored groups, as the sheet's LineCount does (two stored samples
    // give 3 in loadsInItsMode), so the loop stops one short. A project stored as S1, S2 and an
    // empty group yields S1, S2 and an empty string.
    for (int g = 0; g < loaded.lineCount - 1; ++g)
        numbers << table.at(g, 0).SampleNo;
    return numbers;
}

// A prompter that runs a step of its own while a box with a given text is open, as a timer or a
// key press arriving in a modal box's event loop would.
class InterruptedPrompter : public ScriptedPrompter
{
public:
    // The exact box text at which step runs. Any other box goes straight to the scripted answers.
    QString during;
    // Runs at most once: ask clears it before calling it.
    std::function<void()> step;
    Answer ask(const Message &message) override
    {
        if (step && message.text == during) {
            // std::exchange empties step before the call. Boxes asked from inside the step, such
            // as the nested store in oneCommandAtATime, then find no step and fall through to the
            // script instead of starting it again.
            const std::function<void()> once = std::exchange(step, {});
            once();
        }
        // The interrupted box still takes a queued answer after the step, so the script counts it
        // like any other box.
        return ScriptedPrompter::ask(message);
    }
};

} // namespace

// A sheet's lifecycle without its window: loading in each mode, the store and its failures, the
// close question, deleting a sample, the reminder, and one command at a time.
class TestSheetCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The seams are set up once per run and torn down after the last test. Per-test state is reset
    // in init and cleanup.
    void initTestCase() { m_seams.initTestCase(); }

    void cleanupTestCase() { m_seams.cleanupTestCase(); }

    void init()
    {
        // Every test starts with no queued answers and no recorded boxes, and with a new temporary
        // program folder, so no file written by one test reaches the next.
        m_prompter.clear();
        m_folder = std::make_unique<TempProgramFolder>();
    }

    void cleanup()
    {
        // The folder is dropped before the check. A failing QCOMPARE returns from cleanup, and
        // doing this first means the folder goes even then.
        m_folder.reset();
        // Every test must end with the prompter's unexpected count at zero.
        QCOMPARE(m_prompter.unexpected(), 0);
    }

    void loadsInItsMode_data()
    {
        QTest::addColumn<int>("project"); // -1: a new project
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("parallel"); // the catalogue entry's parallel count text
        QTest::addColumn<bool>("dataFile");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("parallelIndex");
        QTest::addColumn<QString>("projectNo");
        QTest::addColumn<int>("stored");
        // A new project gives 3 lines, parallel index 5, no project number and nothing stored. The
        // parallel text is unused, because openNew takes no catalogue.
        QTest::newRow("new") << -1 << false << "" << true << 3 << 5 << "" << 0;
        QTest::newRow("continue, two samples")
                << 0 << false << "2个土样" << true << 3 << 1 << "A" << 2;
        QTest::newRow("modify, two samples")
                << 0 << true << "2个土样" << true << 3 << 1 << "A" << 2;
        // With one stored sample, continue mode shows 2 lines (the sample plus one), while the
        // modify row below still shows three groups.
        QTest::newRow("continue, one sample")
                << 1 << false << "1个土样" << true << 2 << 0 << "B" << 1;
        QTest::newRow("modify, one sample: three groups")
                << 1 << true << "1个土样" << true << 3 << 0 << "B" << 1;
        // Both texts here give parallel index -1. A count outside the six list entries does so,
        // and so does a leading blank, since the match is on the exact text.
        QTest::newRow("parallel count none of the six")
                << 0 << false << "7个土样" << true << 3 << -1 << "A" << 2;
        QTest::newRow("parallel count with a blank")
                << 0 << false << " 2个土样" << true << 3 << -1 << "A" << 2;
        // Without the data file, continue mode opens with 1 line and modify mode with 3. Neither
        // has a project number or any stored samples.
        QTest::newRow("no data file, continue")
                << 0 << false << "2个土样" << false << 1 << 1 << "" << 0;
        QTest::newRow("no data file, modify")
                << 0 << true << "2个土样" << false << 3 << 1 << "" << 0;
    }

    void loadsInItsMode()
    {
        QFETCH(int, project);
        QFETCH(bool, modify);
        QFETCH(QString, parallel);
        QFETCH(bool, dataFile);
        QFETCH(int, lineCount);
        QFETCH(int, parallelIndex);
        QFETCH(QString, projectNo);
        QFETCH(int, stored);
        Sheet sheet;
        QList<MLItem> catalogue = mainCatalogue();
        // The project's own ParallelCount text is swapped in the file bytes for the row's text, so
        // the file and the catalogue agree. The search includes the date and the sample count so
        // that it hits only that project's line.
        if (dataFile) {
            // The project's catalogue line holds the parallel count text, as the project list
            // read it.
            QByteArray bytes = fixture(QStringLiteral("main.KU"));
            if (project >= 0) {
                const MLItem &e = catalogue.at(project);
                // The search text is encoded with GbkText to match the file's bytes. For project 0
                // the search reads 2024-03-05,2,2个土样, and the replacement keeps the same date and
                // count.
                const QString before = e.Date + u',' + e.SampleCount + u',';
                bytes.replace(GbkText::encode(before + e.ParallelCount + u','),
                              GbkText::encode(before + parallel + u','));
            }
            m_folder->put(Data, bytes);
        }
        // The catalogue passed to openStored carries the same text, as the project list would have
        // read it from the file.
        if (project >= 0)
            catalogue[project].ParallelCount = parallel;
        // Opening is expected to succeed in every row, including those with no data file.
        QVERIFY(project < 0 ? sheet.openNew() : sheet.openStored(catalogue, project, modify));

        SheetModel &model = sheet.model();
        QCOMPARE(model.LineCount, lineCount);
        QCOMPARE(model.parallelIndex(), parallelIndex);
        QCOMPARE(model.GCBHText(), projectNo);
        // Every load starts at stage 0 and unchanged, with Timer2 running at 1000 ms and no box
        // shown.
        QCOMPARE(model.stageIndex(), 0);
        QCOMPARE(sheet.commands->storedSamples(), stored);
        QVERIFY(!model.IsDirty());
        QVERIFY(sheet.commands->Timer2()->isActive());
        QCOMPARE(sheet.commands->Timer2()->interval(), 1000);
        QCOMPARE(m_prompter.asked().size(), 0);
        // Contents are checked only for project A with its data loaded: S1 in group 0, H4 as the
        // box number of the second group, and the catalogue date exactly as stored.
        if (projectNo == QStringLiteral("A")) {
            QCOMPARE(model.table().at(0, 0).SampleNo, QStringLiteral("S1"));
            QCOMPARE(model.table().at(1, 1).BoxNo, QStringLiteral("H4"));
            QCOMPARE(model.DateText(), QStringLiteral("2024-03-05"));
        }
        // A new project's date is expected as 2024/3/5, not in the hyphenated form a stored
        // project keeps.
        if (project < 0)
            QCOMPARE(model.DateText(), QStringLiteral("2024/3/5"));
    }

    void damagedFileEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("mlIndex");
        QTest::addColumn<QString>("count");
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        // mlIndex 2 is past mainCatalogue's two entries.
        QTest::newRow("entry beyond the catalogue") << main << 2 << "2";
        // A count of 4 for A asks for more lines than the data holds.
        QTest::newRow("lines past the end of the data") << main << 0 << "4";
        QByteArray shortLine = main;
        // Semicolons in place of commas leave this data line with too few comma-separated fields.
        shortLine.replace("00007:00002,S2,", "00007:00002;S2;");
        QTest::newRow("a data line of too few fields") << shortLine << 0 << "2";
        QByteArray twice = main;
        const QByteArray end = GbkText::encode(u("[结束]"));
        // Puts a second data marker right before the end marker.
        twice.replace(end, GbkText::encode(u("[数据]\r\n[结束]")));
        QTest::newRow("data marker twice") << twice << 0 << "2";
    }

    void damagedFileEndsTheProgram()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, mlIndex);
        QFETCH(QString, count);
        // The catalogue line of A holds the count, as the project list read it.
        file.replace("00001:A,00001,2024-03-05,2,",
                     "00001:A,00001,2024-03-05," + count.toLatin1() + ',');
        m_folder->put(Data, file);
        // The autosave file and a snapshot of the whole folder, taken before the open, let the
        // test show that a failed open leaves every file as it was, the autosave file included.
        m_folder->put(QStringLiteral("AutoSaveWHSSJ.KU"), QByteArray("left by an abnormal end"));
        const QMap<QString, QByteArray> before = filesIn(m_folder->path());
        Sheet sheet;
        QList<MLItem> catalogue = mainCatalogue();
        // openStored receives the same count the file was patched with.
        catalogue[0].SampleCount = count;
        // A single Ok answers the damage box. No other box may appear.
        m_prompter.answer(Prompter::Answer::Ok);

        QVERIFY(!sheet.openStored(catalogue, mlIndex, false));
        // The sheet records exactly one end request.
        QCOMPARE(sheet.ends, 1);
        QCOMPARE(m_prompter.asked().size(), 1);
        const Prompter::Message &box = m_prompter.asked().first();
        QCOMPARE(box.title, u("错误"));
        QCOMPARE(box.text, u("数据库WHSSJ.KU已被破坏，要想恢复之前数据，请恢复备份数据库，否则请与"
                             "供应商联系。"));
        QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        QCOMPARE(box.icon, Prompter::Icon::None);
        // The timer must not be left running after a refused open.
        QVERIFY(!sheet.commands->Timer2()->isActive());
        // A byte-for-byte comparison of every file, nested ones included.
        QCOMPARE(filesIn(m_folder->path()), before);
    }

    void storeFailureKeepsTheSheet_data()
    {
        QTest::addColumn<bool>("dataFile");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("target");
        using Step = AtomicFile::Step;
        // Each row fails one AtomicFile step on one file: opening the working file, writing the
        // snapshot, renaming onto the data file, or (with no data file yet) syncing its first
        // copy. The store's error text must name that file.
        QTest::newRow("working file") << true << int(Step::Open) << "Temp.KU";
        QTest::newRow("snapshot") << true << int(Step::Write) << "Backup.HSL";
        QTest::newRow("merge") << true << int(Step::Rename) << "WHSSJ.KU";
        QTest::newRow("first copy to the data file") << false << int(Step::Sync) << "WHSSJ.KU";
    }

    // Nothing is stored: a box titled "错误" names what failed, no "已入库", and the sheet keeps
    // its groups, its mode and its changes.
    void storeFailureKeepsTheSheet()
    {
        QFETCH(bool, dataFile);
        QFETCH(int, step);
        QFETCH(QString, target);
        if (dataFile)
            m_folder->put(Data, fixture(QStringLiteral("main.KU")));
        Sheet sheet;
        // Project 1 in modify mode, which loadsInItsMode shows opening with three groups.
        QVERIFY(sheet.openStored(mainCatalogue(), 1, true));
        sheet.fixture.type(1, QStringLiteral("H9"));
        QVERIFY(sheet.model().IsDirty());
        const QByteArray before = m_folder->bytes(Data);
        // ENOSPC is the error the failing step reports. fault lives until the test returns.
        const FailingWrite fault(AtomicFile::Step(step), m_folder->file(target), ENOSPC);
        // The two Ok answers go to the wait box and the error box.
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);

        QVERIFY(!sheet.commands->store());
        // The fault must actually have fired once, so the error box comes from the failed step and
        // not from something else.
        QCOMPARE(fault.failures(), 1);
        QCOMPARE(m_prompter.asked().size(), 2);
        const Prompter::Message &box = m_prompter.asked().at(1);
        QCOMPARE(box.title, u("错误"));
        // The error text starts with a fixed line and names the failing file; for the working-file
        // row that file is Temp.KU.
        QVERIFY2(box.text.startsWith(u("数据未能入库：\r\n")), qPrintable(box.text));
        QVERIFY2(box.text.contains(target), qPrintable(box.text));
        QVERIFY(sheet.model().IsDirty());
        QCOMPARE(sheet.model().LineCount, 3);
        QVERIFY(sheet.state().IsModify);
        QCOMPARE(sheet.state().GongChengIndex, 1);
        QCOMPARE(sheet.closes, 0);
        QCOMPARE(m_folder->exists(Data), dataFile);
        QCOMPARE(m_folder->bytes(Data), before);
        // A failed store leaves no working file and no history folder behind.
        QVERIFY(!m_folder->exists(QStringLiteral("Temp.KU")));
        QVERIFY(!m_folder->exists(QStringLiteral("HSLAutoBak")));
    }

    void saveHistoryCopyFailsSilently()
    {
        // A plain file named HSLAutoBak stands where the history folder goes, so no history copy
        // can be made. The store must still succeed with only its two usual boxes.
        m_folder->put(QStringLiteral("HSLAutoBak"), QByteArray("a file where the folder goes"));
        Sheet sheet;
        QVERIFY(sheet.openNew());
        sheet.fixture.type(0, QStringLiteral("S1"));
        // Turning off the leave question keeps the box count at two.
        sheet.state().AskExitAfterStore = false;
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet.commands->store());
        QCOMPARE(m_prompter.asked().size(), 2);
        QCOMPARE(m_prompter.asked().at(1).text, u("已入库"));
        QVERIFY(m_folder->exists(Data));
    }

    // A group after the 2999 a project may hold is never stored: the store says so and stores
    // nothing; without it the 2999 samples are stored.
    void tooManySamples()
    {
        Sheet sheet;
        // The state is set by hand as if a stored project were open in continue mode. No data file
        // exists in the folder.
        sheet.state().IsNewGongCheng = false;
        sheet.state().IsModify = false;
        sheet.state().GongChengState = u("原始");
        // beginLoad comes before the table is filled and loadExisting after it, the order a load
        // uses. 3000 lines with every group numbered means the last group, index 2999, holds a
        // sample.
        sheet.model().beginLoad();
        // Groups are numbered S1 onward. The test writes at index 2999, so SJTable::Groups is at
        // least 3000.
        for (int g = 0; g < SJTable::Groups; ++g)
            sheet.model().table().at(g, 0).SampleNo = QStringLiteral("S%1").arg(g + 1);
        sheet.model().loadExisting({QStringLiteral("P"), QStringLiteral("2024/3/5"), 3000, 1});
        // markChanged makes the sheet dirty, so store has something to write.
        sheet.model().markChanged();
        QCOMPARE(sheet.model().LineCount, 3000);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);

        // The second box is the refusal. Nothing is written and the sheet stays dirty with all
        // 3000 lines.
        QVERIFY(!sheet.commands->store());
        QCOMPARE(m_prompter.asked().size(), 2);
        QCOMPARE(m_prompter.asked().at(1).title, u("提示"));
        QCOMPARE(m_prompter.asked().at(1).text,
                 u("一个工程最多可存2999个土样，第3000组的数据无法入库。请清除这组数据后再存入数据"
                   "库。"));
        QVERIFY(!m_folder->exists(Data));
        QVERIFY(!m_folder->exists(QStringLiteral("Temp.KU")));
        QVERIFY(sheet.model().IsDirty());
        QCOMPARE(sheet.model().LineCount, 3000);

        // Blanking the sample number of group 2999 (two spaces count as blank here) lets the 2999
        // samples before it be stored.
        sheet.model().table().at(2999, 0).SampleNo = QStringLiteral("  ");
        sheet.state().AskExitAfterStore = false;
        m_prompter.clear();
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        // The sheet holds a stored project, but there is no data file with its earlier copy.
        m_prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet.commands->store());
        QCOMPARE(m_prompter.asked().at(2).text,
                 u("数据库中找不到本工程原来的数据，没有删除其他工程。"));
        // The catalogue line then records 2999 samples, with the date in the form loadExisting was
        // given.
        QCOMPARE(sheet.commands->storedSamples(), 2999);
        QVERIFY(m_folder->bytes(Data).contains(",00001,2024/3/5,2999,"));
    }

    void modifyModeAtTheLastGroup_data()
    {
        QTest::addColumn<int>("tuTo");
        QTest::addColumn<bool>("atClose");
        QTest::addColumn<bool>("stored");
        QTest::newRow("samples up to 2999, store") << 2999 << false << true;
        QTest::newRow("samples up to 2999, the close question") << 2999 << true << true;
        QTest::newRow("samples up to 3000, store") << 3000 << false << false;
    }

    // Modify mode numbered up to the table's last group: the group after the last numbered one is
    // the empty one the store leaves out, so 2999 samples are stored, at the store button and at
    // the close question alike. A sample in the 3000th group is refused as in continue mode.
    void modifyModeAtTheLastGroup()
    {
        QFETCH(int, tuTo);
        QFETCH(bool, atClose);
        QFETCH(bool, stored);
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        m_folder->put(Data, main);
        Sheet sheet;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // TuFrom and TuTo ask Add for a run of numbered samples. For example, 1 to 2999 fills
        // groups 0 to 2998 with S1 to S2999. The LineCount check shows the sheet ends at 3000
        // lines either way.
        sheet.state().TuFrom = 1;
        sheet.state().TuTo = tuTo;
        sheet.model().Add(m_prompter);
        sheet.model().markChanged();
        QCOMPARE(sheet.model().LineCount, 3000);
        QCOMPARE(sheet.model().table().at(2998, 0).SampleNo, QStringLiteral("S2999"));
        sheet.state().AskExitAfterStore = false;
        // At the close question, Yes stores first. The two Ok answers cover the wait box and the
        // last box in every row.
        if (atClose)
            m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);

        QCOMPARE(atClose ? sheet.commands->closing() : sheet.commands->store(), stored);
        // Every queued answer is used, so no row shows fewer boxes than it scripted.
        QCOMPARE(m_prompter.answersLeft(), 0);
        const QString last = m_prompter.asked().last().text;
        if (!stored) {
            QCOMPARE(last, u("一个工程最多可存2999个土样，第3000组的数据无法入库。请清除这组数据"
                             "后再存入数据库。"));
            // A refused store leaves the file exactly as it was and the sheet changed and in
            // modify mode.
            QCOMPARE(m_folder->bytes(Data), main);
            QVERIFY(sheet.model().IsDirty());
            QVERIFY(sheet.state().IsModify);
            QCOMPARE(sheet.model().LineCount, 3000);
            return;
        }
        QCOMPARE(last, u("已入库"));
        QCOMPARE(sheet.commands->storedSamples(), 2999);
        // A's catalogue line is rewritten as 00002:A,00007 with a count of 2999, and no S3000
        // sample reaches the file.
        QVERIFY(m_folder->bytes(Data).contains("00002:A,00007,2024-03-05,2999,"));
        QVERIFY(!m_folder->bytes(Data).contains(",S3000,"));
        // After the store button the sheet leaves modify mode but keeps its 3000 lines. After the
        // close question these are not checked.
        if (!atClose) {
            QVERIFY(!sheet.state().IsModify);
            QCOMPARE(sheet.model().LineCount, 3000);
        }
    }

    void deleteRefused_data()
    {
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("sample");
        QTest::addColumn<QString>("message");
        // GongChengIndex -1 means no project is chosen.
        QTest::newRow("no project") << -1 << 0 << "请选择一个工程";
        QTest::newRow("a group never stored") << 0 << 2 << "此土样尚未入库，不能删除。";
        // TuIndex -1 means no group is focused.
        QTest::newRow("no group") << 0 << -1 << "此土样尚未入库，不能删除。";
    }

    // Refused before the two questions; the file is untouched and the sheet stays.
    void deleteRefused()
    {
        QFETCH(int, project);
        QFETCH(int, sample);
        QFETCH(QString, message);
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        m_folder->put(Data, main);
        Sheet sheet;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // The project and sample indexes are written straight into the state, without moving the
        // focus.
        sheet.state().GongChengIndex = project;
        sheet.state().TuIndex = sample;
        // Only one answer is queued, because the refusal must come before either deletion
        // question.
        m_prompter.answer(Prompter::Answer::Ok);
        sheet.commands->deleteSample();
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked().first().title, u("提示"));
        QCOMPARE(m_prompter.asked().first().text, message);
        QCOMPARE(m_folder->bytes(Data), main);
        // Neither closes nor selections may move off zero.
        QCOMPARE(sheet.closes + sheet.selections, 0);
        QVERIFY(!sheet.model().IsDeleted());
    }

    void deleteSample_data()
    {
        QTest::addColumn<QString>("answers"); // Y or N at each question, O at each message
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<qint32>("msgAnswer");
        // No at "数据已修改,是否保存？": the deletion goes on and the change is not stored.
        QTest::newRow("no at the first question") << "NN" << false << 7;
        QTest::newRow("no at the warning") << "NYN" << false << 6;
        // The close after the deletion answers No for the changed sheet without asking.
        QTest::newRow("yes twice") << "NYY" << true << 7;
        // Yes stores first, without asking whether to leave; the stored sample is deleted. The
        // stored sheet closes without a question that would set MsgAnswer again.
        QTest::newRow("stored, then no") << "YOON" << false << 7;
        QTest::newRow("stored, then yes twice") << "YOOYY" << true << 6;
    }

    // A modified project of main.KU with an unsaved change to its first sample's box number; the
    // focus in the second group.
    void deleteSample()
    {
        QFETCH(QString, answers);
        QFETCH(bool, deleted);
        QFETCH(qint32, msgAnswer);
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        m_folder->put(Data, main);
        Sheet sheet;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // The edit leaves the sheet changed, so the deletion first asks whether to save.
        sheet.fixture.type(1, QStringLiteral("X"));
        // Focusing cell 36 puts TuIndex on 1, the second group. That group's sample is the one the
        // deletion targets.
        sheet.model().gotFocus(SheetField::cellField(36));
        QCOMPARE(sheet.state().TuIndex, 1);
        // Each letter queues one answer in order: Y for Yes, N for No, and anything else (O) for
        // Ok.
        for (const QChar c : answers) {
            m_prompter.answer(c == u'Y'   ? Prompter::Answer::Yes
                              : c == u'N' ? Prompter::Answer::No
                                          : Prompter::Answer::Ok);
        }

        sheet.commands->deleteSample();
        // A leading Y stores at the save question, which adds the wait box and the stored box
        // before the first deletion question.
        const bool store = answers.startsWith(u'Y');
        const QString firstDeletion = u("是否确定删除此土样？");
        // Builds the expected box list. For example, YOOYY gives the save question, the wait box,
        // the stored box, the first deletion question and the warning.
        QStringList boxes = {u("数据已修改,是否保存？"), store ? storeWait() : firstDeletion};
        if (store)
            boxes << u("已入库") << firstDeletion;
        // The warning appears only after Yes at the first deletion question.
        if (answers.endsWith(u"YN") || answers.endsWith(u"YY"))
            boxes << u("此土样删除后将不可恢复，是否确定要删除此土样？");
        QCOMPARE(texts(m_prompter.asked()), boxes);
        const Prompter::Message &question = m_prompter.asked().first();
        QCOMPARE(question.title, u("提示"));
        QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(question.icon, Prompter::Icon::None);
        QCOMPARE(question.defaultAnswer, Prompter::Answer::Yes);
        // The first deletion question sits at index 3 after a store and at index 1 otherwise.
        const Prompter::Message &first = m_prompter.asked().at(store ? 3 : 1);
        QCOMPARE(first.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(first.icon, Prompter::Icon::None);
        // The list runs past four boxes (after a store) or two (without one) only when the warning
        // was shown.
        if (boxes.size() > (store ? 4 : 2)) {
            const Prompter::Message &warning = m_prompter.asked().last();
            QCOMPARE(warning.icon, Prompter::Icon::Warning);
            QCOMPARE(warning.defaultAnswer, Prompter::Answer::No);
        }
        QCOMPARE(sheet.state().MsgAnswer, msgAnswer);
        QCOMPARE(sheet.selections, deleted ? 1 : 0);
        // The sheet closes without asking about its changes.
        QCOMPARE(sheet.closes, deleted ? 1 : 0);
        // A deletion empties the sheet to 0 lines. A store without a deletion leaves 4 lines
        // (three stored groups plus one), and otherwise the sheet keeps its original 3.
        QCOMPARE(sheet.model().LineCount, deleted ? 0 : store ? 4 : 3);
        if (!store) {
            // Without a store, the file is either unchanged or exactly the expected-deletetu-0-1
            // fixture, and no Backup.HSL is written.
            QCOMPARE(m_folder->bytes(Data),
                     deleted ? fixture(QStringLiteral("expected-deletetu-0-1.KU")) : main);
            QVERIFY(!m_folder->exists(QStringLiteral("Backup.HSL")));
            return;
        }
        // Stored: A comes after B with its three groups, the changed box number among them; the
        // deletion then takes its second sample.
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.HSL")), main);
        // The store moved A to catalogue index 1, after B, so both the sheet and storedSamples
        // find it there.
        QCOMPARE(sheet.state().GongChengIndex, 1);
        QCOMPARE(storedSamples(Data, 1),
                 deleted ? (QStringList{"S1", ""}) : (QStringList{"S1", "S2", ""}));
        // B, now at index 0, keeps its single sample T1.
        QCOMPARE(storedSamples(Data, 0), QStringList{"T1"});
        // The X typed into cell 1 is appended to the first sample's box number in the stored line.
        QVERIFY(m_folder->bytes(Data).contains(",H1X,,10.01,9.01,"));
    }

    // A store answered at the deletion's question that fails ends the deletion: no deletion
    // question, the data file as it was, the sheet open and still changed.
    void deleteStopsWhenTheStoreFails()
    {
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        m_folder->put(Data, main);
        Sheet sheet;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // An edit in cell 36 makes the sheet dirty, so the deletion first asks whether to save.
        sheet.fixture.type(36, QStringLiteral("X"));
        // The working file fails to open, so Yes at the save question leads to a failed store.
        const FailingWrite fault(AtomicFile::Step::Open, m_folder->file(QStringLiteral("Temp.KU")),
                                 EIO);
        // The answers are Yes at the save question, then Ok at the wait box and at the error box.
        // No answer is queued for a deletion question.
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        sheet.commands->deleteSample();
        QCOMPARE(m_prompter.asked().size(), 3);
        QCOMPARE(m_prompter.asked().at(1).text, storeWait());
        QCOMPARE(m_prompter.asked().at(2).title, u("错误"));
        QVERIFY(m_prompter.asked().at(2).text.startsWith(u("数据未能入库：\r\n")));
        QCOMPARE(m_folder->bytes(Data), main);
        QCOMPARE(sheet.closes + sheet.selections, 0);
        QVERIFY(sheet.model().IsDirty());
        QVERIFY(!sheet.model().IsDeleted());
        QVERIFY(sheet.state().IsModify);
        // busy is false again once the deletion returns.
        QVERIFY(!sheet.commands->busy());
    }

    // Storing at the deletion's question drops empty groups when the main window says so: the
    // deletion takes the sample the focused group was stored as, and a group left out has no
    // sample to delete.
    void deleteAfterADroppingStore_data()
    {
        QTest::addColumn<int>("focused"); // cell
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("left"); // project A's samples afterwards
        // Group 1 is emptied, so group 2 (S2) is stored as the project's first sample.
        QTest::newRow("after the dropped group")
                << 60 << QStringList{"Y", "O", "O", "Y", "Y"} << QStringList{"S1"};
        QTest::newRow("the dropped group itself")
                << 30 << QStringList{"Y", "O", "O", "O"} << QStringList{"S1", "S2"};
    }

    void deleteAfterADroppingStore()
    {
        QFETCH(int, focused);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, left);
        m_folder->put(Data, fixture(QStringLiteral("main.KU")));
        Sheet sheet;
        // drop makes the store leave empty groups out.
        sheet.drop = true;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // S2 moves from group 2 to group 3, leaving group 2 empty.
        sheet.fixture.type(60, QStringLiteral("S2"));
        // Each of these cells is focused and then blanked, which empties the group that held S2.
        for (const int cell : {30, 31, 33, 34, 36, 38, 39}) {
            sheet.model().gotFocus(SheetField::cellField(cell));
            sheet.model().editCell(cell, QString());
        }
        // The focused group decides which stored sample the deletion targets once the store has
        // renumbered the groups.
        sheet.model().gotFocus(SheetField::cellField(focused));
        for (const QString &a : answers) {
            m_prompter.answer(a == u"Y"   ? Prompter::Answer::Yes
                              : a == u"N" ? Prompter::Answer::No
                                          : Prompter::Answer::Ok);
        }
        sheet.commands->deleteSample();
        // Answers and boxes match one for one. The dropped-group row ends in the refusal after
        // four boxes; the other row ends in the deletion after five.
        QCOMPARE(m_prompter.asked().size(), answers.size());
        if (focused == 30)
            QCOMPARE(m_prompter.asked().last().text, u("此土样尚未入库，不能删除。"));
        // Project A, stored after B at index 1, keeps only S1 when S2 was deleted.
        QCOMPARE(storedSamples(Data, 1), left);
        // The sheet closes only when a sample was actually deleted.
        QCOMPARE(sheet.closes, focused == 30 ? 0 : 1);
    }

    // A project whose serials have a gap (its first sample was deleted before): the sheet numbers
    // its groups afresh, and the deletion still finds the sample by the serial the file holds.
    void deleteSampleAfterAGapInTheSerials()
    {
        // The data file as it stands after A's first sample was deleted.
        m_folder->put(Data, fixture(QStringLiteral("expected-deletetu-0-0.KU")));
        QList<MLItem> catalogue = mainCatalogue();
        // A now holds one sample, and B's DataPointer is set to 00007 to match that file.
        catalogue[0].SampleCount = QStringLiteral("1");
        catalogue[1].DataPointer = QStringLiteral("00007");
        Sheet sheet;
        QVERIFY(sheet.openStored(catalogue, 0, true));
        // The sheet numbers its groups from 00001 even though the file's serial for that sample
        // differs.
        QCOMPARE(sheet.model().table().at(0, 0).Serial, QStringLiteral("00001"));
        QCOMPARE(sheet.state().TuIndex, 0);
        // Yes at both deletion questions. Nothing was changed, so no save question comes first.
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Yes);
        sheet.commands->deleteSample();
        QCOMPARE(m_prompter.asked().size(), 2);
        // Deleting A's only remaining sample must yield the expected-deletegc-0 fixture byte for
        // byte.
        QCOMPARE(m_folder->bytes(Data), fixture(QStringLiteral("expected-deletegc-0.KU")));
        QCOMPARE(sheet.closes, 1);
    }

    void deleteFailureKeepsTheSheet()
    {
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        m_folder->put(Data, main);
        Sheet sheet;
        QVERIFY(sheet.openStored(mainCatalogue(), 0, true));
        // Focusing cell 30 targets a stored sample of A.
        sheet.model().gotFocus(SheetField::cellField(30));
        // The rename onto the data file fails after both deletion questions have been answered
        // Yes.
        const FailingWrite fault(AtomicFile::Step::Rename, m_folder->file(Data), EIO);
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Ok);
        sheet.commands->deleteSample();
        QCOMPARE(m_prompter.asked().size(), 3);
        QCOMPARE(m_prompter.asked().at(2).title, u("错误"));
        // The error box names the deletion rather than the store, and the file stays as it was.
        QVERIFY(m_prompter.asked().at(2).text.startsWith(u("土样未能删除：\r\n")));
        QCOMPARE(m_folder->bytes(Data), main);
        QCOMPARE(sheet.closes + sheet.selections, 0);
        QVERIFY(!sheet.model().IsDeleted());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("answer"); // at "数据已修改,是否保存？", "" when not asked
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("stored");
        const QString changedText = u("数据已修改,是否保存？");
        const QString wait = u("入库可能需要较长时间，请耐心等待。");
        // An unchanged sheet closes without showing any box.
        QTest::newRow("unchanged")
                << false << false << "" << false << true << QStringList() << false;
        QTest::newRow("changed, no")
                << true << false << "N" << false << true << QStringList{changedText} << false;
        QTest::newRow("changed, yes") << true << false << "Y" << false << true
                                      << QStringList{changedText, wait, u("已入库")} << true;
        // A failed store at the question keeps the sheet open. The third box only has to start
        // with the error line.
        QTest::newRow("changed, yes, the store fails")
                << true << false << "Y" << true << false
                << QStringList{changedText, wait, u("数据未能入库：\r\n")} << false;
        // A sheet marked as deleting closes without asking, even though it was changed.
        QTest::newRow("after a deletion")
                << true << true << "" << false << true << QStringList() << false;
    }

    void closeQuestion()
    {
        QFETCH(bool, changed);
        QFETCH(bool, deleted);
        QFETCH(QString, answer);
        QFETCH(bool, storeFails);
        QFETCH(bool, closes);
        QFETCH(QStringList, boxes);
        QFETCH(bool, stored);
        Sheet sheet;
        QVERIFY(sheet.openNew());
        if (changed)
            sheet.fixture.type(0, QStringLiteral("S1"));
        if (deleted)
            sheet.model().markDeleting();
        // Queues the answer to the save question. After Yes, it also queues Ok for the wait box
        // and for the stored or error box.
        if (!answer.isEmpty())
            m_prompter.answer(answer == u"Y" ? Prompter::Answer::Yes : Prompter::Answer::No);
        if (answer == u"Y") {
            m_prompter.answer(Prompter::Answer::Ok);
            m_prompter.answer(Prompter::Answer::Ok);
        }
        // fault stays null unless the row wants the store to fail. When set, it lives to the end
        // of the test.
        std::unique_ptr<FailingWrite> fault;
        if (storeFails)
            fault = std::make_unique<FailingWrite>(AtomicFile::Step::Open,
                                                   m_folder->file(QStringLiteral("Temp.KU")), EIO);

        QCOMPARE(sheet.commands->closing(), closes);
        QCOMPARE(m_prompter.asked().size(), boxes.size());
        // startsWith lets the error row match only the fixed first line of its text.
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(m_prompter.asked().at(i).text.startsWith(boxes.at(i)),
                     qPrintable(m_prompter.asked().at(i).text));
        if (!boxes.isEmpty()) {
            const Prompter::Message &question = m_prompter.asked().first();
            QCOMPARE(question.title, u("提示"));
            QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
            QCOMPARE(question.icon, Prompter::Icon::None);
            QCOMPARE(question.defaultAnswer, Prompter::Answer::Yes);
        }
        if (changed)
            QCOMPARE(sheet.state().MsgAnswer, answer == u"Y" ? 6 : 7);
        QCOMPARE(m_folder->exists(Data), stored);
        QCOMPARE(sheet.model().IsDirty(), changed && !stored);
        // The store at the question never asks whether to leave; the sheet goes anyway.
        QCOMPARE(sheet.closes, 0);
        // The expected value is true after a Yes or when the sheet stays open, and false after a
        // close without a store. For example, an unchanged sheet closes with no answer, so the
        // value is false until unloaded runs.
        QCOMPARE(sheet.state().AskExitAfterStore, !closes || answer == u"Y");
        if (closes) {
            // unloaded completes the close: it sets AskExitAfterStore again and empties the sheet
            // to 0 lines.
            sheet.commands->unloaded();
            QVERIFY(sheet.state().AskExitAfterStore);
            QCOMPARE(sheet.model().LineCount, 0);
        }
    }

    // After a store that leaves the sheet open, the project is the catalogue's last one in
    // continue mode; Yes at "是否退出？" closes the sheet instead.
    void storeSequence()
    {
        // Sheet(2) works on WSXSJ.KU, which is seeded here with main.KU's bytes.
        Sheet sheet(2);
        m_folder->put(QStringLiteral("WSXSJ.KU"), fixture(QStringLiteral("main.KU")));
        // B, project 1, in modify mode.
        QVERIFY(sheet.openStored(mainCatalogue(), 1, true));
        // All six slots start at 9, so the slot the store rewrites stands out.
        sheet.state().ParallelCountByKind = {9, 9, 9, 9, 9, 9};
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        // No at the leave question keeps the sheet open.
        m_prompter.answer(Prompter::Answer::No);

        QVERIFY(sheet.commands->store());
        QCOMPARE(m_prompter.asked().size(), 3);
        const QStringList texts = {u("入库可能需要较长时间，请耐心等待。"), u("已入库"),
                                   u("是否退出？单击“是”，退出。单击“否”，不退出。")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_prompter.asked().at(i).title, u("提示"));
            QCOMPARE(m_prompter.asked().at(i).text, texts.at(i));
        }
        QCOMPARE(m_prompter.asked().at(2).buttons, Prompter::Buttons::YesNo);
        QCOMPARE(m_prompter.asked().at(2).defaultAnswer, Prompter::Answer::Yes);
        // Modify mode stores at least three samples: B's one and two empty ones.
        QVERIFY(m_folder->bytes(QStringLiteral("WSXSJ.KU"))
                        .contains(QByteArray("00002:B,00013,2024-03-06,3,")));
        // Once in continue mode, the three stored groups plus one give 4 lines, and B is now the
        // last of two projects.
        QCOMPARE(sheet.model().LineCount, 4);
        QCOMPARE(sheet.state().GongChengIndex, 1);
        QCOMPARE(sheet.state().GongChengCount, 2);
        QVERIFY(!sheet.state().IsModify);
        QVERIFY(!sheet.state().IsNewGongCheng);
        // Only slot 2 is rewritten, to 0; the other five keep 9.
        QCOMPARE(sheet.state().ParallelCountByKind, (std::array<quint8, 6>{9, 9, 0, 9, 9, 9}));
        // Backup.SX holds the file as it was before the store.
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.SX")), fixture(QStringLiteral("main.KU")));

        // A second store, now in continue mode, is answered Yes at the leave question and closes
        // the sheet.
        m_prompter.clear();
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Yes);
        QVERIFY(sheet.commands->store());
        QCOMPARE(sheet.closes, 1);
        QCOMPARE(m_prompter.asked().size(), 3);
    }

    void afterStoreHook_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("done") << "" << false;
        // A non-empty return is a failure message, shown after the stored box.
        QTest::newRow("failed") << "the other file is full" << false;
        // The working file fails to open, so the hook must not run.
        QTest::newRow("the store itself fails") << "" << true;
    }

    // The step after a store (the density sheet's transfer) runs once the data file and the
    // parallel-count slot are written and before "已入库", in the mode the store began in; what
    // it reports as failed follows "已入库" in a box titled "错误". A failed store runs no step.
    void afterStoreHook()
    {
        QFETCH(QString, failure);
        QFETCH(bool, storeFails);
        Sheet sheet;
        QVERIFY(sheet.openNew());
        sheet.fixture.type(0, QStringLiteral("S1"));
        sheet.state().ParallelCountByKind = {9, 9, 9, 9, 9, 9};
        int runs = 0;
        // When it runs, the hook checks that the data file exists, that slot 0 already holds 5,
        // that the sheet is still a new project, and that only the wait box has been shown.
        sheet.commands->setAfterStoreHook([&]() -> QString {
            ++runs;
            // The checks sit in a lambda that is called at once. A failing QVERIFY then returns
            // only from that lambda, and the hook still returns failure.
            [&] {
                QVERIFY(m_folder->exists(Data));
                QCOMPARE(sheet.state().ParallelCountByKind.at(0), quint8(5));
                QVERIFY(sheet.state().IsNewGongCheng);
                QCOMPARE(m_prompter.asked().size(), 1);
            }();
            return failure;
        });
        std::unique_ptr<FailingWrite> fault;
        if (storeFails)
            fault = std::make_unique<FailingWrite>(
                    AtomicFile::Step::Open, m_folder->file(QStringLiteral("Temp.KU")), ENOSPC);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        // An extra Ok answers the error box when the hook reports a failure, and No answers the
        // leave question whenever the store succeeds.
        if (!failure.isEmpty())
            m_prompter.answer(Prompter::Answer::Ok);
        if (!storeFails)
            m_prompter.answer(Prompter::Answer::No);

        QCOMPARE(sheet.commands->store(), !storeFails);
        QCOMPARE(runs, storeFails ? 0 : 1);
        QStringList boxes;
        for (const Prompter::Message &box : m_prompter.asked())
            boxes << box.title + QLatin1Char(' ') + box.text.section(u'\r', 0, 0);
        QStringList expected{u("提示 入库可能需要较长时间，请耐心等待。")};
        if (storeFails)
            expected << u("错误 数据未能入库：");
        else
            expected << u("提示 已入库");
        if (!failure.isEmpty())
            expected << u("错误 ") + failure;
        if (!storeFails)
            expected << u("提示 是否退出？单击“是”，退出。单击“否”，不退出。");
        QCOMPARE(boxes, expected);
        // A successful store leaves new-project mode.
        QVERIFY(!sheet.state().IsNewGongCheng || storeFails);
        QCOMPARE(m_prompter.answersLeft(), 0);
        // The recorded boxes are cleared before cleanup runs.
        m_prompter.clear();
    }

    // A parallel count that is none of the six list entries leaves the kind's slot as it was.
    void unselectedParallelCountKeepsTheSlot()
    {
        QByteArray main = fixture(QStringLiteral("main.KU"));
        // Both the file's line and the catalogue carry 7个土样, a text outside the list.
        main.replace(GbkText::encode(u("00001:A,00001,2024-03-05,2,2个土样,")),
                     GbkText::encode(u("00001:A,00001,2024-03-05,2,7个土样,")));
        m_folder->put(Data, main);
        Sheet sheet;
        QList<MLItem> catalogue = mainCatalogue();
        catalogue[0].ParallelCount = u("7个土样");
        QVERIFY(sheet.openStored(catalogue, 0, false));
        // All slots are set to 4, and none may change after the store.
        sheet.state().ParallelCountByKind = {4, 4, 4, 4, 4, 4};
        sheet.state().AskExitAfterStore = false;
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet.commands->store());
        QCOMPARE(sheet.state().ParallelCountByKind, (std::array<quint8, 6>{4, 4, 4, 4, 4, 4}));
    }

    void reminder_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("seconds"); // SecondsSinceSave before the tick
        QTest::addColumn<QString>("answer");
        // 299 seconds become 300 on the tick, which is five minutes.
        QTest::newRow("five minutes, no") << true << true << 299 << "N";
        QTest::newRow("five minutes, yes") << true << true << 299 << "Y";
        // 599 become 600, and the box still says five minutes.
        QTest::newRow("ten minutes") << true << true << 599 << "N";
        // 298 become 299, short of five minutes, so nothing is asked.
        QTest::newRow("not yet") << true << true << 298 << "";
        QTest::newRow("option unticked") << false << true << 299 << "";
        // Without an edit there is no reminder, even at five minutes.
        QTest::newRow("nothing edited") << true << false << 299 << "";
    }

    void reminder()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, edited);
        QFETCH(int, seconds);
        QFETCH(QString, answer);
        Sheet sheet;
        QVERIFY(sheet.openNew());
        if (edited)
            sheet.fixture.type(0, QStringLiteral("S1"));
        // Typing into cell 0 is what makes IsEdited true.
        QCOMPARE(sheet.model().IsEdited(), edited);
        sheet.remind = ticked;
        // The tick adds one second before it decides whether to ask, as the check below shows.
        sheet.state().SecondsSinceSave = seconds;
        if (!answer.isEmpty())
            m_prompter.answer(answer == u"Y" ? Prompter::Answer::Yes : Prompter::Answer::No);
        if (answer == u"Y") {
            m_prompter.answer(Prompter::Answer::Ok);
            m_prompter.answer(Prompter::Answer::Ok);
        }

        sheet.commands->reminderTick();
        QCOMPARE(sheet.state().SecondsSinceSave, seconds + 1);
        QCOMPARE(m_prompter.asked().isEmpty(), answer.isEmpty());
        if (!answer.isEmpty()) {
            const Prompter::Message &question = m_prompter.asked().first();
            QCOMPARE(question.text, u("您已经5分钟没有保存数据，是否现在保存？"));
            QCOMPARE(question.icon, Prompter::Icon::Question);
            QCOMPARE(question.defaultAnswer, Prompter::Answer::No);
        }
        // Yes stores without asking whether to leave.
        QCOMPARE(m_prompter.asked().size(), answer == u"Y" ? 3 : answer.isEmpty() ? 0 : 1);
        QCOMPARE(m_folder->exists(Data), answer == u"Y");
        // AskExitAfterStore is true again afterwards, and the sheet stays open.
        QVERIFY(sheet.state().AskExitAfterStore);
        QCOMPARE(sheet.closes, 0);
    }

    // While a store shows its messages, a second store, a deletion, a reminder and a close of the
    // same sheet do not start; the store then ends as it began.
    void oneCommandAtATime()
    {
        // The test swaps in its own prompter and puts m_prompter back once the store returns.
        InterruptedPrompter prompter;
        Prompter::setCurrent(&prompter);
        Sheet sheet;
        QVERIFY(sheet.openNew());
        sheet.fixture.type(0, QStringLiteral("S1"));
        // The reminder is due at the next tick, and the project and sample are set so that a
        // nested deletion would otherwise proceed.
        sheet.remind = true;
        sheet.state().SecondsSinceSave = 299;
        sheet.state().GongChengIndex = 0;
        sheet.state().TuIndex = 0;
        // Both start true, so the checks prove the nested calls returned false.
        bool secondStore = true;
        bool closing = true;
        prompter.during = u("入库可能需要较长时间，请耐心等待。");
        // Runs inside the outer store's wait box, while that store is still in progress.
        prompter.step = [&] {
            secondStore = sheet.commands->store();
            closing = sheet.commands->closing();
            sheet.commands->deleteSample();
            sheet.commands->reminderTick();
            // busy still reports the outer store.
            QVERIFY(sheet.commands->busy());
        };
        // Three answers: the wait box, the stored box and No at the leave question. The nested
        // commands get none.
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::No);

        const bool stored = sheet.commands->store();
        // Restored before any check can return early, so cleanup finds m_prompter current again.
        Prompter::setCurrent(&m_prompter);
        QVERIFY(stored);
        QVERIFY(!secondStore);
        QVERIFY(!closing);
        QVERIFY(!sheet.commands->busy());
        // Only the outer store's three boxes were shown.
        QCOMPARE(prompter.asked().size(), 3);
        QCOMPARE(prompter.unexpected(), 0);
        // The nested tick still counted its second, from 299 to 300, but asked nothing.
        QCOMPARE(sheet.state().SecondsSinceSave, 300);
        // The outer store wrote the new project to the data file.
        QVERIFY(m_folder->bytes(Data).contains(",00001,2024/3/5,2,"));
        QVERIFY(!sheet.state().IsNewGongCheng);
    }

    void unloadDeletesTheAutoSaveFile()
    {
        // There are two autosave files, and only the one named after this sheet's data file may be
        // deleted.
        m_folder->put(QStringLiteral("AutoSaveWHSSJ.KU"), QByteArray("x"));
        m_folder->put(QStringLiteral("AutoSaveWYXSJ.KU"), QByteArray("y"));
        Sheet sheet;
        QVERIFY(sheet.openNew());
        sheet.fixture.type(0, QStringLiteral("S1"));
        sheet.state().AskExitAfterStore = false;
        // unloaded without a store stops the timer, sets the leave flag again, discards the change
        // and empties the table.
        sheet.commands->unloaded();
        QVERIFY(!m_folder->exists(QStringLiteral("AutoSaveWHSSJ.KU")));
        QVERIFY(m_folder->exists(QStringLiteral("AutoSaveWYXSJ.KU")));
        QVERIFY(!sheet.commands->Timer2()->isActive());
        QVERIFY(sheet.state().AskExitAfterStore);
        QVERIFY(!sheet.model().IsDirty());
        QCOMPARE(sheet.model().LineCount, 0);
        QCOMPARE(sheet.model().table().at(0, 0).SampleNo, QString());
    }

private:
    // Owns the prompter and clock seams. The references below alias them, so it must be declared
    // before them for its members to exist when the references bind.
    PrompterClockFixture m_seams;
    ScriptedPrompter &m_prompter = m_seams.prompter;
    FixedClock &m_clock = m_seams.clock;
    // Recreated in init and reset in cleanup.
    std::unique_ptr<TempProgramFolder> m_folder;
};

// Runs without a GUI application object. The .moc include supplies the Q_OBJECT code for this
// class.
QTEST_GUILESS_MAIN(TestSheetCommands)
#include "tst_sheetcommands.moc"
