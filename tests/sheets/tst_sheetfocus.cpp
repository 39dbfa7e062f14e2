#include "AddOne.h"
#include "BalanceSimulator.h"
#include "Command.h"
#include "DensityBoxes.h"
#include "DensityPanel.h"
#include "NumberFile.h"
#include "SheetNumberFiles.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>

using namespace SheetField;

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A prompter whose boxes and file dialogs are windows of their own, as the real ones are: each
// takes the activation from the sheet while it is open. The test gives the activation back to the
// sheet afterwards, as the window manager does when a box closes.
class WindowedPrompter : public ScriptedPrompter
{
public:
    Answer ask(const Message &message) override
    {
        const Stand stand;
        return ScriptedPrompter::ask(message);
    }
    QString openFileName(const FileRequest &request) override
    {
        const Stand stand;
        return ScriptedPrompter::openFileName(request);
    }
    QString saveFileName(const FileRequest &request) override
    {
        const Stand stand;
        return ScriptedPrompter::saveFileName(request);
    }

private:
    // The box's window, active while it is open.
    struct Stand
    {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        Stand()
        {
            window->setWindowTitle(QStringLiteral("box"));
            window->resize(120, 60);
            window->show();
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.get()))
                qWarning("the stand-in box did not become active");
        }
    };
};

// The operator opens a list with the mouse and clicks one of its entries. A release that comes
// within the double-click time after the list opened counts as the end of the opening click and
// is ignored, so the entry is clicked until the list takes it.
void chooseWithMouse(QComboBox *list, int index)
{
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    QTRY_VERIFY(view->isVisible());
    const QPoint at = view->visualRect(view->model()->index(index, 0)).center();
    QTRY_VERIFY_WITH_TIMEOUT(
            (QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at), !view->isVisible()),
            5000);
    QCOMPARE(list->currentIndex(), index);
}

void tickWithMouse(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 6));
}
} // namespace

