/*
 * Drives the project selection window through its hooks, the shared state singleton and a scripted
 * prompter, with a temporary program folder that holds each kind's data file. make builds the
 * window with hooks that record each sheet opening as a Mode snapshot and count main-window
 * restores, kind-button enables and restore-window openings. init resets all of that before each
 * test, and cleanup checks that the prompter saw no unexpected question and used every queued
 * answer. A test queues its answers before the action that asks, opens a kind with openKind,
 * drives the grid by mouse and keys, then checks the grid, the shared state, the files and the
 * hook records.
 */
#include "CatalogueFiles.h"
#include "CatalogueGrid.h"
#include "Command.h"
#include "DataStoreFile.h"
#include "ScriptedPrompter.h"
#include "SelectGongCheng.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {
// Builds QStrings from UTF-8 literals so the Chinese texts in the expectations compare exactly as
// written.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Answer = Prompter::Answer;

// The mode a sheet finds in the shared state when it is opened.
struct Mode
{
    // Every Mode is built in the openSheet hook with all fields given, so this default never
    // reaches a check.
    int kind = -1;
    bool isNew = false;
    bool modify = false;
    QString state;
    int mlIndex = 0;
    int index = 0;
    int count = 0;
    // Whether the selection window was still visible when the sheet hook ran; rowsPerKind expects
    // true, so the window hides only after it asks the sheet to open.
    bool selectionVisible = false;
};

// visualItemRect gives viewport coordinates, so callers send the point to grid()->viewport() and
// not to the grid itself.
QPoint cellCentre(CatalogueGrid *grid, int row, int column)
{
    return grid->visualItemRect(grid->item(row, column)).center();
}

// Press, release, double click and release, as the pointer makes them.
void doubleClick(QWidget *widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Collects all CatalogueGrid::Columns texts of one row, so a whole row is compared in a single
// QCOMPARE.
QStringList rowTexts(CatalogueGrid *grid, int row)
{
    QStringList texts;
    for (int c = 0; c < CatalogueGrid::Columns; ++c)
        texts << grid->text(row, c);
    return texts;
}
} // namespace

// The project selection window: its grid, opening a project in its mode, a new project with and
// without a connected balance, deleting a project, the restore window's double click and closing.
class TestSelectGongCheng : public QObject
{
    Q_OBJECT

private:
    // The singleton that both the window and the hooks read; init resets it before each test.
    TongYongBianLiang &state() { return TongYongBianLiang::instance(); }

    void make()
    {
        SelectGongCheng::Hooks hooks;
        // Snapshots the shared state at the moment the window asks for a sheet; the return value
        // tells the window whether the sheet opened, and sheetNotOpenedAfterTheCatalogueChanged
        // sets it to false.
        hooks.openSheet = [this](int kind) {
            const TongYongBianLiang &s = state();
            m_opened << Mode{kind,      s.IsNewGongCheng, s.IsModify,       s.GongChengState,
                             s.MLIndex, s.GongChengIndex, s.GongChengCount, m_window->isVisible()};
            return m_sheetOpens;
        };
        // Decides in newProject whether a new project opens without the typed access word.
        hooks.balanceConnected = [this] {
            return m_connected;
        };
        hooks.restoreMainWindow = [this] {
            ++m_restoredMain;
        };
        hooks.enableKindButtons = [this] {
            ++m_enabledKinds;
        };
        hooks.openRestoreWindow = [this] {
            ++m_restoreWindows;
        };
        // The hooks capture this, so the window must not outlive the test object; cleanup destroys
        // it first.
        m_window = std::make_unique<SelectGongCheng>(hooks);
    }

    // Opens the window for a kind over the data file given (none when empty).
    void openKind(int kind, const QByteArray &data)
    {
        const TestKindInfo &info = TestKinds::kind(kind);
        // With empty data no file is written, so open() finds none and shows that kind's
        // empty-file message, which the caller must answer.
        if (!data.isEmpty())
            m_folder->put(info.dataFile(), data);
        // Set before open() because the window picks its data file from this kind; rowsPerKind
        // checks that DataPath ends up at this kind's file.
        state().TestKind = info.testKind;
        m_window->open();
    }

    CatalogueGrid *grid() { return m_window->Grid(); }

    // A QChar(8) in keys is sent as the Backspace key, and every other character is sent alone
    // through keyClicks, so "\b" in the data rows stands for a removed character.
    void typeOnGrid(const QString &keys)
    {
        for (const QChar c : keys) {
            if (c == QChar(8))
                QTest::keyClick(grid(), Qt::Key_Backspace);
            else
                QTest::keyClicks(grid(), QString(c));
        }
    }

