#include "Command.h"
#include "GbkText.h"
#include "ProgramWindows.h"
#include "SelectionSteps.h"
#include "SheetCommands.h"
#include "SheetFlow.h"
#include "SheetOpener.h"
#include "SheetWindows.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace SheetFlow;

// A sheet's life in its window, with the main window around it: the six kinds from a new project
// through a store, a continued and a modified opening to a deleted sample; the close questions;
// the main window's close box; a damaged data file; the reminder.
class TestSheetLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_ends = 0;
        m_selections = 0;
        m_form = openMainForm(
                m_fixture, sampleConfig(), [this] { ++m_ends; },
                [this](MainForm &form) { m_windows = std::make_unique<ProgramWindows>(form); });
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_windows.reset();
        m_form.reset();
        m_sim.reset();
        m_fixture.cleanup();
    }

    void sixKinds_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < TestKinds::Count; ++k)
            QTest::addRow("%s", qPrintable(TestKinds::kind(k).window)) << k;
    }

    // New project, weighed and typed, stored; continued, weighed, stored again; modified, a sample
    // deleted. Each data file byte for byte; the snapshot holds the file as it was before each
    // merge.
    void sixKinds()
    {
        QFETCH(int, kind);
        const TestKindInfo &k = TestKinds::kind(kind);
        const TempProgramFolder &folder = m_fixture.folder();
        const QString data = k.dataFile();
        auto expected = [&k](const char *step) {
            return flowFile(k, step);
        };
        m_sim = startBalance(m_fixture, *m_form, QStringLiteral("12.35;14.2"));
        TongYongBianLiang &state = TongYongBianLiang::instance();
        ScriptedPrompter &prompter = m_fixture.prompter;

        SheetWindow *sheet = SheetWindows::openNew(kind, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        fillNewProject(sheet, k);
        store(prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(data), expected("stored"));
        QVERIFY(!folder.exists(k.snapshotFile));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        const QStringList history =
                QDir(folder.file(k.saveHistoryDir)).entryList(QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(history.size(), 1);
        QCOMPARE(folder.bytes(k.saveHistoryDir + QLatin1Char('/') + history.first()),
                 expected("stored"));
        QVERIFY(!state.IsNewGongCheng);
        QCOMPARE(state.GongChengIndex, 0);
        QCOMPARE(state.GongChengCount, 1);
        QCOMPARE(state.ParallelCountByKind.at(static_cast<size_t>(kind)), quint8(1));
        closeUnasked(sheet);

        // Continued: the stored groups and an empty one after them.
        openAsSelected(kind, u("2"), false);
        sheet = SheetWindows::open(kind, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        continueProject(sheet);
        store(prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(data), expected("restored"));
        QCOMPARE(folder.bytes(k.snapshotFile), expected("stored"));
        QCOMPARE(state.GongChengIndex, 0);
        QCOMPARE(state.GongChengCount, 1);
        closeUnasked(sheet);

        // Modified: the second sample goes, with the unsaved change to the sheet.
        openAsSelected(kind, u("3"), true);
        sheet = SheetWindows::open(kind, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        QPointer<SheetWindow> watched(sheet);
        deleteSecondSample(prompter, sheet);
        QCOMPARE(folder.bytes(data), expected("deleted"));
        // No snapshot is taken before a sample is deleted.
        QCOMPARE(folder.bytes(k.snapshotFile), expected("stored"));
        QCOMPARE(m_selections, 1);
        QVERIFY(!SheetWindows::existing(kind));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);
        QCOMPARE(m_ends, 0);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("unchanged") << false << "" << false;
        QTest::newRow("changed, no") << true << "N" << false;
        QTest::newRow("changed, yes") << true << "Y" << false;
        QTest::newRow("changed, yes, the store fails") << true << "Y" << true;
    }

    // A changed sheet asks; No writes nothing; Yes stores and closes without asking whether to
    // leave; a store that fails keeps the sheet open and changed.
    void closeQuestion()
    {
        QFETCH(bool, changed);
        QFETCH(QString, answer);
        QFETCH(bool, storeFails);
        ScriptedPrompter &prompter = m_fixture.prompter;
        const TempProgramFolder &folder = m_fixture.folder();
        SheetWindow *sheet = openNewSheet(1);
        QVERIFY(sheet);
        if (changed)
            typeInto(sheet, 0, "S1");
        if (!answer.isEmpty())
            prompter.answer(answer == u"Y" ? Prompter::Answer::Yes : Prompter::Answer::No);
        if (answer == u"Y") {
            prompter.answer(Prompter::Answer::Ok);
            prompter.answer(Prompter::Answer::Ok);
        }
        std::unique_ptr<FailingWrite> fault;
        if (storeFails)
            fault = std::make_unique<FailingWrite>(AtomicFile::Step::Write,
                                                   folder.file(QStringLiteral("Temp.KU")), ENOSPC);

        QCOMPARE(sheet->close(), !storeFails);
        QStringList boxes;
        for (const Prompter::Message &box : prompter.asked())
            boxes << box.text.section(u'\r', 0, 0);
        QStringList expectedBoxes;
        if (changed)
            expectedBoxes << dataChanged();
        if (answer == u"Y")
            expectedBoxes << storeWait() << (storeFails ? u("数据未能入库：") : storedText());
        QCOMPARE(boxes, expectedBoxes);
        QCOMPARE(folder.exists(QStringLiteral("WYXSJ.KU")), answer == u"Y" && !storeFails);
        if (storeFails) {
            QCOMPARE(prompter.asked().last().title, u("错误"));
            QVERIFY(sheet->isVisible());
            QCOMPARE(SheetWindows::existing(1), sheet);
            QVERIFY(sheet->model().IsDirty());
            QCOMPARE(sheet->model().table().at(0, 0).SampleNo, QStringLiteral("S1"));
            QVERIFY(m_form->isMinimized());
            QVERIFY(!m_form->Command2(1)->isEnabled());
            return;
        }
        QVERIFY(!SheetWindows::existing(1));
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(1)->isEnabled());
    }

    // Yes at "是否退出？" after a store closes the sheet and gives the main window back.
    void leaveAfterTheStore()
    {
        SheetWindow *sheet = openNewSheet(4);
        QVERIFY(sheet);
        typeInto(sheet, 0, "S1");
        store(m_fixture.prompter, sheet, Prompter::Answer::Yes);
        QVERIFY(m_fixture.folder().exists(QStringLiteral("WBZSJ.KU")));
        QVERIFY(!SheetWindows::existing(4));
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(4)->isEnabled());
    }

    void mainWindowCloseAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("no") << "N" << false;
        QTest::newRow("yes") << "Y" << false;
        QTest::newRow("yes, the store fails") << "Y" << true;
    }

    // The main window's close box runs the open sheet's close question first; the program ends
    // only after the sheet has closed, and not at all while it stays open.
    void mainWindowCloseAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, storeFails);
        ScriptedPrompter &prompter = m_fixture.prompter;
        const TempProgramFolder &folder = m_fixture.folder();
        SheetWindow *sheet = openNewSheet(0);
        QVERIFY(sheet);
        typeInto(sheet, 0, "S1");
        choose(sheet->Combo2(), 2);
        prompter.answer(answer == u"Y" ? Prompter::Answer::Yes : Prompter::Answer::No);
        if (answer == u"Y") {
            prompter.answer(Prompter::Answer::Ok);
            prompter.answer(Prompter::Answer::Ok);
        }
        std::unique_ptr<FailingWrite> fault;
        if (storeFails)
            fault = std::make_unique<FailingWrite>(AtomicFile::Step::Open,
                                                   folder.file(QStringLiteral("WHSSJ.KU")), EIO);

        QCOMPARE(m_form->close(), !storeFails);
        QVERIFY(!prompter.asked().isEmpty());
        QCOMPARE(prompter.asked().first().text, dataChanged());
        QCOMPARE(folder.exists(QStringLiteral("WHSSJ.KU")), answer == u"Y" && !storeFails);
        if (storeFails) {
            QCOMPARE(m_ends, 0);
            QVERIFY(!folder.exists(QStringLiteral("cfg/PX.set")));
            QCOMPARE(SheetWindows::existing(0), sheet);
            QVERIFY(sheet->isVisible());
            QVERIFY(sheet->model().IsDirty());
            return;
        }
        QCOMPARE(m_ends, 1);
        QVERIFY(!SheetWindows::existing(0));
        // The parallel count the store took reaches cfg/PX.set.
        QCOMPARE(folder.bytes(QStringLiteral("cfg/PX.set")).at(0), char(answer == u"Y" ? 2 : 0));
    }

    // A damaged data file: its message, then the program ends; no sheet is shown, no window runs
    // its closing steps and no file changes.
    void damagedDataFileEndsTheProgram()
    {
        const TempProgramFolder &folder = m_fixture.folder();
        // B's catalogue line counts two samples; its data lines end after one.
        QByteArray main = fixture(QStringLiteral("main.KU"));
        main.replace(GbkText::encode(u("00002:B,00013,2024-03-06,1,1个土样,含水率")),
                     GbkText::encode(u("00002:B,00013,2024-03-06,2,1个土样,密度,原始")));
        folder.put(QStringLiteral("WMDSJ.KU"), main);
        folder.put(QStringLiteral("AutoSaveWMDSJ.KU"), QByteArray("left by an abnormal end"));
        TongYongBianLiang &state = TongYongBianLiang::instance();
        m_form->setCommandEnabled(false);
        m_form->showMinimized();
        state.IsNewGongCheng = false;
        state.IsModify = false;
        state.GongChengState = u("原始");
        state.GongChengML = {{QStringLiteral("00013"), QStringLiteral("B"),
                              QStringLiteral("2024-03-06"), QStringLiteral("2"), u("1个土样"),
                              u("密度"), u("原始")}};
        state.MLIndex = 0;
        m_fixture.prompter.answer(Prompter::Answer::Ok);

        QVERIFY(!SheetOpener::openSheet(*m_form, 3));
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QCOMPARE(m_fixture.prompter.asked().first().title, u("错误"));
        QCOMPARE(m_fixture.prompter.asked().first().text,
                 u("数据库WMDSJ.KU已被破坏，要想恢复之前数据，请恢复备份数据库，否则请与供应商联"
                   "系。"));
        QVERIFY(!SheetWindows::existing(3));
        QCOMPARE(folder.bytes(QStringLiteral("WMDSJ.KU")), main);
        QVERIFY(folder.exists(QStringLiteral("AutoSaveWMDSJ.KU")));
        QVERIFY(!folder.exists(QStringLiteral("cfg/PX.set")));
        QVERIFY(!m_form->Command2(3)->isEnabled());
        QVERIFY(!BigShow::existing() || BigShow::existing()->isHidden());
    }

    // Timer2 counts the seconds since the kind was opened; at five minutes, with the main
    // window's option ticked and something edited, it asks.
    void reminderTimer()
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        SheetWindow *sheet = openNewSheet(0);
        QVERIFY(sheet);
        QVERIFY(sheet->commands().Timer2()->isActive());
        typeInto(sheet, 0, "S1");

        state.SecondsSinceSave = 298;
        QTRY_COMPARE_WITH_TIMEOUT(state.SecondsSinceSave, 301, 4000);
        QCOMPARE(m_fixture.prompter.asked().size(), 0);

        m_form->Check1()->setChecked(true);
        m_fixture.prompter.answer(Prompter::Answer::No);
        state.SecondsSinceSave = 598;
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.prompter.asked().size(), 1, 4000);
        QCOMPARE(m_fixture.prompter.asked().first().text,
                 u("您已经5分钟没有保存数据，是否现在保存？"));
        QCOMPARE(state.SecondsSinceSave, 600);
        QVERIFY(!m_fixture.folder().exists(QStringLiteral("WHSSJ.KU")));

        sheet->model().markUnchanged();
        QVERIFY(sheet->close());
        QVERIFY(!sheet->commands().Timer2()->isActive());
    }