// Typing goes where the sheet shows the focus: after each step that takes the keyboard away from
// the field drawn blue or moves the blue elsewhere (a list chosen with the mouse, a tick box, the
// scroll bar, a number import, the density sheet's double-click, the auto-increment dialog, the
// boxes of a store or a deletion, a weighing), exactly one field is drawn blue, it holds the
// keyboard focus, and keys typed land in it. Real mouse and key events throughout.
class TestSheetFocus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_boxes.clear();
        Prompter::setCurrent(&m_boxes);
        m_sheets = SheetWindowTesting();
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_sim.reset();
        Prompter::setCurrent(&m_fixture.prompter);
        QCOMPARE(m_boxes.unexpected(), 0);
        m_fixture.cleanup();
    }

    void listChosenWithTheMouse_data()
    {
        QTest::addColumn<int>("start"); // field clicked first
        QTest::addColumn<int>("list");  // Combo1 or Combo2
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("focused"); // field drawn blue afterwards
        QTest::newRow("parallel count, project number focused")
                << int(GCBHText) << int(Combo2) << 1 << int(GCBHText);
        QTest::newRow("parallel count, sample number focused")
                << cellField(0) << int(Combo2) << 1 << cellField(0);
        QTest::newRow("parallel count, the focused row hidden")
                << cellField(26) << int(Combo2) << 1 << cellField(30);
        // Locked before the dry mass opens: the focus goes on as Tab would, to the next row.
        QTest::newRow("stage, the focused mass cell locked")
                << cellField(3) << int(Combo1) << 1 << cellField(6);
        QTest::newRow("stage, the date focused")
                << int(DateText) << int(Combo1) << 1 << int(DateText);
    }

    // The case of the issue: a new water-content sheet, "2个土样" chosen with the mouse, then
    // "S001" typed.
    void listChosenWithTheMouse()
    {
        QFETCH(int, start);
        QFETCH(int, list);
        QFETCH(int, index);
        QFETCH(int, focused);
        SheetWindow *sheet = m_sheets.open(0);
        QTest::mouseClick(sheet->fieldWidget(start), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), sheet->fieldWidget(start));

        chooseWithMouse(static_cast<QComboBox *>(sheet->fieldWidget(list)), index);
        typingLands(sheet, sheet->fieldWidget(focused), QStringLiteral("S001"));
        QCOMPARE(sheet->model().blueField(), focused);
    }

    // Keyboard only, the lists still take the focus and Enter moves on from them.
    void listsStillReachedByTheKeyboard()
    {
        SheetWindow *sheet = m_sheets.open(0);
        QTest::mouseClick(sheet->DateText(), Qt::LeftButton);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->Combo1());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->Combo2());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 0));
        typingLands(sheet, SheetWindowTesting::cell(sheet, 0), QStringLiteral("S1"));
    }

    // A click on a tick box of the density sheet or on the scroll bar leaves the keys where they
    // were.
    void tickBoxAndScrollBar()
    {
        SheetWindow *sheet = m_sheets.open(3);
        DensityPanel *panel = sheet->densityPanel();
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 31), Qt::LeftButton);
        tickWithMouse(panel->Check1(1));
        QVERIFY(panel->Check1(1)->isChecked());
        typingLands(sheet, SheetWindowTesting::cell(sheet, 31), QStringLiteral("R2"));

        // The third group typed into opens a fourth one: the scroll bar shows.
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 60), Qt::LeftButton);
        typeKeys(QStringLiteral("S3"));
        QTRY_VERIFY(sheet->VScroll1()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 30));
        QScrollBar *bar = sheet->VScroll1();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 4));
        QCOMPARE(bar->value(), 0);
        typingLands(sheet, SheetWindowTesting::cell(sheet, 30), QStringLiteral("S9"));
    }

    // The case of the issue: S1..S5 continued, S1, S2, S3, N4, N5 imported through the menu.
    void numberImport()
    {
        const QString path = m_fixture.folder().file(QStringLiteral("n.BH"));
        QString why;
        QVERIFY(NumberFile::write(path, QStringLiteral("P1"),
                                  {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                   QStringLiteral("N4"), QStringLiteral("N5")},
                                  &why));
        SheetWindow *sheet = openContinued(5);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 31), Qt::LeftButton);

        m_boxes.chooseFile(path);
        m_boxes.answer(Prompter::Answer::Ok);
        SheetNumberFiles *files = sheet->numberFiles();
        QTest::mouseClick(
                files->menuBar(), Qt::LeftButton, {},
                files->menuBar()->actionGeometry(files->BH_Operate()->menuAction()).center());
        QTRY_VERIFY(files->BH_Operate()->isVisible());
        QTest::mouseClick(files->BH_Operate(), Qt::LeftButton, {},
                          files->BH_Operate()->actionGeometry(files->BH_In()).center());
        QTRY_COMPARE(m_boxes.asked().size(), 1);
        QCOMPARE(m_boxes.asked().first().text, u("编号导入成功!"));
        QCOMPARE(sheet->model().table().at(3, 0).SampleNo, QStringLiteral("N4"));
        QVERIFY(sheet->model().IsDirty());
        backTo(sheet);
        typingLands(sheet, SheetWindowTesting::cell(sheet, 31), QStringLiteral("B7"));
    }

    // A double-click on a cell of a marked group puts the keys into the box-number entry of its
    // row, which is then drawn as the field with the focus instead of the cell.
    void densityDoubleClick()
    {
        SheetWindow *sheet = m_sheets.open(3);
        DensityPanel *panel = sheet->densityPanel();
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
        tickWithMouse(panel->Check1(1));
        QTest::mouseDClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
        QVERIFY(panel->Text2(7)->isVisible());
        typingLands(sheet, panel->Text2(7), QStringLiteral("HS2"));
        QCOMPARE(panel->boxes().entry(7).text, QStringLiteral("HS2"));

        // Back into the grid: the cell is drawn blue again, the entry no longer.
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 33), Qt::LeftButton);
        typingLands(sheet, SheetWindowTesting::cell(sheet, 33), QStringLiteral("98"));
    }

    void pasteInTheMiddle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box"); // object name of the text box pasted into
        QTest::newRow("sample number") << 0 << QStringLiteral("Text1_0");
        QTest::newRow("project number") << 0 << QStringLiteral("GCBHText");
        QTest::newRow("density box number") << 3 << QStringLiteral("Text2_7");
    }

    // A comma pasted between two typed characters becomes "，" in the box, and the caret stays
    // after the pasted text, where the next key lands.
    void pasteInTheMiddle()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        SheetWindow *sheet = m_sheets.open(kind);
        auto *edit = sheet->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        if (kind == 3) {
            DensityPanel *panel = sheet->densityPanel();
            QTest::mouseClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
            tickWithMouse(panel->Check1(1));
            QTest::mouseDClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
        } else {
            QTest::mouseClick(edit, Qt::LeftButton);
        }
        typingLands(sheet, edit, QStringLiteral("AB"));
        edit->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("x,y"));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), u("Ax，yB"));
        QCOMPARE(edit->cursorPosition(), 4);
        typeKeys(QStringLiteral("z"));
        QCOMPARE(edit->text(), u("Ax，yzB"));
    }

    void autoIncrementDialog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("apply"); // "确定", or the close box
        // Modal on the water-content sheet, modeless on the others; the sheet is disabled while
        // it is open either way.
        QTest::newRow("water content, 确定") << 0 << true;
        QTest::newRow("water content, close box") << 0 << false;
        QTest::newRow("liquid limit, 确定") << 1 << true;
        QTest::newRow("liquid limit, close box") << 1 << false;
    }

    // The operator was typing a box number when "编号自加一" was clicked; back in the sheet the
    // keys go on into that cell.
    void autoIncrementDialog()
    {
        QFETCH(int, kind);
        QFETCH(bool, apply);
        SheetWindow *sheet = m_sheets.open(kind);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 30), Qt::LeftButton);
        typeKeys(QStringLiteral("ZK1"));
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 31), Qt::LeftButton);
        typeKeys(QStringLiteral("H7"));

        bool disabledWhileOpen = false;
        auto useDialog = [&] {
            AddOne *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<AddOne *>(w); d && d->isVisible())
                    dialog = d;
            }
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            disabledWhileOpen = !sheet->isEnabled();
            if (!apply) {
                dialog->close();
                return;
            }
            QTest::mouseClick(dialog->Text1(1), Qt::LeftButton);
            typeKeys(QStringLiteral("2"));
            QTest::mouseClick(dialog->Text1(2), Qt::LeftButton);
            typeKeys(QStringLiteral("3"));
            QTest::mouseClick(dialog->Check1(1), Qt::LeftButton);
            QTest::mouseClick(dialog->Command1(), Qt::LeftButton);
        };
        if (TestKinds::kind(kind).addOneModal) {
            QTimer::singleShot(0, this, useDialog);
            QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
            useDialog();
        }
        QVERIFY(disabledWhileOpen);
        QTRY_VERIFY(sheet->isEnabled());
        QCOMPARE(SheetWindowTesting::cell(sheet, 60)->text(),
                 apply ? QStringLiteral("ZK2") : QString());
        backTo(sheet);
        typingLands(sheet, SheetWindowTesting::cell(sheet, 31), QStringLiteral("8"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 31)->text(), QStringLiteral("H78"));
    }

    // The store's boxes and the deletion's refusal: the button clicked keeps no keys afterwards
    // (a key released on a button would click it again).
    void boxesOfAButton_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("store") << false;
        QTest::newRow("delete") << true;
    }

    void boxesOfAButton()
    {
        QFETCH(bool, modify);
        // As the main window leaves it at start-up: a store asks whether to leave.
        TongYongBianLiang::instance().AskExitAfterStore = true;
        SheetWindow *sheet = modify ? openModified() : m_sheets.open(0);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 36), Qt::LeftButton);
        typeKeys(QStringLiteral("H4"));
        if (modify) {
            // The group was never stored: the deletion says so and stops.
            QVERIFY(sheet->deleteButton()->isVisible());
            m_boxes.answer(Prompter::Answer::No);
            m_boxes.answer(Prompter::Answer::Ok);
            QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
            QCOMPARE(m_boxes.asked().last().text, u("此土样尚未入库，不能删除。"));
        } else {
            m_boxes.answer(Prompter::Answer::Ok);
            m_boxes.answer(Prompter::Answer::Ok);
            m_boxes.answer(Prompter::Answer::No);
            QTest::mouseClick(sheet->storeButton(), Qt::LeftButton);
            QCOMPARE(m_boxes.asked().size(), 3);
            QVERIFY(m_fixture.folder().exists(QStringLiteral("WHSSJ.KU")));
        }
        backTo(sheet);
        const qsizetype boxes = m_boxes.asked().size();
        typingLands(sheet, SheetWindowTesting::cell(sheet, 36), QStringLiteral("5"));
        QCOMPARE(m_boxes.asked().size(), boxes);
    }

    // A weighing taken into a mass cell moves the focus on; the keys follow it.
    void weighing()
    {
        m_sim = m_fixture.startBalance(QStringLiteral("12.35"));
        QVERIFY(!QTest::currentTestFailed());
        m_sheets.connected = true;
        SheetWindow *sheet = m_sheets.open(0);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 3), Qt::LeftButton);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 3)->text(),
                                  QStringLiteral("12.35"), 3000);
        QTRY_COMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 6));
        typingLands(sheet, SheetWindowTesting::cell(sheet, 6), QStringLiteral("H2"));
    }

