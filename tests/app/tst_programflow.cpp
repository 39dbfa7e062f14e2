#include "AddOne.h"
#include "CatalogueGrid.h"
#include "Command.h"
#include "ProgramWindows.h"
#include "RestoreDataBaseForm.h"
#include "SelectGongCheng.h"
#include "SelectionSteps.h"
#include "SheetFlow.h"
#include "SheetWindows.h"
#include "WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QPointer>

#include <memory>

using namespace SheetFlow;

namespace {
template<typename Window> Window *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Every file below a folder with its bytes, by its path in the folder.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(QDir(folder).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

QStringList rowTexts(const CatalogueGrid *grid, int row)
{
    QStringList texts;
    for (int c = 0; c < CatalogueGrid::Columns; ++c)
        texts << grid->text(row, c);
    return texts;
}
} // namespace

// The program as the operator meets it: the main window's test-kind buttons, the project
// selection window, the sheets, the restore window and the auto-increment dialog, wired as the
// program wires them, over real data files and a simulated balance.
class TestProgramFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_ends = 0;
        m_form = openMainForm(
                m_fixture, sampleConfig(), [this] { ++m_ends; },
                [this](MainForm &form) { m_windows = std::make_unique<ProgramWindows>(form); });
    }

    void cleanup()
    {
        if (AddOne *dialog = shownWindow<AddOne>())
            dialog->close();
        if (RestoreDataBaseForm *restore = shownWindow<RestoreDataBaseForm>())
            restore->close();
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

    // A project's whole life from the main window: a new project stored, opened again to
    // continue, opened to modify with a sample deleted, then deleted itself in the selection
    // window. The data file byte for byte after each step; the snapshot holds the file as it was
    // before each merge and before the project deletion, and no sample deletion takes one.
    void sixKinds()
    {
        QFETCH(int, kind);
        const TestKindInfo &k = TestKinds::kind(kind);
        const TempProgramFolder &folder = m_fixture.folder();
        const QString data = k.dataFile();
        ScriptedPrompter &prompter = m_fixture.prompter;
        TongYongBianLiang &state = TongYongBianLiang::instance();
        SelectGongCheng &selection = m_windows->selection();
        m_sim = startBalance(m_fixture, *m_form, QStringLiteral("12.35;14.2"));
        QVERIFY(!QTest::currentTestFailed());

        // No data file yet: the selection window says so and lists nothing; "新建" opens the sheet.
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, kind));
        QCOMPARE(state.TestKind, k.testKind);
        QVERIFY(m_form->isMinimized());
        QVERIFY(!m_form->Command2(kind)->isEnabled());
        QCOMPARE(selection.Grid()->rowCount(), 1);
        QVERIFY(selection.Command1()->isHidden());
        QTest::mouseClick(selection.Create(), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(kind);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        QVERIFY(!selection.isVisible());
        QVERIFY(state.IsNewGongCheng);
        QVERIFY(m_form->isMinimized());
        QVERIFY(!m_form->Command2(kind)->isEnabled());
        fillNewProject(sheet, k);
        store(prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(data), flowFile(k, "stored"));
        QVERIFY(!folder.exists(k.snapshotFile));
        closeUnasked(sheet);
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(kind)->isEnabled());

        // Yes to "是否继续采样?": continued, a third sample stored.
        openStored(kind, Prompter::Answer::Yes, QStringLiteral("2"), &sheet);
        QVERIFY(sheet);
        QVERIFY(!state.IsModify);
        continueProject(sheet);
        store(prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(data), flowFile(k, "restored"));
        QCOMPARE(folder.bytes(k.snapshotFile), flowFile(k, "stored"));
        closeUnasked(sheet);

        // No: modified, the second sample deleted. The selection window comes back with the
        // project's two samples left, and the main window with its buttons.
        openStored(kind, Prompter::Answer::No, QStringLiteral("3"), &sheet);
        QVERIFY(sheet);
        QVERIFY(state.IsModify);
        QPointer<SheetWindow> watched(sheet);
        deleteSecondSample(prompter, sheet);
        QCOMPARE(folder.bytes(data), flowFile(k, "deleted"));
        QCOMPARE(folder.bytes(k.snapshotFile), flowFile(k, "stored"));
        QVERIFY(!SheetWindows::existing(kind));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);
        QVERIFY(selection.isVisible());
        QCOMPARE(selection.Grid()->rowCount(), 2);
        QCOMPARE(selection.Grid()->text(1, CatalogueGrid::CountColumn), QStringLiteral("2"));
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(kind)->isEnabled());
        prompter.clear();

        // The project deleted with its two questions: the snapshot first; the catalogue is then
        // empty, so the reading that follows removes the file and says so.
        prompter.answer(Prompter::Answer::Yes);
        prompter.answer(Prompter::Answer::Yes);
        prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(selection.Command1(), Qt::LeftButton);
        QCOMPARE(prompter.askedTexts(),
                 (QStringList{u("是否确定删除此工程？"),
                              u("此工程删除后将不可恢复，是否确定要删除此工程？"),
                              k.testKind + u("库文件为空！")}));
        QCOMPARE(folder.bytes(k.snapshotFile), flowFile(k, "deleted"));
        QVERIFY(!folder.exists(data));
        QCOMPARE(selection.Grid()->rowCount(), 1);
        QVERIFY(selection.Command1()->isHidden());
        QVERIFY(selection.close());
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(kind)->isEnabled());
        QCOMPARE(m_ends, 0);
    }

    void newProjectWithoutBalance_data()
    {
        QTest::addColumn<QString>("word"); // cfg/Workstation.ini's access word; empty: none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("nothing typed") << ""
                                       << "" << false;
        QTest::newRow("the word of the ini, in other case") << "Kai9"
                                                            << "kAI9" << true;
        QTest::newRow("the default word, with another set") << "Kai9"
                                                            << "tamo" << false;
    }

    // With the balance not connected, "新建" opens a sheet only after the access word of
    // cfg/Workstation.ini; otherwise it is refused and the main window comes back.
    void newProjectWithoutBalance()
    {
        QFETCH(QString, word);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        const TempProgramFolder &folder = m_fixture.folder();
        ScriptedPrompter &prompter = m_fixture.prompter;
        SelectGongCheng &selection = m_windows->selection();
        QString ini = QStringLiteral("[Ports]\nCOM1=%1\n").arg(folder.file("gone1"));
        if (!word.isEmpty())
            ini += QStringLiteral("[Access]\nWord=%1\n").arg(word);
        folder.put(QStringLiteral("cfg/Workstation.ini"), ini.toUtf8());
        QVERIFY(!m_form->currentBalanceConnected());

        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, 2));
        if (!opens)
            prompter.answer(Prompter::Answer::Ok);
        QTest::keyClicks(selection.Grid(), typed);
        QTest::mouseClick(selection.Create(), Qt::LeftButton);
        QVERIFY(!selection.isVisible());
        QCOMPARE(SheetWindows::existing(2) != nullptr, opens);
        if (opens) {
            QVERIFY(prompter.asked().isEmpty());
            QVERIFY(QTest::qWaitForWindowActive(SheetWindows::existing(2)));
            QVERIFY(TongYongBianLiang::instance().IsNewGongCheng);
            QVERIFY(m_form->isMinimized());
            QVERIFY(!m_form->Command2(2)->isEnabled());
            return;
        }
        QCOMPARE(prompter.askedTexts(), QStringList{u("选择的天平未联机！")});
        QVERIFY(!m_form->isMinimized());
        QVERIFY(m_form->Command2(2)->isEnabled());
    }

    // A double click on the selection window's background opens the restore window with the
    // selection window and the main window disabled; the restore shows in the selection window,
    // and both windows are enabled again when the restore window closes.
    void restoreWindowFromTheSelection()
    {
        const TestKindInfo &k = TestKinds::kind(0);
        const TempProgramFolder &folder = m_fixture.folder();
        ScriptedPrompter &prompter = m_fixture.prompter;
        SelectGongCheng &selection = m_windows->selection();
        folder.put(k.dataFile(), flowFile(k, "stored"));
        folder.put(k.snapshotFile, flowFile(k, "restored"));
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, 0));
        QCOMPARE(selection.Grid()->text(1, CatalogueGrid::CountColumn), QStringLiteral("2"));

        QTest::mouseDClick(&selection, Qt::LeftButton, {},
                           WindowLook::twipsRect(3000, 150, 100, 100).center());
        QPointer<RestoreDataBaseForm> restore = shownWindow<RestoreDataBaseForm>();
        QVERIFY(restore);
        QVERIFY(!selection.isEnabled());
        QVERIFY(!m_form->isEnabled());
        QCOMPARE(RestoreDataBaseForm::kindOfBox(3).number, 0);
        QVERIFY(restore->Check1(3)->isEnabled());
        QTest::mouseClick(restore->Check1(3), Qt::LeftButton);
        prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(restore->Command1(), Qt::LeftButton);
        QCOMPARE(prompter.askedTexts(), QStringList{u("数据已恢复")});
        QCOMPARE(folder.bytes(k.dataFile()), flowFile(k, "restored"));
        QCOMPARE(selection.Grid()->text(1, CatalogueGrid::CountColumn), QStringLiteral("3"));
        QTRY_VERIFY(restore.isNull() || !restore->isVisible());
        QVERIFY(selection.isEnabled());
        QVERIFY(m_form->isEnabled());
    }

    // "编号自加一" of a sheet opened through the selection window opens the auto-increment
    // dialog for that sheet, which is disabled until the dialog closes.
    void addOneFromTheSheet()
    {
        SheetWindow *sheet =
                SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, 1);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
        QPointer<AddOne> dialog = shownWindow<AddOne>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        QVERIFY(!sheet->isEnabled());
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(sheet->isEnabled());
    }

    // After a sample deletion the selection window stays shown while the main window has its
    // buttons back; another kind's button then lists that kind's projects, and opens them.
    void kindButtonWhileTheSelectionIsShown()
    {
        const TempProgramFolder &folder = m_fixture.folder();
        ScriptedPrompter &prompter = m_fixture.prompter;
        SelectGongCheng &selection = m_windows->selection();
        const TestKindInfo &water = TestKinds::kind(0);
        const TestKindInfo &liquid = TestKinds::kind(1);
        folder.put(water.dataFile(), flowFile(water, "restored"));
        folder.put(liquid.dataFile(), flowFile(liquid, "stored"));
        SheetWindow *sheet = nullptr;
        openStored(0, Prompter::Answer::No, QStringLiteral("3"), &sheet);
        QVERIFY(sheet);
        deleteSecondSample(prompter, sheet);
        QCOMPARE(folder.bytes(water.dataFile()), flowFile(water, "deleted"));
        QVERIFY(selection.isVisible());
        QVERIFY(m_form->Command2(1)->isEnabled());
        prompter.clear();

        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, 1));
        QCOMPARE(selection.Grid()->rowCount(), 2);
        QCOMPARE(rowTexts(selection.Grid(), 1),
                 (QStringList{QStringLiteral("00001"), QStringLiteral("GC1"),
                              QStringLiteral("2024/3/5"), QStringLiteral("2"), u("2个土样"),
                              liquid.testKind, u("原始")}));
        QCOMPARE(QFileInfo(TongYongBianLiang::instance().DataPath).fileName(), liquid.dataFile());
        prompter.answer(Prompter::Answer::Yes);
        SelectionSteps::doubleClickRow(selection.Grid(), 1);
        QCOMPARE(prompter.askedTexts(), QStringList{u("是否继续采样?")});
        sheet = SheetWindows::existing(1);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        QCOMPARE(sheet->GCBHText()->text(), QStringLiteral("GC1"));
        QVERIFY(!SheetWindows::existing(0));
    }

    // Another program replaces the data file between the selection window's reading and the
    // double click on GC1: the sheet is not opened, the operator hears that the catalogue has
    // changed, and the window stays, listing the file as it is now; nothing is written and the
    // program goes on. The project chosen again opens with what the file holds.
    void openAfterTheCatalogueChanged()
    {
        const TestKindInfo &k = TestKinds::kind(0);
        const TempProgramFolder &folder = m_fixture.folder();
        ScriptedPrompter &prompter = m_fixture.prompter;
        SelectGongCheng &selection = m_windows->selection();
        CatalogueGrid *grid = selection.Grid();
        folder.put(k.dataFile(), flowFile(k, "stored"));
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, 0));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->text(1, CatalogueGrid::CountColumn), QStringLiteral("2"));

        // GC1 has three samples now: its catalogue line is not the one the grid shows.
        folder.put(k.dataFile(), flowFile(k, "restored"));
        const QMap<QString, QByteArray> before = filesIn(folder.path());
        prompter.answer(Prompter::Answer::Yes);
        prompter.answer(Prompter::Answer::Ok);
        SelectionSteps::doubleClickRow(grid, 1);
        QCOMPARE(prompter.askedTexts(),
                 (QStringList{u("是否继续采样?"),
                              u("工程目录已改变，没有打开工程。请重新选择要打开的工程。")}));
        QCOMPARE(prompter.asked().last().title, u("提示"));
        QVERIFY(!SheetWindows::existing(0));
        QVERIFY(!shownWindow<SheetWindow>());
        QVERIFY(selection.isVisible());
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->text(1, CatalogueGrid::CountColumn), QStringLiteral("3"));
        QCOMPARE(TongYongBianLiang::instance().GongChengML.at(0).SampleCount, QStringLiteral("3"));
        QCOMPARE(filesIn(folder.path()), before);
        QVERIFY(m_form->isMinimized());
        QVERIFY(!m_form->Command2(0)->isEnabled());
        QCOMPARE(m_ends, 0);

        prompter.clear();
        prompter.answer(Prompter::Answer::Yes);
        SelectionSteps::doubleClickRow(grid, 1);
        QCOMPARE(prompter.askedTexts(), QStringList{u("是否继续采样?")});
        SheetWindow *sheet = SheetWindows::existing(0);
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        QVERIFY(!selection.isVisible());
        QCOMPARE(sheet->GCBHText()->text(), QStringLiteral("GC1"));
        QCOMPARE(sheet->commands().storedSamples(), 3);
        QCOMPARE(filesIn(folder.path()), before);
    }