private:
    SheetLinks links()
    {
        return SheetOpener::linksFor(*m_form, [this] { ++m_selections; });
    }

    // The project selection window's settings for opening the stored project GC1 of a kind.
    void openAsSelected(int kind, const QString &samples, bool modify)
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        const TestKindInfo &k = TestKinds::kind(kind);
        state.TestKind = k.testKind;
        state.DataPath = m_fixture.folder().file(k.dataFile());
        state.IsNewGongCheng = false;
        state.IsModify = modify;
        state.GongChengState = modify ? u("修改") : u("原始");
        state.GongChengML = {{QStringLiteral("00001"), QStringLiteral("GC1"),
                              QStringLiteral("2024/3/5"), samples, u("2个土样"), k.testKind,
                              u("原始")}};
        state.MLIndex = 0;
        state.GongChengIndex = 0;
        state.GongChengCount = 1;
    }

    // The main window's button of a kind, then "新建" in the project selection window.
    SheetWindow *openNewSheet(int kind)
    {
        return SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, kind);
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<ProgramWindows> m_windows;
    std::unique_ptr<BalanceSimulator> m_sim;
    int m_ends = 0;
    int m_selections = 0;
};

QTEST_MAIN(TestSheetLifecycle)
#include "tst_sheetlifecycle.moc"