    // Installed as the current prompter once in initTestCase; its queue and record are cleared in
    // init.
    ScriptedPrompter m_prompter;
    // Recreated in init, so each test starts with an empty program folder.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<SelectGongCheng> m_window;
    // One entry for each call of the openSheet hook, in call order.
    QList<Mode> m_opened;
    bool m_connected = false;
    // The sheet finds the project chosen in the data file.
    bool m_sheetOpens = true;
    // Counts of the restoreMainWindow, enableKindButtons and openRestoreWindow hook calls.
    int m_restoredMain = 0;
    int m_enabledKinds = 0;
    int m_restoreWindows = 0;

private Q_SLOTS:
    // The locale is pinned once for all tests, and the prompter member lives as long as the test
    // object, so setting it here is enough.
    void initTestCase()
    {
        pinCLocale();
        Prompter::setCurrent(&m_prompter);
    }

    // Resets everything a test can change, then builds a fresh window, so no test sees another's
    // state, files or counts.
    void init()
    {
        state().reset();
        m_prompter.clear();
        m_folder = std::make_unique<TempProgramFolder>();
        m_opened.clear();
        m_connected = false;
        m_sheetOpens = true;
        m_restoredMain = 0;
        m_enabledKinds = 0;
        m_restoreWindows = 0;
        make();
    }

    // The window goes before the folder it read from; each test must then have queued exactly the
    // answers its questions used.
    void cleanup()
    {
        m_window.reset();
        m_folder.reset();
        QCOMPARE(m_prompter.unexpected(), 0);
        QCOMPARE(m_prompter.answersLeft(), 0);
    }

