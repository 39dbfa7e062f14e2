/*
 * Tests the sheet window's number-file menu from end to end. Each slot opens a sheet through
 * openIn in one of three modes, queues the dialog choices and message answers on the fixture's
 * ScriptedPrompter, and triggers BH_In or BH_Out. It then checks the messages asked, the model,
 * the widgets and the bytes on disk. The RecordingFileLauncher is installed as the current
 * FileLauncher for the whole run, so an export's editor start is only recorded, and its result can
 * be set to fail. The shared TongYongBianLiang instance carries the project catalogue and the mode
 * flags into each sheet, so openIn fills it before every sheet opens.
 */
#include "Command.h"
#include "GbkText.h"
#include "RecordingFileLauncher.h"
#include "SheetNumberFiles.h"
#include "SheetTexts.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include <cerrno>

namespace {
// Wraps a UTF-8 literal so that the Chinese texts compare equal to the QString values the sheet
// produces.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// New types a fresh project; Continue and Modify load stored groups and differ only in the
// IsModify flag that openIn sets.
enum class Mode { New, Continue, Modify };

// Texts of the import and export result messages; the failure texts are checked only as prefixes,
// since a reason follows them.
const QString Imported = u("编号导入成功!");
const QString NotRead = u("编号文件无法读取，编号未导入。");
const QString NotWritten = u("编号文件未能写入，编号未导出。");

// Gives prefix1 to prefixN, so numbered("S", 3) is S1, S2, S3; a count of zero or less gives an
// empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << prefix + QString::number(n);
    return out;
}

// The bytes of a number file.
QByteArray numberFile(const QString &projectNo, const QStringList &numbers)
{
    // The three header lines come first, so a file of n numbers has n + 3 lines;
    // moreThanAProjectHolds counts its CRLF line ends on that basis.
    return gbkLines(QStringList{u("<工程编号>"), projectNo, u("<土样编号>")} + numbers);
}

// Reads the sample number in column 0 of the first count groups, straight from the model rather
// than from the visible cells.
QStringList sampleNumbers(const SheetModel &model, int count)
{
    QStringList out;
    for (int g = 0; g < count; ++g)
        out << model.table().at(g, 0).SampleNo;
    return out;
}
} // namespace