private:
    // The main window's button of a kind, then a double click on its stored project GC1 of the
    // given sample count, answered at "是否继续采样?": the sheet, shown and active. The prompter
    // is emptied after.
    void openStored(int kind, Prompter::Answer answer, const QString &samples, SheetWindow **sheet)
    {
        *sheet = nullptr;
        const TestKindInfo &k = TestKinds::kind(kind);
        ScriptedPrompter &prompter = m_fixture.prompter;
        SelectGongCheng &selection = m_windows->selection();
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, kind));
        CatalogueGrid *grid = selection.Grid();
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(rowTexts(grid, 1), (QStringList{QStringLiteral("00001"), QStringLiteral("GC1"),
                                                 QStringLiteral("2024/3/5"), samples, u("2个土样"),
                                                 k.testKind, u("原始")}));
        QCOMPARE(grid->currentRow(), 1);
        prompter.answer(answer);
        SelectionSteps::doubleClickRow(grid, 1);
        QCOMPARE(prompter.askedTexts(), QStringList{u("是否继续采样?")});
        SheetWindow *opened = SheetWindows::existing(kind);
        QVERIFY(opened && QTest::qWaitForWindowActive(opened));
        QVERIFY(!selection.isVisible());
        QVERIFY(!m_form->Command2(kind)->isEnabled());
        prompter.clear();
        *sheet = opened;
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<ProgramWindows> m_windows;
    std::unique_ptr<BalanceSimulator> m_sim;
    int m_ends = 0;
};

QTEST_MAIN(TestProgramFlow)
#include "tst_programflow.moc"