    // Without a data file: the message, the heading row alone, "删除" hidden.
    void headingsAndWidths()
    {
        // Queued before openKind because the empty-file message is shown during open().
        m_prompter.answer(Answer::Ok);
        openKind(0, {});
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked().first().text, u("含水率库文件为空！"));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->windowTitle(), u("请选择或新建工程"));
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(rowTexts(grid(), 0),
                 (QStringList{u("序号"), u("工程编号"), u("采样日期"), u("土样个数"),
                              u("平行土样个数"), u("实验类型"), u("工程状态")}));
        // Column widths in twips, converted by WindowLook::twips; each heading cell must also be
        // centred horizontally and aligned to the top.
        const int widths[] = {685, 1300, 1300, 1300, 1300, 1300, 1000};
        for (int c = 0; c < CatalogueGrid::Columns; ++c) {
            QCOMPARE(grid()->columnWidth(c), WindowLook::twips(widths[c]));
            QCOMPARE(Qt::Alignment(grid()->item(0, c)->textAlignment()),
                     Qt::AlignHCenter | Qt::AlignTop);
        }
        // With only the heading row shown, row 0 is current; once projects are shown the heading
        // never becomes current.
        QCOMPARE(grid()->currentRow(), 0);
        QVERIFY(m_window->Command1()->isHidden());
        QCOMPARE(m_window->Command1()->caption(), u("删除"));
        QCOMPARE(m_window->Create()->caption(), u("新建"));
        QVERIFY(m_window->Create()->isVisible());
    }

    void rowsPerKind_data()
    {
        QTest::addColumn<int>("kind");
        // One data row for each kind, named by its window.
        for (const TestKindInfo &k : TestKinds::kinds())
            QTest::newRow(qPrintable(k.window)) << k.number;
    }

    // Each kind's projects fill the grid; a double click on one opens that kind's sheet.
    void rowsPerKind()
    {
        QFETCH(int, kind);
        const TestKindInfo &info = TestKinds::kind(kind);
        // The other kinds' files each hold a project X, so four rows (heading plus three) prove
        // that the window reads only its own kind's file.
        for (const TestKindInfo &other : TestKinds::kinds()) {
            if (other.number != kind)
                m_folder->put(other.dataFile(), kindDataFile(other.testKind, {{u("X")}}));
        }
        // Each entry gives the project number, then optionally its sample count and state; the
        // expectations show that dates run 2024-03-01, 03-02 in entry order and that the state
        // defaults to 原始.
        openKind(kind, kindDataFile(info.testKind,
                                    {{u("GC-1"), 2}, {u("GC-2"), 1, u("修改")}, {u("GC-3"), 3}}));
        QVERIFY(m_prompter.asked().isEmpty());
        QCOMPARE(grid()->rowCount(), 4);
        QCOMPARE(rowTexts(grid(), 1), (QStringList{u("00001"), u("GC-1"), u("2024-03-01"), u("2"),
                                                   u("1个土样"), info.testKind, u("原始")}));
        QCOMPARE(rowTexts(grid(), 2), (QStringList{u("00002"), u("GC-2"), u("2024-03-02"), u("1"),
                                                   u("1个土样"), info.testKind, u("修改")}));
        QCOMPARE(grid()->text(3, 0), u("00003"));
        // After loading, the current cell is the last project row and the last column: row 3,
        // column 6.
        QCOMPARE(grid()->currentRow(), 3);
        QCOMPARE(grid()->currentColumn(), 6);
        QVERIFY(m_window->Command1()->isVisible());
        QCOMPARE(state().GongChengML.size(), 3);
        QCOMPARE(state().DataPath, m_folder->file(info.dataFile()));

        // Answers the continue question that the double click asks.
        m_prompter.answer(Answer::Yes);
        // Grid row 2 holds GC-2, and the heading takes grid row 0, so the recorded mlIndex is 2 -
        // 1 = 1.
        doubleClick(grid()->viewport(), cellCentre(grid(), 2, 1));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().kind, kind);
        QCOMPARE(m_opened.first().mlIndex, 1);
        QCOMPARE(m_opened.first().count, 3);
        QVERIFY(m_opened.first().selectionVisible);
        // The window hides once the sheet opens, while the main window stays unrestored and its
        // kind buttons stay disabled.
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_restoredMain, 0);
        QCOMPARE(m_enabledKinds, 0);
    }

    void showML_data()
    {
        // line is the single catalogue line, dataReadable decides whether garbage is put into the
        // data section, cells are the grid texts and store is what DataStoreFile reads from the
        // same bytes.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("dataReadable");
        QTest::addColumn<QStringList>("cells"); // grid columns 1..6
        QTest::addColumn<bool>("storeReads");
        QTest::addColumn<QStringList>("store"); // number, date, count, parallel count, kind
        const QString d = u("2024-03-05");
        QTest::newRow("as written")
                << u("00001:P1,00001,2024-03-05,1,1个土样,含水率,原始") << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率"), u("原始")} << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率")};
        // The grid keeps the blanks around number, date, count and parallel count but trims kind
        // and state; the store trims those four but keeps the kind's trailing blank.
        QTest::newRow("blanks stay in the fields, kind and state trimmed")
                << u("00001: P1 ,00001, 2024-03-05 ,1 , 1个土样 , 含水率 , 原始 ") << true
                << QStringList{u(" P1 "),      u(" 2024-03-05 "), u("1 "),
                               u(" 1个土样 "), u("含水率"),       u("原始")}
                << true << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率 ")};
        // With six fields the grid shows the kind untrimmed and 未知 as state, while the store trims
        // the kind.
        QTest::newRow("no state: the kind keeps its blanks")
                << u("00001:P1,00001,2024-03-05,1,1个土样, 含水率 ") << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u(" 含水率 "), u("未知")} << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率")};
        QTest::newRow("count as written, not as a number")
                << u("00001:P1,00001,2024-03-05,01,1个土样,含水率,原始") << true
                << QStringList{u("P1"), d, u("01"), u("1个土样"), u("含水率"), u("原始")} << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率")};
        // Only the first six commas split the line for the grid, so 原始,x stays one cell.
        QTest::newRow("state holds the rest of the line")
                << u("00001:P1,00001,2024-03-05,1,1个土样,含水率,原始,x") << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率"), u("原始,x")} << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率")};
        // Without the number prefix the grid still lists the project, but the store rejects the
        // file.
        QTest::newRow("no line number: the whole line")
                << u("P1,00001,2024-03-05,1,1个土样,含水率,原始") << true
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率"), u("原始")} << false
                << QStringList();
        QTest::newRow("data section not read")
                << u("00001:P1,00001,2024-03-05,1,1个土样,含水率,原始") << false
                << QStringList{u("P1"), d, u("1"), u("1个土样"), u("含水率"), u("原始")} << false
                << QStringList();
    }

    // The window parses catalogue lines its own way, not as the data store does.
    void showML()
    {
        QFETCH(QString, line);
        QFETCH(bool, dataReadable);
        QFETCH(QStringList, cells);
        QFETCH(bool, storeReads);
        QFETCH(QStringList, store);
        // The file is built as catalogue description, catalogue marker, the line, data
        // description, data marker, six data lines, optional garbage and the end marker, then
        // encoded by gbkLines.
        QStringList lines = {TestDataFile::sheetCatalogueDescription(),
                             TestDataFile::catalogueMarker(), line,
                             TestDataFile::sheetDataDescription(), TestDataFile::dataMarker()};
        for (int row = 1; row <= 6; ++row)
            lines << QString::fromUtf8("0000%1:%2,S1,1个土样,%1,,,,,含水率")
                             .arg(row)
                             .arg(row == 1 ? u("00001") : QString());
        if (!dataReadable)
            lines << u("garbage");
        lines << TestDataFile::endMarker();
        const QByteArray bytes = gbkLines(lines);
        openKind(0, bytes);
        QVERIFY(m_prompter.asked().isEmpty());
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(rowTexts(grid(), 1).mid(1), cells);
        // DataPointer comes from the catalogue line's second field, which is 00001 in every row,
        // including the row without the number prefix.
        QCOMPARE(state().GongChengML.first().DataPointer, u("00001"));

        DataStoreFile file;
        QCOMPARE(DataStoreFile::read(m_folder->file(QStringLiteral("WHSSJ.KU")), &file),
                 storeReads);
        if (storeReads) {
            const MLRecord &r = file.catalogue.first();
            QCOMPARE((QStringList{r.GongChengNo, r.Date, r.SampleCount, r.ParallelCount,
                                  r.TestKind}),
                     store);
        }
        // Reading for the grid leaves the file's bytes untouched.
        QCOMPARE(m_folder->bytes(QStringLiteral("WHSSJ.KU")), bytes);
    }

    // A reading that finds no catalogue keeps the earlier entries for the number files; the
    // grid shows none of them.
    void missingFileKeepsEntries()
    {
        openKind(1, kindDataFile(u("液限(含水率)"), {{u("A")}, {u("B")}}));
        QCOMPARE(state().GongChengML.size(), 2);
        // Removing the file makes the next RefreshMe find no catalogue.
        QVERIFY(QFile::remove(m_folder->file(QStringLiteral("WYXSJ.KU"))));
        m_prompter.answer(Answer::Ok);
        m_window->RefreshMe();
        QCOMPARE(m_prompter.asked().last().text, u("液限(含水率)库文件为空！"));
        // The two projects read earlier are still in GongChengML even though the grid shows only
        // its heading.
        QCOMPARE(state().GongChengML.size(), 2);
        QCOMPARE(grid()->rowCount(), 1);
        QVERIFY(m_window->Command1()->isHidden());

        // A reading of fewer projects replaces them whole.
        m_folder->put(QStringLiteral("WYXSJ.KU"), kindDataFile(u("液限(含水率)"), {{u("C")}}));
        m_window->RefreshMe();
        QCOMPARE(state().GongChengML.size(), 1);
        QCOMPARE(state().GongChengML.first().GongChengNo, u("C"));
    }

    void modes_data()
    {
        QTest::addColumn<int>("count");
        // The count is the middle project's sample count; -1 means no answer is queued because no
        // question is expected.
        QTest::addColumn<int>("answer"); // -1: not asked
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("projectState");
        QTest::newRow("Yes continues") << 2 << int(Answer::Yes) << true << false << "原始";
        QTest::newRow("No modifies") << 2 << int(Answer::No) << true << true << "修改";
        QTest::newRow("Cancel stays") << 2 << int(Answer::Cancel) << false << false << "";
        // Among 2998, 2999 and 3000, only 2999 skips the question and goes straight to modify
        // mode.
        QTest::newRow("2999 modifies unasked") << 2999 << -1 << true << true << "修改";
        QTest::newRow("2998 asks") << 2998 << int(Answer::No) << true << true << "修改";
        QTest::newRow("3000 asks") << 3000 << int(Answer::Yes) << true << false << "原始";
    }

    // A double click asks "是否继续采样?" (not for 2999 samples), sets the mode and opens.
    void modes()
    {
        QFETCH(int, count);
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(bool, modify);
        QFETCH(QString, projectState);
        // Only the catalogue is read here: the projects need no data lines.
        const QByteArray bytes = gbkLines(
                {TestDataFile::sheetCatalogueDescription(), TestDataFile::catalogueMarker(),
                 u("00001:First,00001,2024-03-05,1,1个土样,密度,原始"),
                 QString::fromUtf8("00002:Big,00007,2024-03-06,%1,6个土样,密度,原始").arg(count),
                 u("00003:Last,00007,2024-03-07,1,1个土样,密度,原始"),
                 TestDataFile::sheetDataDescription(), TestDataFile::dataMarker(),
                 TestDataFile::endMarker()});
        openKind(3, bytes);
        // Set true to show that the double click clears it (checked below).
        state().IsNewGongCheng = true;
        if (answer >= 0)
            m_prompter.answer(Answer(answer));
        // Grid row 2 is the Big project, the second in the catalogue.
        doubleClick(grid()->viewport(), cellCentre(grid(), 2, 3));

        QCOMPARE(m_prompter.asked().size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(m_prompter.asked().first().text, u("是否继续采样?"));
            QCOMPARE(m_prompter.asked().first().buttons, Prompter::Buttons::YesNoCancel);
            QCOMPARE(m_prompter.asked().first().defaultAnswer, Answer::Yes);
        }
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
        QCOMPARE(m_window->isVisible(), !opened);
        // MLIndex, GongChengIndex and GongChengCount are set even when Cancel keeps the sheet
        // closed.
        QCOMPARE(state().MLIndex, 1);
        QCOMPARE(state().GongChengIndex, 1);
        QCOMPARE(state().GongChengCount, 3);
        QVERIFY(!state().IsNewGongCheng);
        // On Cancel no Mode was recorded, so the mode checks below do not apply.
        if (!opened)
            return;
        const Mode &mode = m_opened.first();
        QCOMPARE(mode.kind, 3);
        QVERIFY(!mode.isNew);
        QCOMPARE(mode.modify, modify);
        QCOMPARE(mode.state, projectState);
        QCOMPARE(mode.mlIndex, 1);
        // The main window stays minimised, its buttons disabled until the sheet closes.
        QCOMPARE(m_restoredMain, 0);
        QCOMPARE(m_enabledKinds, 0);
    }

    // A double click on a row of another kind, or on the grid without projects, names the kind.
    void anotherKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        // With no project the heading row itself is double-clicked, which leaves MLIndex at 0 - 1
        // = -1.
        QTest::newRow("no project: the heading is read") << QByteArray() << 0;
        QTest::newRow("a density project in the water-content file")
                << kindDataFile(u("密度"), {{u("M")}}) << 1;
    }

    void anotherKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        // An empty file also brings the empty-file message during open, so one more Ok is needed.
        if (bytes.isEmpty())
            m_prompter.answer(Answer::Ok);
        openKind(0, bytes);
        m_prompter.answer(Answer::Ok);
        doubleClick(grid()->viewport(), cellCentre(grid(), row, 2));
        QCOMPARE(m_prompter.asked().last().text, u("您选择的不是含水率库，请选择含水率库。"));
        QCOMPARE(m_prompter.asked().last().title, u("提示"));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_window->isVisible());
        // MLIndex is the grid row minus the heading: -1 for the heading, 0 for the density
        // project.
        QCOMPARE(state().MLIndex, row - 1);
    }

    void newProject_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QByteArray>("ini"); // cfg/Workstation.ini; empty: none
        QTest::addColumn<QString>("keys");   // typed on the grid; "\b" is Backspace
        QTest::addColumn<bool>("byEnter");   // Enter typed, or "新建" clicked
        QTest::addColumn<bool>("opens");
        // Workstation.ini sets the access word Ziyou; the rows show that the word matches
        // regardless of case.
        const QByteArray own("[Access]\r\nWord=Ziyou\r\n");
        QTest::newRow("connected, 新建") << true << QByteArray() << "" << false << true;
        QTest::newRow("connected, Enter") << true << QByteArray() << "" << true << true;
        QTest::newRow("not connected, 新建") << false << QByteArray() << "" << false << false;
        QTest::newRow("not connected, Enter") << false << QByteArray() << "" << true << false;
        QTest::newRow("default word, Enter") << false << QByteArray() << "TAMO" << true << true;
        QTest::newRow("default word, 新建") << false << QByteArray() << "tamo" << false << true;
        // Backspace is not recorded but the x stays, so the buffer holds xtamo and does not match
        // the word.
        QTest::newRow("word after a removed character")
                << false << QByteArray() << "x\btamo" << true << false;
        QTest::newRow("word from Workstation.ini") << false << own << "ziyou" << true << true;
        // Once Workstation.ini sets another word, the default word no longer opens.
        QTest::newRow("default word when another is set")
                << false << own << "tamo" << true << false;
    }

    // "新建" or Enter opens the sheet for a new project only with the balance connected or the
    // access word typed; otherwise the window closes with "选择的天平未联机！".
    void newProject()
    {
        QFETCH(bool, connected);
        QFETCH(QByteArray, ini);
        QFETCH(QString, keys);
        QFETCH(bool, byEnter);
        QFETCH(bool, opens);
        if (!ini.isEmpty())
            m_folder->put(QStringLiteral("cfg/Workstation.ini"), ini);
        m_connected = connected;
        // Two projects, so GongChengCount is expected to be 2.
        openKind(4, kindDataFile(u("比重"), {{u("A")}, {u("B")}}));
        // Set to 9 to show that a new project leaves MLIndex untouched.
        state().MLIndex = 9;
        typeOnGrid(keys);
        // The Ok answers the not-connected message.
        if (!opens)
            m_prompter.answer(Answer::Ok);
        if (byEnter)
            QTest::keyClick(grid(), Qt::Key_Return);
        else
            QTest::mouseClick(m_window->Create(), Qt::LeftButton);

        // The window hides whether or not the sheet opens.
        QVERIFY(!m_window->isVisible());
        QCOMPARE(state().GongChengIndex, 1);
        QCOMPARE(state().GongChengCount, 2);
        QCOMPARE(state().MLIndex, 9);
        QVERIFY(state().IsNewGongCheng);
        QVERIFY(!state().IsModify);
        QCOMPARE(state().GongChengState, u("原始"));
        // Enter empties the typed buffer; after a click on 新建 it holds the keys without the
        // Backspaces.
        QCOMPARE(m_window->selection().TypedKeys,
                 byEnter ? QString() : QString(keys).remove(QChar(8)));
        if (opens) {
            QVERIFY(m_prompter.asked().isEmpty());
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().kind, 4);
            QVERIFY(m_opened.first().isNew);
            QCOMPARE(m_restoredMain, 0);
            QCOMPARE(m_enabledKinds, 0);
        } else {
            QCOMPARE(m_prompter.asked().size(), 1);
            QCOMPARE(m_prompter.asked().first().text, u("选择的天平未联机！"));
            QVERIFY(m_opened.isEmpty());
            // On failure the main window is restored and its kind buttons are enabled, once each.
            QCOMPARE(m_restoredMain, 1);
            QCOMPARE(m_enabledKinds, 1);
        }
    }

    // What was typed outlives a close: only Enter empties it.
    void typedKeysOutliveTheWindow()
    {
        const QByteArray bytes = kindDataFile(u("含水率"), {{u("A")}});
        openKind(0, bytes);
        typeOnGrid(u("ta"));
        // Closing restores the main window but keeps ta in the buffer.
        QVERIFY(m_window->close());
        QCOMPARE(m_restoredMain, 1);
        QCOMPARE(m_enabledKinds, 1);
        openKind(0, bytes);
        typeOnGrid(u("mo"));
        // ta and mo together make the default word, so the keypad Enter opens the sheet with the
        // balance not connected and no question asked.
        QTest::keyClick(grid(), Qt::Key_Enter);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_prompter.asked().isEmpty());
    }

    // Deleting a project: two questions, the snapshot as the file was, the grid read again.
    void deleteProjects()
    {
        // The main.KU fixture holds two projects; the chosen last row is deleted.
        const QByteArray before = datafileFixture(QStringLiteral("main.KU"));
        openKind(0, before);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        QTest::mouseClick(m_window->Command1(), Qt::LeftButton);
        QCOMPARE(m_prompter.asked().size(), 2);
        QCOMPARE(m_prompter.asked().at(0).text, u("是否确定删除此工程？"));
        QCOMPARE(m_prompter.asked().at(1).text,
                 u("此工程删除后将不可恢复，是否确定要删除此工程？"));
        QCOMPARE(m_prompter.asked().at(1).icon, Prompter::Icon::Warning);
        // The snapshot holds the file exactly as it was before the deletion.
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.HSL")), before);
        const QByteArray after = datafileFixture(QStringLiteral("expected-deletegc-1.KU"));
        QCOMPARE(m_folder->bytes(QStringLiteral("WHSSJ.KU")), after);
        // Only project A is left, and it becomes the current row.
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->text(1, 1), u("A"));
        QCOMPARE(grid()->currentRow(), 1);
        QCOMPARE(state().GongChengML.size(), 1);
        QVERIFY(m_window->Command1()->isVisible());

        // The last project: the file is left without a project and removed on the reading.
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Ok);
        QTest::mouseClick(m_window->Command1(), Qt::LeftButton);
        QCOMPARE(m_prompter.asked().last().text, u("含水率库文件为空！"));
        // The snapshot now holds the one-project file from the first deletion.
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.HSL")), after);
        QVERIFY(!m_folder->exists(QStringLiteral("WHSSJ.KU")));
        QCOMPARE(grid()->rowCount(), 1);
        QVERIFY(m_window->Command1()->isHidden());

        // Closing after that reading restores the main window.
        QVERIFY(m_window->close());
        QCOMPARE(m_restoredMain, 1);
        QCOMPARE(m_enabledKinds, 1);
    }

    // The data file changed since the grid was read (here A was deleted elsewhere, so the chosen
    // row 2 holds no project): nothing is deleted, no snapshot is taken, the operator is told and
    // the grid shows the file as it now is.
    void deleteAfterTheCatalogueChanged()
    {
        openKind(0, datafileFixture(QStringLiteral("main.KU")));
        // Row 2 is the project that was current when the grid was read.
        QCOMPARE(grid()->currentRow(), 2);
        const QByteArray changed = datafileFixture(QStringLiteral("expected-deletegc-0.KU"));
        m_folder->put(QStringLiteral("WHSSJ.KU"), changed);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        // Two Yes answers, then Ok for the message that nothing was deleted.
        m_prompter.answer(Answer::Ok);
        QTest::mouseClick(m_window->Command1(), Qt::LeftButton);
        QCOMPARE(m_prompter.asked().size(), 3);
        QCOMPARE(m_prompter.asked().last().title, u("提示"));
        QCOMPARE(m_prompter.asked().last().text,
                 u("工程目录已改变，没有删除工程。请重新选择要删除的工程。"));
        QCOMPARE(m_folder->bytes(QStringLiteral("WHSSJ.KU")), changed);
        // No snapshot exists because the check runs before anything is written.
        QVERIFY(!m_folder->exists(QStringLiteral("Backup.HSL")));
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->text(1, 1), u("B"));
        QCOMPARE(state().GongChengML.size(), 1);
    }

    // The sheet does not open because the data file no longer holds the project chosen (here A
    // was deleted elsewhere): the window stays, lists the file as it now is, and closing it then
    // gives the main window back with its buttons.
    void sheetNotOpenedAfterTheCatalogueChanged()
    {
        openKind(0, datafileFixture(QStringLiteral("main.KU")));
        m_folder->put(QStringLiteral("WHSSJ.KU"),
                      datafileFixture(QStringLiteral("expected-deletegc-0.KU")));
        // The sheet hook now reports failure, as if the project were not found in the changed
        // file.
        m_sheetOpens = false;
        m_prompter.answer(Answer::Yes);
        doubleClick(grid()->viewport(), cellCentre(grid(), 1, 3));
        QCOMPARE(m_prompter.askedTexts(), QStringList{u("是否继续采样?")});
        QCOMPARE(m_opened.size(), 1);
        // Grid row 1 gives mlIndex 0, which is recorded before the sheet reports failure.
        QCOMPARE(m_opened.first().mlIndex, 0);
        // The window stays shown and reads the file again, so only B is listed.
        QVERIFY(m_window->isVisible());
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->text(1, 1), u("B"));
        QCOMPARE(state().GongChengML.size(), 1);
        QCOMPARE(m_restoredMain, 0);
        QCOMPARE(m_enabledKinds, 0);
        QVERIFY(m_window->close());
        // Closing after the failed opening restores the main window and its buttons.
        QCOMPARE(m_restoredMain, 1);
        QCOMPARE(m_enabledKinds, 1);
    }

    // Deleting a liquid-limit project replaces Backup.YX and no other snapshot.
    void deleteTakesTheKindsSnapshot()
    {
        const QByteArray before = kindDataFile(u("液限(含水率)"), {{u("A"), 2}, {u("B")}});
        // A snapshot of another kind already exists, to prove that it is left as it was.
        m_folder->put(QStringLiteral("Backup.HSL"), QByteArray("water"));
        openKind(1, before);
        // Chooses A, since the last project is current after loading.
        grid()->setCurrentCell(1, 1);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        QTest::mouseClick(m_window->Command1(), Qt::LeftButton);
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.YX")), before);
        QCOMPARE(m_folder->bytes(QStringLiteral("Backup.HSL")), QByteArray("water"));
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->text(1, 1), u("B"));
        // After A and its two samples are gone, B's DataPointer reads 00001.
        QCOMPARE(state().GongChengML.first().DataPointer, u("00001"));
    }

    // No snapshot, no deletion: the file and the grid stay as they were and the operator is told.
    void deleteWithoutSnapshot()
    {
        const QByteArray before = datafileFixture(QStringLiteral("main.KU"));
        // A directory takes the snapshot's name, so writing the snapshot fails.
        QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("Backup.HSL"))));
        openKind(0, before);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        // Two Yes answers, then Ok for the error.
        m_prompter.answer(Answer::Ok);
        QTest::mouseClick(m_window->Command1(), Qt::LeftButton);
        QCOMPARE(m_prompter.asked().size(), 3);
        QCOMPARE(m_prompter.asked().last().title, u("错误"));
        QVERIFY(m_prompter.asked().last().text.startsWith(u("无法备份数据库，工程未删除：")));
        QCOMPARE(m_folder->bytes(QStringLiteral("WHSSJ.KU")), before);
        QVERIFY(QFileInfo(m_folder->file(QStringLiteral("Backup.HSL"))).isDir());
        // The grid still shows the heading and both projects.
        QCOMPARE(grid()->rowCount(), 3);
    }

    // The heading row never becomes current while projects are shown, and typing does not move
    // the current row.
    void gridKeepsItsProjectRow()
    {
        openKind(2, kindDataFile(u("塑限(含水率)"), {{u("tA")}, {u("tB")}, {u("C")}}));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(grid(), 1, 1));
        QCOMPARE(grid()->currentRow(), 1);
        // A click on the heading row leaves row 1 current.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(grid(), 0, 1));
        QCOMPARE(grid()->currentRow(), 1);
        // Up from the first project stays there instead of moving onto the heading.
        QTest::keyClick(grid(), Qt::Key_Up);
        QCOMPARE(grid()->currentRow(), 1);
        QTest::keyClick(grid(), Qt::Key_Down);
        QCOMPARE(grid()->currentRow(), 2);
        // Typing goes only into the buffer and moves no row.
        typeOnGrid(u("tC"));
        QCOMPARE(grid()->currentRow(), 2);
        QCOMPARE(m_window->selection().TypedKeys, u("tC"));
    }

    // A key that a button lets through to the window is counted once.
    void keyThroughAButton()
    {
        openKind(0, kindDataFile(u("含水率"), {{u("A")}}));
        m_window->Create()->setFocus();
        // Ctrl+T on the focused button reaches the window's key handling.
        QTest::keyClick(m_window->Create(), Qt::Key_T, Qt::ControlModifier);
        // One character proves that the key was not counted twice.
        QCOMPARE(m_window->selection().TypedKeys.size(), 1);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(m_window->isVisible());
    }

    // A double click on the window's background opens the restore window; one on the grid does
    // not.
    void backgroundOpensRestore()
    {
        openKind(5, kindDataFile(u("液塑联合测定"), {{u("A")}}));
        m_prompter.answer(Answer::Yes);
        // A double click on a grid cell opens the sheet, not the restore window.
        doubleClick(grid()->viewport(), cellCentre(grid(), 1, 1));
        QCOMPARE(m_restoreWindows, 0);
        QCOMPARE(m_opened.size(), 1);

        // The kind's file from the first call is still in the folder, so this opening reads it and
        // asks nothing.
        openKind(5, {});
        // A point on the window's background, given in twips and outside the grid.
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {},
                           WindowLook::twipsRect(3000, 150, 100, 100).center());
        QCOMPARE(m_restoreWindows, 1);
        // The selection window is disabled while the restore window is open.
        QVERIFY(!m_window->isEnabled());
    }

    // Shown again after the only sample of the only project was deleted, the window reads twice:
    // the first reading removes the empty file, the second finds none.
    void readTwiceAfterLastSample()
    {
        // A catalogue with no project, as left after the only sample of the only project was
        // deleted.
        m_folder->put(QStringLiteral("WHSSJ.KU"), emptyCatalogueFile());
        state().TestKind = u("含水率");
        // Ok for each of the two readings' empty-file messages.
        m_prompter.answer(Answer::Ok);
        m_prompter.answer(Answer::Ok);
        m_window->open();
        m_window->RefreshMe();
        QCOMPARE(m_prompter.asked().size(), 2);
        QCOMPARE(m_prompter.asked().at(0).text, u("含水率库文件为空！"));
        QCOMPARE(m_prompter.asked().at(1).text, u("含水率库文件为空！"));
        QVERIFY(!m_folder->exists(QStringLiteral("WHSSJ.KU")));
        // The missing file leaves the main window minimised on close; its buttons come back.
        QVERIFY(m_window->close());
        QCOMPARE(m_restoredMain, 0);
        QCOMPARE(m_enabledKinds, 1);
    }
};

QTEST_MAIN(TestSelectGongCheng)
#include "tst_selectgongcheng.moc"
