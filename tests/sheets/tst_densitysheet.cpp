#include "BalanceSimulator.h"
#include "Command.h"
#include "ConfigFile.h"
#include "DensityBoxes.h"
#include "DensityPanel.h"
#include "MainForm.h"
#include "SheetFlow.h"
#include "SheetOpener.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include <cerrno>
#include <memory>

using namespace SheetFlow;

namespace {
constexpr int Density = 3;
const QString Placeholder = u("请在此处输入盒号");
const QString Water = QStringLiteral("WHSSJ.KU");
const QString DensityData = QStringLiteral("WMDSJ.KU");
} // namespace

// The density sheet in its window with the main window around it: groups marked for the
// water-content test by a tick, a double-click and typed box numbers, weighed on the balance
// simulator and typed; the read-outs beside the marked rows; the marks through scrolling, stores
// and closing; both data files and both snapshots byte for byte; a transfer that fails.
class TestDensitySheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_form = openMainForm(
                m_fixture, sampleConfig(), [] {}, SheetOpener::installCloseGuard);
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_form.reset();
        m_sim.reset();
        m_fixture.cleanup();
    }

    // Only the density sheet has the entries, read-outs and tick boxes.
    void onTheDensitySheetOnly()
    {
        for (int kind = 0; kind < TestKinds::Count; ++kind) {
            SheetWindow *sheet = SheetWindows::openNew(kind, links());
            QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
            QCOMPARE(sheet->densityPanel() != nullptr, kind == Density);
            QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("Text2_0")) != nullptr,
                     kind == Density);
            if (kind == Density) {
                DensityPanel *panel = sheet->densityPanel();
                for (int g = 0; g < 3; ++g) {
                    QCOMPARE(panel->Check1(g)->text(), u("将此土样保存到含水量数据库中"));
                    QVERIFY(panel->Check1(g)->isVisible());
                    QVERIFY(!panel->Check1(g)->isChecked());
                }
                for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
                    QVERIFY(panel->Text2(k)->isHidden());
                    QCOMPARE(panel->Text2(k)->text(), Placeholder);
                    QVERIFY(panel->Label5(k)->isHidden());
                }
                // On the lines of their grid rows, below the menu bar as the grid is.
                const auto rowTop = [sheet](int cell) {
                    return sheet->grid()->Text1(cell)->mapTo(sheet, QPoint(0, 0)).y();
                };
                const int menu = rowTop(20) - 184;
                QVERIFY(menu > 0);
                QCOMPARE(panel->Text2(4)->geometry(), QRect(392, 184 + menu, 105, 18));
                QCOMPARE(panel->Label5(4)->geometry(), QRect(256, 184 + menu, 49, 17));
                QCOMPARE(panel->Check1(1)->geometry().topLeft(), QPoint(8, 256 + menu));
                QCOMPARE(panel->Check1(1)->y(), rowTop(35));
            }
            QVERIFY(sheet->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A new project of four samples with two marked groups, a third marked with blanks only and
    // a box number in the input group; stored, changed and stored again, closed and opened again.
    void endToEnd()
    {
        const TempProgramFolder &folder = m_fixture.folder();
        TongYongBianLiang &state = TongYongBianLiang::instance();
        m_sim = startBalance(m_fixture, *m_form, QStringLiteral("123.6;131.45;140.2"));
        QVERIFY(!QTest::currentTestFailed());
        SheetWindow *sheet = SheetWindows::openNew(Density, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        DensityPanel *panel = sheet->densityPanel();
        QVERIFY(panel);
        sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
        SheetWindowTesting::type(sheet, QStringLiteral("GC7"));
        choose(sheet->Combo2(), 1);

        typeInto(sheet, 0, "S1");
        typeInto(sheet, 1, "R1");
        weigh(sheet, 3, "123.60");
        typeInto(sheet, 6, "R2");
        typeInto(sheet, 8, "130.2");
        typeInto(sheet, 30, "S2");
        typeInto(sheet, 31, "R3");
        typeInto(sheet, 33, "118.45");
        typeInto(sheet, 36, "R4");
        typeInto(sheet, 38, "121.3");
        // The third sample opens a fourth group and the view moves down by one.
        typeInto(sheet, 60, "S3");
        QCOMPARE(sheet->model().scrollValue(), 1);
        typeInto(sheet, 31, "R5");
        weigh(sheet, 33, "131.45");
        typeInto(sheet, 60, "S4");
        QCOMPARE(sheet->model().LineCount, 5);
        QCOMPARE(sheet->model().scrollValue(), 2);

        // The view shows groups 3, 4 and 5: blanks for group 4, a box number for the input group.
        tick(panel, 1);
        QVERIFY(panel->Text2(6)->isVisible());
        QCOMPARE(panel->Text2(6)->text(), Placeholder);
        typeIntoEntry(sheet, panel, 6, "  ");
        tick(panel, 2);
        typeIntoEntry(sheet, panel, 12, "HS-05");

        sheet->VScroll1()->setValue(0);
        QCOMPARE(ticks(panel), (QList<bool>{false, false, false}));
        QVERIFY(shownEntries(panel).isEmpty());

        // Group 1: ticked, its first row's box number typed; the read-outs of its two rows.
        tick(panel, 0);
        QCOMPARE(shownEntries(panel), QList<int>{0});
        QCOMPARE(panel->Text2(0)->text(), Placeholder);
        QCOMPARE(shownReadOuts(panel), (QList<int>{0, 1}));
        QCOMPARE(panel->Label5(0)->text(), QStringLiteral("2.06"));
        QCOMPARE(panel->Label5(1)->text(), QStringLiteral("2.17"));
        typeIntoEntry(sheet, panel, 0, "HS-01");
        QCOMPARE(panel->Text2(0)->text(), QStringLiteral("HS-01"));

        // Group 2: ticked, then the double-click on its second row's ring number.
        tick(panel, 1);
        QTest::mouseDClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
        QCOMPARE(shownEntries(panel), (QList<int>{0, 7}));
        QCOMPARE(SheetWindowTesting::focused(sheet), panel->Text2(7));
        QCOMPARE(panel->Text2(7)->text(), QString());
        SheetWindowTesting::type(sheet, QStringLiteral("HS-02"));
        QVERIFY(BigShow::existing() && BigShow::existing()->isVisible());
        QCOMPARE(BigShow::existing()->caption(), QStringLiteral("HS-02"));

        // A change of a cell reloads the view: the read-outs follow the mass typed.
        typeInto(sheet, 38, "0");
        QCOMPARE(SheetWindowTesting::cell(sheet, 38)->text(), QStringLiteral("121.30"));
        QCOMPARE(ticks(panel), (QList<bool>{true, true, false}));
        QCOMPARE(shownEntries(panel), (QList<int>{0, 7}));
        QCOMPARE(shownReadOuts(panel), (QList<int>{0, 1, 6, 7}));
        QCOMPARE(panel->Label5(6)->text(), QStringLiteral("1.97"));
        QCOMPARE(panel->Label5(7)->text(), QStringLiteral("2.02"));

        // Scrolling down and back: each box number beside its own group.
        sheet->VScroll1()->setValue(2);
        QCOMPARE(ticks(panel), (QList<bool>{false, true, true}));
        QCOMPARE(shownEntries(panel), (QList<int>{6, 12}));
        QCOMPARE(panel->Text2(6)->text(), QStringLiteral("  "));
        QCOMPARE(panel->Text2(12)->text(), QStringLiteral("HS-05"));
        sheet->VScroll1()->setValue(0);
        QCOMPARE(ticks(panel), (QList<bool>{true, true, false}));
        QCOMPARE(shownEntries(panel), (QList<int>{0, 7}));
        QCOMPARE(panel->Text2(0)->text(), QStringLiteral("HS-01"));
        QCOMPARE(panel->Text2(7)->text(), QStringLiteral("HS-02"));

        // First store: both data files are new; the marked groups 1 and 2 go to the water-content
        // file, group 4's blanks and the input group's box number do not.
        store(m_fixture.prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(DensityData), fixture(QStringLiteral("density-WMDSJ-stored.KU")));
        QCOMPARE(folder.bytes(Water), fixture(QStringLiteral("density-WHSSJ-stored.KU")));
        QVERIFY(!folder.exists(QStringLiteral("Backup.MD")));
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QCOMPARE(state.ParallelCountByKind.at(Density), quint8(1));
        QVERIFY(!state.IsNewGongCheng);
        // The marks stay.
        QCOMPARE(ticks(panel), (QList<bool>{true, true, false}));
        QCOMPARE(panel->Text2(0)->text(), QStringLiteral("HS-01"));
        QCOMPARE(panel->Text2(7)->text(), QStringLiteral("HS-02"));

        // Second store after a new weighing: the density file gets its stored copy replaced and
        // the water-content file a second copy of the transferred samples; each snapshot holds its
        // file as it was before its own merge.
        weigh(sheet, 3, "140.20");
        QCOMPARE(panel->Label5(0)->text(), QStringLiteral("2.34"));
        store(m_fixture.prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(DensityData), fixture(QStringLiteral("density-WMDSJ-restored.KU")));
        QCOMPARE(folder.bytes(Water), fixture(QStringLiteral("density-WHSSJ-restored.KU")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.MD")),
                 fixture(QStringLiteral("density-WMDSJ-stored.KU")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")),
                 fixture(QStringLiteral("density-WHSSJ-stored.KU")));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QCOMPARE(ticks(panel), (QList<bool>{true, true, false}));
        QVERIFY(sheet->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Opened again: no marks, and a store passes nothing on and says nothing more.
        openAsSelected();
        sheet = SheetWindows::open(Density, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        panel = sheet->densityPanel();
        QCOMPARE(sheet->model().LineCount, 5);
        QCOMPARE(ticks(panel), (QList<bool>{false, false, false}));
        QVERIFY(shownEntries(panel).isEmpty());
        QVERIFY(shownReadOuts(panel).isEmpty());
        sheet->VScroll1()->setValue(2);
        QCOMPARE(ticks(panel), (QList<bool>{false, false, false}));
        QCOMPARE(panel->boxes().HeHao().boxedRow(4), -1);
        store(m_fixture.prompter, sheet, Prompter::Answer::No);
        QCOMPARE(folder.bytes(Water), fixture(QStringLiteral("density-WHSSJ-restored.KU")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")),
                 fixture(QStringLiteral("density-WHSSJ-stored.KU")));
    }

    // The water-content file cannot be rewritten: the density store is done and says "已入库",
    // then a box titled "错误" says why the marked groups were not passed on; WHSSJ.KU is as it
    // was.
    void failedTransfer()
    {
        const TempProgramFolder &folder = m_fixture.folder();
        const QByteArray before = fixture(QStringLiteral("density-WHSSJ-stored.KU"));
        folder.put(Water, before);
        SheetWindow *sheet = SheetWindows::openNew(Density, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        DensityPanel *panel = sheet->densityPanel();
        sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
        SheetWindowTesting::type(sheet, QStringLiteral("GC8"));
        typeInto(sheet, 0, "S9");
        typeInto(sheet, 3, "99.5");
        tick(panel, 0);
        typeIntoEntry(sheet, panel, 0, "HS-09");
        const FailingWrite fault(AtomicFile::Step::Write, folder.file(Water), ENOSPC);

        ScriptedPrompter &prompter = m_fixture.prompter;
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::No);
        QTest::mouseClick(sheet->storeButton(), Qt::LeftButton);
        QCOMPARE(prompter.asked().size(), 4);
        QCOMPARE(prompter.asked().at(0).text, storeWait());
        QCOMPARE(prompter.asked().at(1).text, storedText());
        const Prompter::Message &failure = prompter.asked().at(2);
        QCOMPARE(failure.title, u("错误"));
        QVERIFY2(failure.text.startsWith(u("标记的土样未能存入含水量数据库WHSSJ.KU：\r\n")),
                 qPrintable(failure.text));
        QCOMPARE(prompter.asked().at(3).text, askExit());
        QCOMPARE(prompter.unexpected(), 0);
        QCOMPARE(fault.failures(), 1);
        QCOMPARE(folder.bytes(Water), before);
        // The rewrite that failed took no snapshot in place of the last one (there was none).
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
        QVERIFY(folder.bytes(DensityData).contains(QByteArray("00001:00001,S9,")));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QVERIFY(!sheet->model().IsDirty());
        QVERIFY(panel->Check1(0)->isChecked());
        prompter.clear();
    }

    // After a store, a group marked and given its box number is a change: closing asks, and Yes
    // passes the group on to the water-content file.
    void marksAfterAStoreAskAtClose()
    {
        SheetWindow *sheet = SheetWindows::openNew(Density, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        DensityPanel *panel = sheet->densityPanel();
        sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
        SheetWindowTesting::type(sheet, QStringLiteral("GC9"));
        typeInto(sheet, 0, "S1");
        typeInto(sheet, 3, "99.5");
        store(m_fixture.prompter, sheet, Prompter::Answer::No);
        QVERIFY(!sheet->model().IsDirty());
        QVERIFY(!m_fixture.folder().exists(Water));

        tick(panel, 0);
        typeIntoEntry(sheet, panel, 0, "HS-09");
        SheetWindowTesting::closeStoring(m_fixture.prompter, sheet);
        QVERIFY(m_fixture.folder().bytes(Water).contains(QByteArray(",S1,")));
        QVERIFY(m_fixture.folder().bytes(Water).contains(QByteArray(",HS-09,")));
        m_fixture.prompter.clear();
    }

    // The keys of the form reach the entries: Ctrl+S stores, "+" moves on and is never typed,
    // Ctrl+Enter hides and shows the read-out window.
    void formKeysInAnEntry()
    {
        SheetWindow *sheet = SheetWindows::openNew(Density, links());
        QVERIFY(sheet && QTest::qWaitForWindowActive(sheet));
        DensityPanel *panel = sheet->densityPanel();
        typeInto(sheet, 0, "S1");
        tick(panel, 0);
        typeIntoEntry(sheet, panel, 0, "H1");
        QTest::keyClick(panel->Text2(0), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(BigShow::existing()->isHidden());
        QTest::keyClick(panel->Text2(0), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(BigShow::existing()->isVisible());
        QTest::keyClick(panel->Text2(0), '+');
        QCoreApplication::processEvents();
        QCOMPARE(panel->Text2(0)->text(), QStringLiteral("H1"));
        QVERIFY(SheetWindowTesting::focused(sheet) != panel->Text2(0));

        ScriptedPrompter &prompter = m_fixture.prompter;
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::No);
        panel->Text2(0)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(panel->Text2(0), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompter.asked().size(), 3);
        QCOMPARE(prompter.asked().at(1).text, storedText());
        QVERIFY(m_fixture.folder().bytes(Water).contains(QByteArray("00001:00001,S1,")));
        QCOMPARE(panel->Text2(0)->text(), QStringLiteral("H1"));
        prompter.clear();
    }

private:
    SheetLinks links()
    {
        return SheetOpener::linksFor(*m_form, [] {});
    }

    // The project selection window's settings for continuing the stored project GC7.
    void openAsSelected()
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        const TestKindInfo &k = TestKinds::kind(Density);
        state.TestKind = k.testKind;
        state.DataPath = m_fixture.folder().file(k.dataFile());
        state.IsNewGongCheng = false;
        state.IsModify = false;
        state.GongChengState = u("原始");
        state.GongChengML = {{QStringLiteral("00001"), QStringLiteral("GC7"),
                              QStringLiteral("2024/3/5"), QStringLiteral("4"), u("2个土样"),
                              k.testKind, u("原始")}};
        state.MLIndex = 0;
        state.GongChengIndex = 0;
        state.GongChengCount = 1;
    }

    // The operator clicks into entry k, which empties its placeholder, and types.
    static void typeIntoEntry(SheetWindow *sheet, DensityPanel *panel, int k, const char *text)
    {
        QLineEdit *entry = panel->Text2(k);
        QVERIFY(entry->isVisible());
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(SheetWindowTesting::focused(sheet), entry);
        QCOMPARE(entry->text(), QString());
        SheetWindowTesting::type(sheet, QString::fromLatin1(text));
    }

    static void tick(DensityPanel *panel, int g)
    {
        QTest::mouseClick(panel->Check1(g), Qt::LeftButton, {}, QPoint(6, 20));
        QVERIFY(panel->Check1(g)->isChecked());
        QVERIFY(panel->boxes().ticked(g));
    }

    static QList<bool> ticks(DensityPanel *panel)
    {
        QList<bool> ticked;
        for (int g = 0; g < 3; ++g) {
            ticked << panel->Check1(g)->isChecked();
            if (panel->Check1(g)->isChecked() != panel->boxes().ticked(g))
                qWarning("tick box %d is drawn otherwise than the model holds it", g);
        }
        return ticked;
    }

    static QList<int> shownEntries(DensityPanel *panel)
    {
        QList<int> shown;
        for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
            if (panel->Text2(k)->isVisible())
                shown << k;
        }
        return shown;
    }

    static QList<int> shownReadOuts(DensityPanel *panel)
    {
        QList<int> shown;
        for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
            if (panel->Label5(k)->isVisible())
                shown << k;
        }
        return shown;
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<BalanceSimulator> m_sim;
};

QTEST_MAIN(TestDensitySheet)
#include "tst_densitysheet.moc"
