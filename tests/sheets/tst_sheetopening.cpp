#include "Command.h"
#include "ConfigFile.h"
#include "MainForm.h"
#include "ProgramWindows.h"
#include "SampleSettings.h"
#include "SelectionSteps.h"
#include "SheetFlow.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QLabel>

#include <memory>

// The main window opens the sheets through its test-kind buttons and the project selection
// window's "新建", and gets its buttons back when a sheet closes; the sheet reads the balance's
// connection state from it.
class TestSheetOpening : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_form = SheetFlow::openMainForm(
                m_fixture, mixedConfig(), [] { QFAIL("the program must not end"); },
                [this](MainForm &form) { m_windows = std::make_unique<ProgramWindows>(form); });
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_windows.reset();
        m_form.reset();
        m_fixture.cleanup();
    }

    void kindButtonOpensTheSheet_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < TestKinds::Count; ++k)
            QTest::addRow("%s", qPrintable(TestKinds::kind(k).window)) << k;
    }

    void kindButtonOpensTheSheet()
    {
        QFETCH(int, kind);
        TongYongBianLiang &state = TongYongBianLiang::instance();
        SheetWindow *sheet = openNewSheet(kind);
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->objectName(), TestKinds::kind(kind).window);
        QCOMPARE(sheet->windowTitle(), m_form->Command2(kind)->caption());
        QCOMPARE(state.TestKind, TestKinds::kind(kind).testKind);
        QVERIFY(state.IsNewGongCheng);
        QVERIFY(!state.IsModify);
        QCOMPARE(sheet->model().LineCount, 3);
        QCOMPARE(sheet->model().balance(), state.CurrentBalance);
        QVERIFY(m_form->isMinimized());
        for (int k = 0; k < TestKinds::Count; ++k)
            QVERIFY(!m_form->Command2(k)->isEnabled());
        for (int k = 0; k < TestKinds::Count; ++k)
            QCOMPARE(SheetWindows::existing(k) != nullptr, k == kind);

        state.ReadTimeoutTicks = 3;
        QVERIFY(sheet->close());
        QVERIFY(!m_form->isMinimized());
        for (int k = 0; k < TestKinds::Count; ++k)
            QVERIFY(m_form->Command2(k)->isEnabled());
        QCOMPARE(state.ReadTimeoutTicks, qint16(20));
        QVERIFY(BigShow::existing()->isHidden());
    }

    void connectionStateComesFromTheMainWindow()
    {
        SheetWindow *sheet = openNewSheet(0);
        QVERIFY(sheet);
        QVERIFY(!m_form->currentBalanceConnected());

        // Not connected: Enter in a mass cell moves on and enters nothing.
        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QTRY_COMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 6));
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QString());

        // Connected: the request goes to balance 1's port, which is missing here.
        m_form->Label2(5)->setText(QString::fromUtf8("已联机"));
        QVERIFY(m_form->currentBalanceConnected());
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QTRY_COMPARE(m_fixture.prompter.asked().size(), 1);
        QVERIFY2(m_fixture.prompter.asked().first().text.startsWith(
                         QString::fromUtf8("天平串口COM3无法读取数据")),
                 qPrintable(m_fixture.prompter.asked().first().text));
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QString());
    }

private:
    // The main window's button of a kind, then "新建" in the project selection window, with the
    // access word as the balance is not connected.
    SheetWindow *openNewSheet(int kind)
    {
        return SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, kind);
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<ProgramWindows> m_windows;
};

QTEST_MAIN(TestSheetOpening)
#include "tst_sheetopening.moc"