private:
    // Exactly one field is drawn as focused, it is the expected one and has the keyboard focus,
    // and keys typed on the keyboard land in it.
    void typingLands(SheetWindow *sheet, QWidget *expected, const QString &text)
    {
        // The keyboard's window: a list's popup may still hold it for a moment after it closed.
        QTRY_COMPARE(QGuiApplication::focusWindow(), sheet->windowHandle());
        QCOMPARE(drawnFocused(sheet), QList<QWidget *>{expected});
        QCOMPARE(QApplication::focusWidget(), expected);
        auto *edit = qobject_cast<QLineEdit *>(expected);
        QVERIFY(edit);
        typeKeys(text);
        QVERIFY2(edit->text().contains(text), qPrintable(edit->text()));
        QCOMPARE(drawnFocused(sheet), QList<QWidget *>{expected});
    }

    // The window manager gives the activation back to the sheet once the other window is gone.
    static void backTo(SheetWindow *sheet)
    {
        if (sheet->isActiveWindow())
            return;
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
    }

    // The shared state of a project of the catalogue opened to continue or modify; no data file,
    // so the sheet's table is filled by hand.
    static void selectStored(bool modify, int samples)
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        MLItem entry;
        entry.GongChengNo = QStringLiteral("P1");
        entry.SampleCount = QString::number(samples);
        entry.ParallelCount = u("6个土样");
        state.GongChengML = {entry};
        state.MLIndex = 0;
        state.GongChengIndex = 0;
        state.GongChengCount = 1;
        state.IsNewGongCheng = false;
        state.IsModify = modify;
        state.GongChengState = modify ? u("修改") : u("原始");
    }

    // S1..S<samples> opened to continue.
    SheetWindow *openContinued(int samples)
    {
        selectStored(false, samples);
        SheetWindow *sheet = SheetWindows::open(0, m_sheets.links());
        if (!sheet || !QTest::qWaitForWindowActive(sheet))
            qFatal("the sheet did not open");
        SheetModel &model = sheet->model();
        model.beginLoad();
        for (int g = 0; g < samples; ++g)
            model.table().at(g, 0).SampleNo = QStringLiteral("S%1").arg(g + 1);
        model.loadExisting({QStringLiteral("P1"), QStringLiteral("2024/3/5"), samples + 1, 5});
        return sheet;
    }

    // A project opened to modify, of no stored sample.
    SheetWindow *openModified()
    {
        selectStored(true, 0);
        SheetWindow *sheet = SheetWindows::open(0, m_sheets.links());
        if (!sheet || !QTest::qWaitForWindowActive(sheet))
            qFatal("the sheet did not open");
        return sheet;
    }

    WindowFixture m_fixture;
    WindowedPrompter m_boxes;
    SheetWindowTesting m_sheets;
    std::unique_ptr<BalanceSimulator> m_sim;
};

QTEST_MAIN(TestSheetFocus)
#include "tst_sheetfocus.moc"
