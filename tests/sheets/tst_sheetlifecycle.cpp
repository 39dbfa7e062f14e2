#include "BalanceLink.h"
#include "BalanceSimulator.h"
#include "Command.h"
#include "ConfigFile.h"
#include "MainForm.h"
#include "SheetCommands.h"
#include "SheetOpener.h"
#include "SheetWindowTesting.h"
#include "SheetWindows.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

const QString storeWait = u("入库可能需要较长时间，请耐心等待。");
const QString storedText = u("已入库");
const QString askExit = u("是否退出？单击“是”，退出。单击“否”，不退出。");
const QString dataChanged = u("数据已修改,是否保存？");

// Balance 1 on COM3 as the settings dialog leaves it; the tests make another balance current.
ConfigFile sampleConfig()
{
    ConfigFile config;
    for (auto &balance : config.balances) {
        balance.positions = {2, 5, 1, 0, 0, 2, 0};
        balance.texts = {"1200", "3", "7", "3", "27,80", ""};
    }
    config.models = {1, 1, 1};
    return config;
}
} // namespace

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
        QVERIFY(sampleConfig().write());
        const TempProgramFolder &folder = m_fixture.folder();
        m_fixture.mapPorts({folder.file("gone1"), folder.file("gone2"), folder.file("gone3")});
        m_ends = 0;
        m_selections = 0;
        m_form = std::make_unique<MainForm>();
        m_form->setProgramEnder([this] { ++m_ends; });
        SheetOpener::install(*m_form);
        m_form->LoadMe();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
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
            return fixture(QStringLiteral("flow-%1-%2.KU").arg(k.dataFileBase, step));
        };
        const bool dryColumn = k.columnShown.at(4);
        const bool depthColumn = k.columnShown.at(2);
        startBalance(QStringLiteral("12.35;14.2"));
        TongYongBianLiang &state = TongYongBianLiang::instance();
        ScriptedPrompter &prompter = m_fixture.prompter;

        SheetWindow *sheet = SheetWindows::openNew(kind, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
        SheetWindowTesting::type(sheet, QStringLiteral("GC1"));
        choose(sheet->Combo2(), 1);
        typeInto(sheet, 0, "S1");
        typeInto(sheet, 1, "H1");
        if (depthColumn)
            typeInto(sheet, 2, "10.2");
        weigh(sheet, 3, "12.35");
        typeInto(sheet, 6, "H2");
        typeInto(sheet, 8, "13.02");
        typeInto(sheet, 30, "S2");
        typeInto(sheet, 31, "H3");
        typeInto(sheet, 33, "20.5");
        if (dryColumn) {
            choose(sheet->Combo1(), 1);
            typeInto(sheet, 4, "11.11");
            typeInto(sheet, 34, "19.9");
        }
        QCOMPARE(sheet->model().LineCount, 3);
        store(sheet, Prompter::Answer::No);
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
        QCOMPARE(sheet->model().LineCount, 3);
        QCOMPARE(sheet->GCBHText()->text(), QStringLiteral("GC1"));
        QCOMPARE(sheet->DateText()->text(), QStringLiteral("2024/3/5"));
        QCOMPARE(sheet->Combo2()->currentIndex(), 1);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("12.35"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 30)->text(), QStringLiteral("S2"));
        QVERIFY(sheet->deleteButton()->isHidden());
        typeInto(sheet, 60, "S3");
        QCOMPARE(sheet->model().LineCount, 4);
        const int third = sheet->model().visibleGroupOf(2);
        QVERIFY(third >= 0);
        weigh(sheet, third * 30 + 3, "14.20");
        store(sheet, Prompter::Answer::No);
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
        QCOMPARE(sheet->model().LineCount, 3);
        QVERIFY(sheet->deleteButton()->isHidden());
        typeInto(sheet, 31, "X");
        QVERIFY(sheet->deleteButton()->isVisible());
        QCOMPARE(state.TuIndex, 1);
        prompter.answer(Prompter::Answer::Yes);
        prompter.answer(Prompter::Answer::Yes);
        QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
        QCOMPARE(prompter.asked().size(), 2);
        QCOMPARE(prompter.asked().at(1).icon, Prompter::Icon::Warning);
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
        QTest::mouseClick(m_form->Command2(1), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(1);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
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
            expectedBoxes << dataChanged;
        if (answer == u"Y")
            expectedBoxes << storeWait << (storeFails ? u("数据未能入库：") : storedText);
        QCOMPARE(boxes, expectedBoxes);
        QCOMPARE(folder.exists(QStringLiteral("WYXSJ.KU")), answer == u"Y" && !storeFails);
        if (storeFails) {
            QCOMPARE(prompter.asked().last().title, u("错误"));
            QVERIFY(sheet->isVisible());
            QCOMPARE(SheetWindows::existing(1), sheet);
            QVERIFY(sheet->model().IsDirty);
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
        QTest::mouseClick(m_form->Command2(4), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(4);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        typeInto(sheet, 0, "S1");
        store(sheet, Prompter::Answer::Yes);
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
        QTest::mouseClick(m_form->Command2(0), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(0);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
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
        QCOMPARE(prompter.asked().first().text, dataChanged);
        QCOMPARE(folder.exists(QStringLiteral("WHSSJ.KU")), answer == u"Y" && !storeFails);
        if (storeFails) {
            QCOMPARE(m_ends, 0);
            QVERIFY(!folder.exists(QStringLiteral("cfg/PX.set")));
            QCOMPARE(SheetWindows::existing(0), sheet);
            QVERIFY(sheet->isVisible());
            QVERIFY(sheet->model().IsDirty);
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
        const QByteArray main = fixture(QStringLiteral("main.KU"));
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
        QTest::mouseClick(m_form->Command2(0), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(0);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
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

        sheet->model().IsDirty = false;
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

    static void typeInto(SheetWindow *sheet, int cell, const char *text)
    {
        SheetWindowTesting::focusCell(sheet, cell);
        SheetWindowTesting::type(sheet, QString::fromLatin1(text));
    }

    static void choose(QComboBox *list, int index)
    {
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }

    static void weigh(SheetWindow *sheet, int cell, const char *value)
    {
        SheetWindowTesting::focusCell(sheet, cell);
        QTest::keyClick(SheetWindowTesting::cell(sheet, cell), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, cell)->text(),
                                  QString::fromLatin1(value), 3000);
        QCoreApplication::processEvents();
    }

    // "存入数据库" with its three boxes; atExit answers "是否退出？".
    void store(SheetWindow *sheet, Prompter::Answer atExit)
    {
        ScriptedPrompter &prompter = m_fixture.prompter;
        QCOMPARE(prompter.asked().size(), 0);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(atExit);
        QTest::mouseClick(sheet->storeButton(), Qt::LeftButton);
        QStringList texts;
        for (const Prompter::Message &box : prompter.asked())
            texts << box.text;
        QCOMPARE(texts, (QStringList{storeWait, storedText, askExit}));
        QCOMPARE(prompter.unexpected(), 0);
        prompter.clear();
    }

    static void closeUnasked(SheetWindow *sheet)
    {
        QVERIFY(!sheet->model().IsDirty);
        QVERIFY(sheet->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A balance on COM1 that answers ESC P with the values of script, made current and connected.
    void startBalance(const QString &script)
    {
        m_sim = std::make_unique<BalanceSimulator>();
        BalanceSimulator::Layout layout;
        layout.command = "\x1bP";
        layout.baud = 9600;
        m_sim->setLayout(layout);
        QVERIFY(m_sim->setScript(script));
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        m_fixture.mapPorts({m_sim->devicePath()});

        BalanceSettings balance;
        balance.ComPort = QStringLiteral("1");
        balance.CardChannel = QStringLiteral("11");
        balance.BaudRate = QStringLiteral("9600");
        balance.ParityEnabled = QStringLiteral("0");
        balance.ParityType = QStringLiteral("1");
        balance.StopBits = QStringLiteral("1");
        balance.DataBits = QStringLiteral("8");
        balance.SignWidth = QStringLiteral("3");
        balance.NumberWidth = QStringLiteral("7");
        balance.UnitWidth = QStringLiteral("3");
        balance.RequestCommand = QStringLiteral("\x1bP");
        balance.PrecisionIndex = 0;
        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.CurrentBalance = balance;
        state.CommSettings = BalanceLink::commSettingsOf(balance);
        state.CurrentBalanceNo = 5;
        m_form->Label2(5)->setText(u("已联机"));
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<BalanceSimulator> m_sim;
    int m_ends = 0;
    int m_selections = 0;
};

QTEST_MAIN(TestSheetLifecycle)
#include "tst_sheetlifecycle.moc"