// The sheet window's menu "编号操作": importing and exporting number files through the file
// dialogs, the messages, and the editor an exported file opens in.
class TestSheetNumberFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The launcher must be current before any sheet exists, so no export in any slot can start
        // a real editor.
        m_fixture.initTestCase();
        FileLauncher::setCurrent(&m_launcher);
    }
    void cleanupTestCase() { FileLauncher::setCurrent(nullptr); }

    void init()
    {
        m_fixture.init();
        // Each test starts with no recorded starts and with the editor succeeding; editorLaunched
        // switches it to failure part-way through.
        m_launcher.clear();
        m_launcher.setResult(true);
    }

    void cleanup()
    {
        // Sheets are closed before the fixture cleans up, so a closing sheet still finds the
        // prompter and folder it uses.
        SheetWindowTesting::closeAll();
        m_fixture.cleanup();
    }

    void menu()
    {
        // The menu is checked on a freshly opened sheet, with no mode set up through openIn.
        SheetWindow *sheet = m_sheets.open(0);
        SheetNumberFiles *files = sheet->numberFiles();
        QMenuBar *bar = files->menuBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(bar->width(), sheet->width());
        QCOMPARE(bar->actions().size(), 1);
        QCOMPARE(bar->actions().first()->text(), u("编号操作"));
        QCOMPARE(files->BH_Operate()->objectName(), QStringLiteral("BH_Operate"));
        QCOMPARE(files->BH_Operate()->actions(),
                 (QList<QAction *>{files->BH_In(), files->BH_Out()}));
        QCOMPARE(files->BH_In()->text(), u("编号导入"));
        QCOMPARE(files->BH_In()->objectName(), QStringLiteral("BH_In"));
        QCOMPARE(files->BH_Out()->text(), u("编号导出"));
        QCOMPARE(files->BH_Out()->objectName(), QStringLiteral("BH_Out"));
        // The form's controls stand below the menu, which makes the window taller.
        QCOMPARE(sheet->Label1()->y(), bar->height() + (60 + 7) / 15);
        QCOMPARE(sheet->height(), (8460 + 7) / 15 + bar->height());
        // The lowest control must still fit inside the taller window.
        QVERIFY(sheet->storeButton()->geometry().bottom() < sheet->height());
    }

    void dialogs()
    {
        // Continue with 3 stored groups gives a LineCount of 4: the stored groups plus the empty
        // input group.
        SheetWindow *sheet = openIn(Mode::Continue, 3);
        ScriptedPrompter &prompter = m_fixture.prompter;
        const QString folder = m_fixture.folder().path();

        // Cancel in either dialog: nothing read, written or shown.
        prompter.chooseFile(QString());
        sheet->numberFiles()->BH_In()->trigger();
        prompter.chooseFile(QString());
        sheet->numberFiles()->BH_Out()->trigger();
        QCOMPARE(prompter.fileRequests().size(), 2);
        QVERIFY(prompter.asked().isEmpty());
        // No .BH file may appear after a cancelled export, and the model must stay unedited after
        // a cancelled import.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.BH")}, QDir::Files), QStringList());
        QCOMPARE(sheet->model().LineCount, 4);
        QVERIFY(!sheet->model().IsEdited());

        // Both dialogs share filter, extension and start folder; only their titles differ.
        const Prompter::FileRequest in = prompter.fileRequests().at(0);
        const Prompter::FileRequest out = prompter.fileRequests().at(1);
        QCOMPARE(in.title, u("导入"));
        QCOMPARE(out.title, u("导出到"));
        for (const Prompter::FileRequest &request : {in, out}) {
            QCOMPARE(request.filter, u("编号文件 (*.BH)"));
            QCOMPARE(request.defaultExtension, QStringLiteral("BH"));
            QCOMPARE(request.directory, folder);
        }

        // The next dialog starts where the last file was chosen.
        const QString chosen = m_fixture.folder().file(QStringLiteral("sub/a.BH"));
        // The sub folder must exist before the export can write a.BH into it.
        QDir(folder).mkpath(QStringLiteral("sub"));
        prompter.chooseFile(chosen);
        // No declines the offer to edit after a successful export, so no launcher start is needed
        // here.
        prompter.answer(Prompter::Answer::No);
        sheet->numberFiles()->BH_Out()->trigger();
        prompter.chooseFile(QString());
        sheet->numberFiles()->BH_In()->trigger();
        // The import dialog after that export opens in the sub folder and preselects a.BH, so the
        // last chosen path carries over between the two actions.
        QCOMPARE(prompter.fileRequests().last().directory, QFileInfo(chosen).absolutePath());
        QCOMPARE(prompter.fileRequests().last().fileName, chosen);
    }

    void roundTrip_data()
    {
        // Mode is passed as an int and cast back, so the data table needs no metatype registration
        // for the enum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("exported");   // what the first sheet writes
        QTest::addColumn<int>("lineCount");          // of the second sheet after the import
        QTest::addColumn<QStringList>("reexported"); // what the second sheet then writes
        // A new project: the groups before the input group, with the sheet's own number. Seven
        // numbers grow the second sheet to seven groups, the last number in its input group.
        QTest::newRow("new") << int(Mode::New) << numbered("S", 7) << 7 << numbered("S", 6);
        // The input group comes last, empty; the second sheet grows to as many groups.
        QTest::newRow("continue") << int(Mode::Continue) << (numbered("S", 7) << QString()) << 8
                                  << (numbered("S", 7) << QString());
        // Every stored group.
        QTest::newRow("modify") << int(Mode::Modify) << numbered("S", 7) << 7 << numbered("S", 7);
    }

    void roundTrip()
    {
        // Each row exports from one sheet and imports into a second sheet of the same mode that
        // holds only two R groups. The file's numbers must replace R1 and R2, and the second sheet
        // then exports again.
        QFETCH(int, mode);
        QFETCH(QStringList, exported);
        QFETCH(int, lineCount);
        QFETCH(QStringList, reexported);
        ScriptedPrompter &prompter = m_fixture.prompter;
        const QString path = m_fixture.folder().file(QStringLiteral("numbers.BH"));
        TongYongBianLiang &state = TongYongBianLiang::instance();

        SheetWindow *sheet = openIn(Mode(mode), 7);
        // A new project's number is the one openIn typed; an opened one exports the catalogue
        // entry's number, not the "S-P" in its box.
        const QString projectNo = mode == int(Mode::New) ? QStringLiteral("NEW7") : u("工程1");
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::No);
        sheet->numberFiles()->BH_Out()->trigger();
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text, u("编号导出成功!\r\n是否编辑？"));
        QCOMPARE(m_fixture.folder().bytes(QStringLiteral("numbers.BH")),
                 numberFile(projectNo, exported));
        QVERIFY(m_launcher.starts().isEmpty());
        // The export leaves LineCount alone: 7 stored groups for Modify, and 7 plus the input
        // group otherwise.
        QCOMPARE(sheet->model().LineCount, mode == int(Mode::Modify) ? 7 : 8);
        sheet->close();
        // Deleting the closed window now keeps its deferred deletion from running under the second
        // sheet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The same mode again with two other groups; the file's numbers overwrite theirs.
        sheet = openIn(Mode(mode), 2, QStringLiteral("R"));
        prompter.clear();
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::Ok);
        sheet->numberFiles()->BH_In()->trigger();
        QCOMPARE(prompter.asked().size(), 1);
        const Prompter::Message told = prompter.asked().first();
        QCOMPARE(told.title, u("提示"));
        QCOMPARE(told.text, Imported);
        QCOMPARE(told.icon, Prompter::Icon::Information);
        // For the "new" row, 7 imported numbers give 7 groups and the scroll bar maximum is 7 - 3
        // = 4. For "continue", 8 numbers give 8 groups and a maximum of 5.
        QCOMPARE(sampleNumbers(sheet->model(), int(exported.size())), exported);
        QCOMPARE(sheet->model().LineCount, lineCount);
        QCOMPARE(sheet->VScroll1()->maximum(), lineCount - 3);
        QVERIFY(sheet->model().IsEdited());
        // Cells are numbered 30 to a group here, so cell 30 is the first cell of the second group.
        QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QStringLiteral("S1"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 30)->text(), QStringLiteral("S2"));
        // On import, only a new project takes the file's project number into its box. An opened
        // project writes it into the catalogue entry that MLIndex names and leaves the box as it
        // was.
        if (mode == int(Mode::New)) {
            QCOMPARE(sheet->GCBHText()->text(), projectNo);
        } else {
            QCOMPARE(state.GongChengML.at(state.MLIndex).GongChengNo, projectNo);
            QCOMPARE(sheet->GCBHText()->text(), QStringLiteral("R-P"));
        }

        prompter.clear();
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::No);
        sheet->numberFiles()->BH_Out()->trigger();
        // The re-export uses the project number from the file. In "new" mode it writes one number
        // fewer than it read, since the last group is the input group.
        QCOMPARE(m_fixture.folder().bytes(QStringLiteral("numbers.BH")),
                 numberFile(projectNo, reexported));
    }

    // S1..S5 continued, then S1, S2, S3, N4, N5 imported: only groups off the screen change, and
    // closing asks whether to store them; Yes writes N4 and N5 into the data file.
    void importOffTheScreenAsksAtClose()
    {
        ScriptedPrompter &prompter = m_fixture.prompter;
        const QString path = m_fixture.folder().file(QStringLiteral("n.BH"));
        m_fixture.folder().put(QStringLiteral("n.BH"),
                               numberFile("P", {"S1", "S2", "S3", "N4", "N5"}));
        // Five continued groups against a file that differs only from the fourth group on.
        SheetWindow *sheet = openIn(Mode::Continue, 5);
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::Ok);
        sheet->numberFiles()->BH_In()->trigger();
        // The third group, at cell 60, still shows S3, since the file keeps S1 to S3.
        QCOMPARE(SheetWindowTesting::cell(sheet, 60)->text(), QStringLiteral("S3"));
        QCOMPARE(sheet->model().table().at(3, 0).SampleNo, QStringLiteral("N4"));

        // The sheet was opened without a data file behind it: the store says after "已入库" that
        // the earlier copy was not found.
        prompter.clear();
        // Yes answers the save question, and the three Ok answers cover the three notices the
        // store then shows, in the order checked below.
        prompter.answer(Prompter::Answer::Yes);
        for (int i = 0; i < 3; ++i)
            prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet->close());
        QCOMPARE(prompter.askedTexts(),
                 QStringList({u("数据已修改,是否保存？"), u("入库可能需要较长时间，请耐心等待。"),
                              u("已入库"), SheetTexts::earlierCopyMissing()}));
        const QByteArray stored = m_fixture.folder().bytes(QStringLiteral("WHSSJ.KU"));
        QVERIFY(stored.contains(",N4,"));
        QVERIFY(stored.contains(",N5,"));
        // The data file gets the imported N4 and N5 and no longer holds the replaced S4.
        QVERIFY(!stored.contains(",S4,"));
    }

    void moreThanAProjectHolds_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("reexported");
        // After a full import of 2999 groups, "new" re-exports 2998 numbers because its last group
        // is the input group, while the other modes write all 2999.
        QTest::newRow("new") << int(Mode::New) << 2998;
        QTest::newRow("continue") << int(Mode::Continue) << 2999;
        QTest::newRow("modify") << int(Mode::Modify) << 2999;
    }

    void moreThanAProjectHolds()
    {
        QFETCH(int, mode);
        QFETCH(int, reexported);
        ScriptedPrompter &prompter = m_fixture.prompter;
        // 3000 numbers is one more than a project holds, so exactly one is dropped and the message
        // counts it.
        m_fixture.folder().put(QStringLiteral("full.BH"), numberFile("P", numbered("N", 3000)));
        SheetWindow *sheet = openIn(Mode(mode), 4);

        prompter.chooseFile(m_fixture.folder().file(QStringLiteral("full.BH")));
        prompter.answer(Prompter::Answer::Ok);
        sheet->numberFiles()->BH_In()->trigger();
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().first().text,
                 Imported + u("\r\n编号文件中超过2999个的土样编号未导入，共1个。"));
        QCOMPARE(sheet->model().LineCount, 2999);
        // 2999 groups less 3 gives the scroll maximum of 2996. Index 2999 stays empty, which shows
        // that the 3000th number went nowhere.
        QCOMPARE(sheet->VScroll1()->maximum(), 2996);
        QCOMPARE(sheet->model().table().at(2998, 0).SampleNo, QStringLiteral("N2999"));
        QCOMPARE(sheet->model().table().at(2999, 0).SampleNo, QString());

        prompter.clear();
        prompter.chooseFile(m_fixture.folder().file(QStringLiteral("again.BH")));
        prompter.answer(Prompter::Answer::No);
        sheet->numberFiles()->BH_Out()->trigger();
        const QByteArray again = m_fixture.folder().bytes(QStringLiteral("again.BH"));
        // 3 header lines plus the numbers, so "new" gives 2998 + 3 = 3001 line ends, and the last
        // number line is N2998.
        QCOMPARE(again.count("\r\n"), reexported + 3);
        QVERIFY(again.endsWith(QByteArrayLiteral("\r\nN") + QByteArray::number(reexported) +
                               "\r\n"));
    }

    void editorLaunched_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("program"); // empty: the desktop's default application
        // An empty ini row leaves no Editor section, so the recorded program is empty.
        QTest::newRow("desktop default") << ""
                                         << "";
        QTest::newRow("editor set") << "[Editor]\nProgram=/opt/edit/bin/ed it\n"
                                    << "/opt/edit/bin/ed it";
    }

    void editorLaunched()
    {
        QFETCH(QString, ini);
        QFETCH(QString, program);
        // The configuration is written before the sheet opens, and the export is expected to read
        // it when it starts the editor.
        m_fixture.folder().put(QStringLiteral("cfg/Workstation.ini"), ini.toUtf8());
        ScriptedPrompter &prompter = m_fixture.prompter;
        SheetWindow *sheet = openIn(Mode::Continue, 2);
        // Blanks and shell characters in the name reach the editor as they are.
        const QString path = m_fixture.folder().file(u("编号 文件;$(x) 'a'.BH"));

        prompter.chooseFile(path);
        // Yes accepts the edit offer, which makes the launcher record one start with the program
        // and the exact path.
        prompter.answer(Prompter::Answer::Yes);
        sheet->numberFiles()->BH_Out()->trigger();
        QCOMPARE(prompter.asked().size(), 1);
        const Prompter::Message question = prompter.asked().first();
        QCOMPARE(question.title, u("提示"));
        QCOMPARE(question.text, u("编号导出成功!\r\n是否编辑？"));
        QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(question.icon, Prompter::Icon::Question);
        QCOMPARE(question.defaultAnswer, Prompter::Answer::Yes);
        QCOMPARE(m_launcher.starts(), (QList<RecordingFileLauncher::Start>{{program, path}}));

        // An editor that does not start: the export is done all the same, and the operator is
        // told where the file is.
        m_launcher.setResult(false);
        prompter.clear();
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::Yes);
        // The second Ok answers the warning that gives the file's location.
        prompter.answer(Prompter::Answer::Ok);
        sheet->numberFiles()->BH_Out()->trigger();
        QCOMPARE(m_launcher.starts().size(), 2);
        QCOMPARE(prompter.asked().size(), 2);
        const Prompter::Message told = prompter.asked().at(1);
        QCOMPARE(told.title, u("提示"));
        QCOMPARE(told.text, u("未能启动编辑器。编号文件已导出到：\r\n") + path);
        QCOMPARE(told.buttons, Prompter::Buttons::Ok);
        QCOMPARE(told.icon, Prompter::Icon::Warning);
        // The file on disk still begins with the GBK-encoded header, so the export was written
        // before the editor failed to start.
        QVERIFY(m_fixture.folder()
                        .bytes(u("编号 文件;$(x) 'a'.BH"))
                        .startsWith(GbkText::encode(u("<工程编号>"))));
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing file") << "none.BH" << false;
        QTest::newRow("folder at the path") << "dir.BH" << true;
    }

    void importFailures()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        // In the folder row, a directory stands at the path, so opening it as a file fails with
        // nothing to read.
        if (folder)
            QVERIFY(QDir(m_fixture.folder().path()).mkpath(name));
        ScriptedPrompter &prompter = m_fixture.prompter;
        // New and Continue are both checked. Each captures numbers, LineCount, box text and
        // catalogue first, so that a failed read can be shown to change none of them.
        for (const Mode mode : {Mode::New, Mode::Continue}) {
            SheetWindow *sheet = openIn(mode, 3);
            const QStringList before = sampleNumbers(sheet->model(), 5);
            const int lineCount = sheet->model().LineCount;
            const QString project = sheet->GCBHText()->text();
            const QList<MLItem> catalogue = TongYongBianLiang::instance().GongChengML;

            prompter.clear();
            prompter.chooseFile(m_fixture.folder().file(name));
            prompter.answer(Prompter::Answer::Ok);
            sheet->numberFiles()->BH_In()->trigger();
            QCOMPARE(prompter.asked().size(), 1);
            const Prompter::Message told = prompter.asked().first();
            QCOMPARE(told.title, u("错误"));
            QCOMPARE(told.icon, Prompter::Icon::Warning);
            // The reason follows a CRLF after the fixed text; the message only has to name the
            // file, not give a fixed reason.
            QVERIFY2(told.text.startsWith(NotRead + u("\r\n")), qPrintable(told.text));
            QVERIFY(told.text.contains(name));
            QCOMPARE(sampleNumbers(sheet->model(), 5), before);
            QCOMPARE(sheet->model().LineCount, lineCount);
            QCOMPARE(sheet->GCBHText()->text(), project);
            QCOMPARE(TongYongBianLiang::instance().GongChengML, catalogue);
            QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), before.first());
            QVERIFY(!sheet->model().IsEdited());
            sheet->close();
            // Each closed sheet is deleted before the next mode opens its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void exportFailures_data()
    {
        // Steps are stored as ints so the -1 row can share the column with the AtomicFile steps.
        QTest::addColumn<int>("step"); // -1: a folder stands at the path
        QTest::newRow("open") << int(AtomicFile::Step::Open);
        QTest::newRow("write") << int(AtomicFile::Step::Write);
        QTest::newRow("sync") << int(AtomicFile::Step::Sync);
        QTest::newRow("rename") << int(AtomicFile::Step::Rename);
        QTest::newRow("folder at the path") << -1;
    }

    void exportFailures()
    {
        QFETCH(int, step);
        const QString name = QStringLiteral("old.BH");
        const QByteArray old = numberFile("OLD", {"1", "2"});
        if (step < 0)
            QVERIFY(QDir(m_fixture.folder().path()).mkpath(name));
        else
            m_fixture.folder().put(name, old);
        const QString path = m_fixture.folder().file(name);
        // FailingWrite makes the chosen write step fail with EIO for this path. While it lives,
        // the sheet's export takes that error at that step.
        std::unique_ptr<FailingWrite> failing;
        if (step >= 0)
            failing = std::make_unique<FailingWrite>(AtomicFile::Step(step), path, EIO);

        ScriptedPrompter &prompter = m_fixture.prompter;
        // Modify with 4 stored groups gives the export real numbers to write over the old file.
        SheetWindow *sheet = openIn(Mode::Modify, 4);
        prompter.chooseFile(path);
        prompter.answer(Prompter::Answer::Ok);
        sheet->numberFiles()->BH_Out()->trigger();
        QCOMPARE(prompter.asked().size(), 1);
        const Prompter::Message told = prompter.asked().first();
        QCOMPARE(told.title, u("错误"));
        QCOMPARE(told.icon, Prompter::Icon::Warning);
        QVERIFY2(told.text.startsWith(NotWritten + u("\r\n")), qPrintable(told.text));
        QVERIFY(m_launcher.starts().isEmpty());
        if (step >= 0) {
            // One injected failure must leave the old bytes in place and leave no other file in
            // the folder beside them.
            QCOMPARE(failing->failures(), 1);
            QCOMPARE(m_fixture.folder().bytes(name), old);
            QCOMPARE(QDir(m_fixture.folder().path()).entryList(QDir::Files), QStringList{name});
        } else {
            // With a folder at the path, the export fails and the folder is still there.
            QVERIFY(QFileInfo(path).isDir());
        }
    }

private:
    // A sheet of the water-content kind in a mode. A new project gets the project number
    // "NEW7" typed and `groups` sample numbers S1.. by auto-increment; an opened one has
    // `groups` stored groups (sample numbers <prefix>1.., boxes B1..), its project number
    // prefix + "-P" in the box and "工程1" in its catalogue entry, which MLIndex names.
    SheetWindow *openIn(Mode mode, int groups, const QString &prefix = QStringLiteral("S"))
    {
        // The catalogue always holds OTHER before 工程1, so MLIndex 0 selects OTHER for a new
        // project and 1 selects the entry whose sample count is groups.
        TongYongBianLiang &state = TongYongBianLiang::instance();
        MLItem other;
        other.GongChengNo = QStringLiteral("OTHER");
        MLItem entry;
        entry.GongChengNo = u("工程1");
        entry.SampleCount = QString::number(groups);
        state.GongChengML = {other, entry};
        state.MLIndex = mode == Mode::New ? 0 : 1;

        SheetWindow *sheet = m_sheets.open(0);
        SheetModel &model = sheet->model();
        if (mode == Mode::New) {
            // The project number and the first sample number are typed as a user would.
            // processEvents lets those edits settle before Add reads them.
            sheet->GCBHText()->setFocus();
            QTest::keyClicks(sheet->GCBHText(), QStringLiteral("NEW7"));
            SheetWindowTesting::focusCell(sheet, 0);
            QTest::keyClicks(SheetWindowTesting::cell(sheet, 0), prefix + u("1"));
            QCoreApplication::processEvents();
            // A Tu range of 1 to groups with an empty He range makes Add number groups 1 to groups
            // by auto-increment from the typed first number. Add can show messages through the
            // prompter.
            state.TuFrom = 1;
            state.TuTo = groups;
            state.HeFrom = 0;
            state.HeTo = 0;
            model.Add(m_fixture.prompter);
            return sheet;
        }
        state.IsNewGongCheng = false;
        // The flags must be set before loading, since the model reads the mode from the shared
        // state.
        state.IsModify = mode == Mode::Modify;
        // beginLoad comes before the table is filled and loadExisting after it, so the stored
        // groups are in place when the load finishes.
        model.beginLoad();
        for (int g = 0; g < groups; ++g) {
            SJItem &item = model.table().at(g, 0);
            item.SampleNo = prefix + QString::number(g + 1);
            item.BoxNo = QStringLiteral("B%1").arg(g + 1);
        }
        model.loadExisting(
                {prefix + QStringLiteral("-P"), QStringLiteral("2024/3/5"), groups + 1, 5});
        return sheet;
    }

    // Supplies the prompter, the temporary folder and per-test setup; m_sheets opens sheet
    // windows, and m_launcher records editor starts.
    WindowFixture m_fixture;
    SheetWindowTesting m_sheets;
    RecordingFileLauncher m_launcher;
};

QTEST_MAIN(TestSheetNumberFiles)
#include "tst_sheetnumberfiles.moc"
