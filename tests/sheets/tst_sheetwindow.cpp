/*
 * Tests open real sheet windows of each kind through SheetWindowTesting on top of a WindowFixture
 * and drive them with QTest key and mouse clicks. They check layout in twips turned into pixels,
 * palettes on focus, the focus order, the model behind each window, the store and add-one actions
 * and the BigShow read-out window. Prompter answers are queued before the action that asks, and
 * the fixture's folder shows whether a store wrote its file. init gives each test a fresh
 * SheetWindowTesting, and cleanup closes every sheet before the fixture is cleaned up.
 */
#include "AddOne.h"
#include "BigShow.h"
#include "ColourContrast.h"
#include "Command.h"
#include "SheetNumberFiles.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace SheetField;

namespace {
// Literals in this file are UTF-8, so the Chinese captions must be converted before being compared
// with QString values.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Twips to pixels at fifteen to a pixel.
int px(int twips)
{
    // Adding 7 before dividing rounds to the nearest pixel: 22 twips gives 1 and 23 gives 2.
    return (twips + 7) / 15;
}

// Background colour of the active palette, which the sheet turns blue on the focused field.
QColor baseOf(const QWidget *w)
{
    return w->palette().color(QPalette::Active, QPalette::Base);
}
// Foreground colour of the active palette, white on a focused field and black otherwise.
QColor textOf(const QWidget *w)
{
    return w->palette().color(QPalette::Active, QPalette::Text);
}
} // namespace

// The sheet window of every kind: what it shows, the operator's keys, edits and focus, the
// read-out window and closing.
class TestSheetWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    // A new SheetWindowTesting each time, so counts such as closings start from zero.
    void init()
    {
        m_fixture.init();
        m_sheets = SheetWindowTesting();
    }

    void cleanup()
    {
        // Sheets are closed first, while the fixture they were opened under still stands.
        SheetWindowTesting::closeAll();
        m_fixture.cleanup();
    }

    void kindTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QStringList>("stages");
        QTest::addColumn<bool>("stageListShown");
        QTest::addColumn<bool>("scrollBar");

        // One flag per cell column 0..4, also read as headings 1..5; column 2 is hidden in every
        // kind but the combined one.
        const QList<bool> massColumns = {true, true, false, true, true};
        // Left edges in twips per column; -1 marks a hidden column and is never read, as hidden
        // cells are skipped.
        const QList<int> waterLefts = {1110, 3030, -1, 4950, 6510};
        const QStringList wetDry = {u("湿土"), u("干土")};
        // Six headings, of which only the box heading and the two mass headings differ between
        // kinds.
        auto headings = [](const char *box, const char *first, const char *second) {
            return QStringList{u("序号"),     u("土样编号"), u(box),
                               u("入土深度"), u(first),      u(second)};
        };
        QTest::newRow("water content")
                << 0 << "HanShuiLiang" << u("采集含水率试验数据") << u("含水率试验数据表")
                << headings("盒号", "盒+湿土", "盒+干土") << massColumns << waterLefts << wetDry
                << true << false;
        QTest::newRow("liquid limit")
                << 1 << "YeXian" << u("采集液限（含水率）试验数据") << u("液限试验数据表")
                << headings("盒号", "盒+湿土", "盒+干土") << massColumns << waterLefts << wetDry
                << true << true;
        QTest::newRow("plastic limit")
                << 2 << "SuXian" << u("采集塑限（含水率）试验数据") << u("塑限试验数据表")
                << headings("盒号", "盒+湿土", "盒+干土") << massColumns << waterLefts << wetDry
                << true << true;
        QTest::newRow("density") << 3 << "Midu" << u("采集密度试验数据") << u("密度试验数据表")
                                 << headings("环刀号", "环土质量", "盒+干土")
                                 << QList<bool>{true, true, false, true, false}
                                 << QList<int>{1110, 2790, -1, 4590, -1}
                                 << QStringList{u("环土质量")} << false << false;
        QTest::newRow("specific gravity")
                << 4 << "BiZhong" << u("采集比重试验数据") << u("比重试验数据表")
                << headings("比重瓶号", "干土质量", "瓶液土质量") << massColumns
                << QList<int>{1080, 2760, -1, 4680, 6480}
                << QStringList{u("干土质量"), u("瓶液质量")} << true << false;
        QTest::newRow("combined") << 5 << "YeSuLianHe" << u("采集液塑限联合测定试验数据")
                                  << u("液塑联合试验数据表")
                                  << headings("盒号", "盒+湿土", "盒+干土")
                                  << QList<bool>{true, true, true, true, true}
                                  << QList<int>{1110, 2310, 3510, 4950, 6510} << wetDry << true
                                  << false;
    }

    void kindTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QStringList, headings);
        QFETCH(QList<bool>, shown);
        QFETCH(QList<int>, lefts);
        QFETCH(QStringList, stages);
        QFETCH(bool, stageListShown);
        QFETCH(bool, scrollBar);

        SheetWindow *sheet = m_sheets.open(kind);
        QCOMPARE(sheet->objectName(), window);
        QCOMPARE(sheet->windowTitle(), caption);
        QCOMPARE(sheet->Label1()->text(), title);
        // The registry returns the window just opened for its kind.
        QCOMPARE(SheetWindows::existing(kind), sheet);

        SheetGrid *grid = sheet->grid();
        // Cell positions are laid out below the menu bar, so its height is taken off the mapped
        // points.
        const int menuHeight = sheet->numberFiles()->menuBar()->height();
        QVERIFY(menuHeight > 0);
        for (int h = 0; h < 6; ++h) {
            QCOMPARE(grid->Label2(h)->text(), headings.at(h));
            // Heading 0 is always shown; heading h follows cell column h-1.
            QCOMPARE(grid->Label2(h)->isHidden(), h > 0 && !shown.at(h - 1));
        }
        for (int v = 0; v < 3; ++v) {
            // The three visible groups are labelled with five-digit numbers 00001 to 00003 on
            // opening.
            QCOMPARE(grid->Label3(v)->text(), QStringLiteral("0000%1").arg(v + 1));
            for (int row = 0; row < 6; ++row) {
                for (int column = 0; column < 5; ++column) {
                    // Thirty cells per group and five per row: group 1, row 0, column 3 gives 33.
                    const int i = v * 30 + row * 5 + column;
                    QLineEdit *edit = grid->Text1(i);
                    QCOMPARE(edit->objectName(), QStringLiteral("Text1_%1").arg(i));
                    // Column 0 is shown only in the first row of each group.
                    const bool expected = shown.at(column) && (column != 0 || row == 0);
                    QVERIFY2(edit->isHidden() == !expected, qPrintable(edit->objectName()));
                    if (!expected)
                        continue;
                    // Left edge of the column in the window below its menu bar, rows 360 twips
                    // apart from 1320.
                    const QPoint at = edit->mapTo(sheet, QPoint(0, 0)) - QPoint(0, menuHeight);
                    QCOMPARE(at.x(), px(lefts.at(column)));
                    // Rows lie 360 twips apart from 1320; group 1, row 0 is row 6, so 1320 + 2160
                    // = 3480 twips, which is 232 pixels.
                    QCOMPARE(at.y(), px(1320 + 360 * (v * 6 + row)));
                    QCOMPARE(edit->alignment(), Qt::AlignCenter);
                }
            }
        }
        // The first stage enables column 3; column 4 waits for the second.
        QVERIFY(grid->Text1(3)->isEnabled());
        QVERIFY(!grid->Text1(4)->isEnabled());

        QStringList entries;
        for (int e = 0; e < sheet->Combo1()->count(); ++e)
            entries << sheet->Combo1()->itemText(e);
        QCOMPARE(entries, stages);
        QCOMPARE(sheet->Combo1()->currentIndex(), 0);
        QCOMPARE(sheet->Combo1()->isHidden(), !stageListShown);
        // Six parallel-count entries, with the last chosen by default.
        QCOMPARE(sheet->Combo2()->count(), 6);
        QCOMPARE(sheet->Combo2()->itemText(0), u("1个土样"));
        QCOMPARE(sheet->Combo2()->currentText(), u("6个土样"));
        QCOMPARE(sheet->VScroll1()->isHidden(), !scrollBar);
    }

    void newProjectOpens()
    {
        SheetWindow *sheet = m_sheets.open(0);
        QCOMPARE(sheet->GCBHText()->text(), QString());
        QCOMPARE(sheet->DateText()->text(), QStringLiteral("2024/3/5"));
        QCOMPARE(sheet->Combo2()->toolTip(), u("平行试验土样个数"));
        QCOMPARE(sheet->storeButton()->caption(), u("存入数据库"));
        QCOMPARE(sheet->addOneButton()->caption(), u("编号自加一"));
        QCOMPARE(sheet->deleteButton()->caption(), u("删除"));
        // The store button is drawn with the window look.
        QCOMPARE(sheet->storeButton()->buttonLook(), int(Command::WindowLook));
        QVERIFY(sheet->deleteButton()->isHidden());
        QVERIFY(!sheet->storeButton()->isHidden());
        QCOMPARE(sheet->findChild<QLabel *>("Label4_0")->text(), u("工程编号："));
        QCOMPARE(sheet->findChild<QLabel *>("Label4_1")->text(), u("试验日期："));

        // The project number box has the focus, in blue.
        QCOMPARE(sheet->focusWidget(), sheet->GCBHText());
        // The project number box starts with the focus and shows it in blue with white text.
        QCOMPARE(baseOf(sheet->GCBHText()), QColor(0, 0, 255));
        QCOMPARE(textOf(sheet->GCBHText()), QColor(Qt::white));
        QCOMPARE(baseOf(sheet->DateText()), QColor(Qt::white));
        QVERIFY(!sheet->model().IsDirty());
        // A new sheet opens with three groups, all visible, so no scrolling is needed.
        QCOMPARE(sheet->model().LineCount, 3);

        // The read-out window stands beside the sheet, empty: level with its top, whole on the
        // screen, and right of the sheet where the screen has room for it there.
        BigShow *readOut = BigShow::existing();
        QVERIFY(readOut && readOut->isVisible());
        QCOMPARE(readOut->caption(), QString());
        const QRect sheetFrame = sheet->frameGeometry();
        const QRect readOutFrame = readOut->frameGeometry();
        const QRect screen = sheet->screen()->availableGeometry();
        QCOMPARE(readOutFrame.top(), sheetFrame.top());
        QVERIFY(screen.contains(readOutFrame));
        // The read-out goes just right of the sheet when the screen has room; otherwise it must
        // either start left of the sheet or be pushed flush against the screen's right edge.
        if (sheetFrame.right() + readOutFrame.width() <= screen.right())
            QCOMPARE(readOutFrame.left(), sheetFrame.right() + 1);
        else
            QVERIFY(readOutFrame.left() < sheetFrame.left() ||
                    readOutFrame.right() == screen.right());
        QVERIFY(sheet->isActiveWindow());
    }

    void focusColours()
    {
        SheetWindow *sheet = m_sheets.open(0);
        // Focusing a cell colours it and takes the colour off the field that had it.
        SheetWindowTesting::focusCell(sheet, 3);
        QLineEdit *c3 = SheetWindowTesting::cell(sheet, 3);
        QCOMPARE(baseOf(c3), QColor(0, 0, 255));
        QCOMPARE(textOf(c3), QColor(Qt::white));
        QCOMPARE(baseOf(sheet->GCBHText()), QColor(Qt::white));
        QCOMPARE(textOf(sheet->GCBHText()), QColor(Qt::black));
        QCOMPARE(sheet->model().FocusIndex(), 3);

        SheetWindowTesting::focusCell(sheet, 36);
        QCOMPARE(baseOf(c3), QColor(Qt::white));
        QCOMPARE(textOf(c3), QColor(Qt::black));
        QCOMPARE(baseOf(SheetWindowTesting::cell(sheet, 36)), QColor(0, 0, 255));
        // Cell 36 lies in group 1 (36 / 30), and the shared TuIndex follows the focused group.
        QCOMPARE(TongYongBianLiang::instance().TuIndex, 1);

        sheet->DateText()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(baseOf(sheet->DateText()), QColor(0, 0, 255));
        QCOMPARE(baseOf(SheetWindowTesting::cell(sheet, 36)), QColor(Qt::white));
        // The lists leave the colours as they are.
        sheet->Combo2()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(baseOf(sheet->DateText()), QColor(0, 0, 255));
    }

    // A mass of the other stage stays readable in its locked cell, and looks locked: grey, not
    // the black of a cell the operator may type into.
    void lockedCellsStayReadable()
    {
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 3);
        SheetWindowTesting::type(sheet, "45.23");
        sheet->Combo1()->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user
        // choice would send it.
        Q_EMIT sheet->Combo1()->activated(1);
        SheetWindowTesting::focusCell(sheet, 9);
        SheetWindowTesting::type(sheet, "38.61");
        sheet->DateText()->setFocus(Qt::MouseFocusReason);
        QLineEdit *locked = SheetWindowTesting::cell(sheet, 3);
        QLineEdit *open = SheetWindowTesting::cell(sheet, 9);
        QVERIFY(!locked->isEnabled());
        QVERIFY(open->isEnabled());
        QCOMPARE(locked->text(), QStringLiteral("45.23"));

        // Three pixels are cropped from each edge so the frame does not count as ground or ink.
        const QImage lockedFace =
                locked->grab().toImage().copy(3, 3, locked->width() - 6, locked->height() - 6);
        const QImage openFace =
                open->grab().toImage().copy(3, 3, open->width() - 6, open->height() - 6);
        const QColor ground = groundOf(lockedFace);
        const QColor ink = inkOf(lockedFace, ground);
        QCOMPARE(ground, QColor(Qt::white));
        // The locked text must still reach a contrast of at least 4.5 against white.
        QVERIFY2(contrastRatio(ink, ground) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2").arg(ink.name(), ground.name())));
        const QColor openInk = inkOf(openFace, groundOf(openFace));
        // The open cell's ink must beat the locked cell's contrast by more than 3, so locked cells
        // read as grey next to black.
        QVERIFY2(contrastRatio(openInk, ground) > contrastRatio(ink, ground) + 3,
                 qPrintable(QStringLiteral("%1 beside %2").arg(ink.name(), openInk.name())));
    }

    void enterMovesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("project number") << 0 << int(GCBHText) << int(DateText);
        QTest::newRow("date") << 0 << int(DateText) << int(Combo1);
        QTest::newRow("stage list") << 0 << int(Combo1) << int(Combo2);
        QTest::newRow("parallel count") << 0 << int(Combo2) << cellField(0);
        QTest::newRow("sample number") << 0 << cellField(0) << cellField(1);
        // Depth (column 2) is hidden in this kind, so Enter skips from the box number to the wet
        // mass.
        QTest::newRow("box number, depth hidden") << 0 << cellField(1) << cellField(3);
        QTest::newRow("box number, depth shown") << 5 << cellField(1) << cellField(2);
        QTest::newRow("depth") << 5 << cellField(2) << cellField(3);
        // The density sheet hides the stage list, so Enter goes from the date straight to the
        // parallel count.
        QTest::newRow("date, density") << 3 << int(DateText) << int(Combo2);
        // Cell 31 is the ring number of group 1, row 0; the hidden column 2 is skipped to reach
        // cell 33.
        QTest::newRow("ring number") << 3 << cellField(31) << cellField(33);
        // No balance connected: a mass cell only moves on, to the next row in use.
        QTest::newRow("wet mass without a balance") << 0 << cellField(3) << cellField(6);
        // Cell 28 is column 3 of the last row of group 0; Enter goes on to cell 30, the first cell
        // of group 1.
        QTest::newRow("last row of a group") << 0 << cellField(28) << cellField(30);
    }

    void enterMovesOn()
    {
        QFETCH(int, kind);
        QFETCH(int, from);
        QFETCH(int, to);
        SheetWindow *sheet = m_sheets.open(kind);
        QWidget *start = sheet->fieldWidget(from);
        start->setFocus(Qt::MouseFocusReason);
        // The cell text is taken beforehand to show that Enter changed nothing in it.
        const QString before =
                isCell(from) ? SheetWindowTesting::cell(sheet, cellOf(from))->text() : QString();
        QTest::keyClick(start, Qt::Key_Return);
        // QTRY_COMPARE waits, in case the focus moves through queued events after the key press.
        QTRY_COMPARE(sheet->focusWidget(), sheet->fieldWidget(to));
        QCOMPARE(sheet->model().focusField(), to);
        if (isCell(from))
            QCOMPARE(SheetWindowTesting::cell(sheet, cellOf(from))->text(), before);
        QVERIFY(!sheet->model().pendingWeighing());
    }

    // '+' acts as a move to the next field in cells and in the project number box, keypad plus
    // included, and is never put into the text.
    void plusMovesOnAndIsNeverTyped()
    {
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 1);
        QLineEdit *box = SheetWindowTesting::cell(sheet, 1);
        QTest::keyClicks(box, "H1");
        QTest::keyClick(box, '+');
        QCOMPARE(box->text(), QStringLiteral("H1"));
        QTRY_COMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 3));
        QTest::keyClick(sheet->GCBHText(), Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(sheet->GCBHText()->text(), QString());
        // The text typed before '+' still reached the model.
        QCOMPARE(sheet->model().table().at(0, 0).BoxNo, QStringLiteral("H1"));
    }

    void tabFollowsTheModel()
    {
        SheetWindow *sheet = m_sheets.open(0);
        // Index 1 selects two parallel samples, which hides rows 2-5 of each group.
        sheet->Combo2()->setCurrentIndex(1);
        Q_EMIT sheet->Combo2()->activated(1);
        SheetWindowTesting::focusCell(sheet, 8);
        // Rows 2-5 are hidden now: Tab goes on to the next group.
        QTest::keyClick(SheetWindowTesting::cell(sheet, 8), Qt::Key_Tab);
        QCOMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 30));
        // Shift+Tab walks the same model order backwards.
        QTest::keyClick(SheetWindowTesting::cell(sheet, 30), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 8));
    }

    void ctrlSStores()
    {
        SheetWindow *sheet = m_sheets.open(0);
        ScriptedPrompter &prompter = m_fixture.prompter;
        const QStringList storeBoxes = {u("入库可能需要较长时间，请耐心等待。"), u("已入库")};
        SheetWindowTesting::focusCell(sheet, 0);
        // Two answers are queued first, one for each prompt the store shows.
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 0), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompter.asked().size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(prompter.asked().at(i).text, storeBoxes.at(i));
        QVERIFY(m_fixture.folder().exists(QStringLiteral("WHSSJ.KU")));
        // After a store the sample number cell is empty again.
        QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QString());

        // The store button runs the same path again and asks the same two prompts.
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(sheet->storeButton(), Qt::LeftButton);
        QCOMPARE(prompter.asked().size(), 4);
        for (int i = 2; i < 4; ++i)
            QCOMPARE(prompter.asked().at(i).text, storeBoxes.at(i - 2));
    }

    // The add-one dialog must see the model already holding what was just typed in cell 31.
    void addOneReloadsFirst()
    {
        SheetWindow *sheet = m_sheets.open(0);
        int dialogs = 0;
        QString boxAtOpen;
        SheetWindowTesting::focusCell(sheet, 31);
        QTest::keyClicks(SheetWindowTesting::cell(sheet, 31), "H7");
        // The water-content sheet's dialog is modal: the click returns once it has closed.
        QTimer::singleShot(0, this, [&] {
            if (auto *dialog = qobject_cast<AddOne *>(QApplication::activeModalWidget())) {
                ++dialogs;
                boxAtOpen = sheet->model().table().at(1, 0).BoxNo;
                dialog->close();
            }
        });
        QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
        QCOMPARE(dialogs, 1);
        QCOMPARE(boxAtOpen, QStringLiteral("H7"));
    }

    void ctrlEnterTogglesTheReadOutWindow()
    {
        SheetWindow *sheet = m_sheets.open(0);
        BigShow *readOut = BigShow::existing();
        SheetWindowTesting::focusCell(sheet, 1);
        QLineEdit *box = SheetWindowTesting::cell(sheet, 1);
        QTest::keyClicks(box, "A");
        // The read-out mirrors the focused field's text as it is typed.
        QCOMPARE(readOut->caption(), QStringLiteral("A"));

        // Ctrl+Enter hides the read-out without moving the focus; while hidden it stops following
        // edits and focus changes.
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(readOut->isHidden());
        QCOMPARE(sheet->focusWidget(), box);
        QTest::keyClicks(box, "B");
        QCOMPARE(box->text(), QStringLiteral("AB"));
        QCOMPARE(readOut->caption(), QStringLiteral("A"));
        SheetWindowTesting::focusCell(sheet, 0);
        QCOMPARE(readOut->caption(), QStringLiteral("A"));

        QTest::keyClick(SheetWindowTesting::cell(sheet, 0), Qt::Key_Return, Qt::ControlModifier);
        // Shown again, the read-out keeps its old text until the focus moves and the new field's
        // text is shown.
        QVERIFY(readOut->isVisible());
        QCOMPARE(readOut->caption(), QStringLiteral("A"));
        QVERIFY(sheet->isActiveWindow());
        SheetWindowTesting::focusCell(sheet, 1);
        QCOMPARE(readOut->caption(), QStringLiteral("AB"));
        sheet->DateText()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(readOut->caption(), QStringLiteral("2024/3/5"));
        sheet->Combo1()->setCurrentIndex(1);
        Q_EMIT sheet->Combo1()->activated(1);
        // After a stage change the read-out shows the chosen stage's name.
        QCOMPARE(readOut->caption(), u("干土"));

        // Closed by its close box, it comes back empty at the next Ctrl+Enter.
        readOut->close();
        // close() only schedules deletion; posting the deferred deletes destroys the window so
        // existing() returns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!BigShow::existing());
        QTest::keyClick(SheetWindowTesting::cell(sheet, 1), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(BigShow::existing() && BigShow::existing()->isVisible());
        QCOMPARE(BigShow::existing()->caption(), QString());
    }

    void caretStaysWhileTheViewReloads()
    {
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 31);
        QLineEdit *box = SheetWindowTesting::cell(sheet, 31);
        QTest::keyClicks(box, "abc");
        // The one-character selection is replaced by the typed text, and the caret must stay right
        // after what was typed even though the view reloads from the model.
        box->setCursorPosition(1);
        box->setSelection(1, 1);
        QTest::keyClicks(box, "XY");
        QCOMPARE(box->text(), QStringLiteral("aXYc"));
        QCOMPARE(box->cursorPosition(), 3);
        QCOMPARE(sheet->model().table().at(1, 0).BoxNo, QStringLiteral("aXYc"));
        QVERIFY(sheet->model().IsDirty());

        // A comma becomes "，" where it was typed; the caret stays behind it.
        box->setCursorPosition(1);
        QTest::keyClicks(box, ",");
        QCOMPARE(box->text(), u("a，XYc"));
        QCOMPARE(box->cursorPosition(), 2);
        QCOMPARE(sheet->model().table().at(1, 0).BoxNo, u("a，XYc"));
    }

    // Typing in cell 61, the box number of the third group, opens a fourth group and scrolls by
    // one (range 0..1).
    void typingInTheThirdGroupOpensAFourth()
    {
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 61);
        SheetWindowTesting::type(sheet, "H3");
        QCOMPARE(sheet->model().LineCount, 4);
        QVERIFY(sheet->VScroll1()->isVisible());
        QCOMPARE(sheet->VScroll1()->maximum(), 1);
        QCOMPARE(sheet->VScroll1()->value(), 1);
        QCOMPARE(sheet->grid()->Label3(0)->text(), QStringLiteral("00002"));
        QCOMPARE(sheet->grid()->Label3(2)->text(), QStringLiteral("00004"));
        // The group just edited stands in the middle, with the focus and the caret at its end.
        QLineEdit *moved = SheetWindowTesting::cell(sheet, 31);
        QCOMPARE(sheet->focusWidget(), moved);
        QCOMPARE(moved->text(), QStringLiteral("H3"));
        QCOMPARE(moved->cursorPosition(), 2);
        QCOMPARE(SheetWindowTesting::cell(sheet, 61)->text(), QString());
        QCOMPARE(sheet->model().table().at(2, 0).BoxNo, QStringLiteral("H3"));

        // The operator's scroll goes to the model, which keeps the bar within its range.
        sheet->VScroll1()->setValue(0);
        QCOMPARE(sheet->model().scrollValue(), 0);
        QCOMPARE(sheet->grid()->Label3(0)->text(), QStringLiteral("00001"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 61)->text(), QStringLiteral("H3"));
    }

    void parallelCountAndStageLists()
    {
        // With two samples, only rows 0 and 1 are shown, column 2 stays hidden and column 0 only
        // in row 0.
        SheetWindow *sheet = m_sheets.open(0);
        sheet->Combo2()->setCurrentIndex(1);
        Q_EMIT sheet->Combo2()->activated(1);
        for (int i = 0; i < 30; ++i) {
            const int row = i / 5;
            const int column = i % 5;
            const bool shown = row < 2 && column != 2 && (column != 0 || row == 0);
            QCOMPARE(SheetWindowTesting::cell(sheet, i)->isHidden(), !shown);
        }
        // Cell 38 is the wet mass of group 1, row 1, enabled in the first stage.
        QVERIFY(SheetWindowTesting::cell(sheet, 38)->isEnabled());
        sheet->Combo1()->setCurrentIndex(1);
        Q_EMIT sheet->Combo1()->activated(1);
        // In the second stage the wet mass locks and the dry mass (cell 39) opens; cell 44, in a
        // hidden row, stays disabled.
        QVERIFY(!SheetWindowTesting::cell(sheet, 38)->isEnabled());
        QVERIFY(SheetWindowTesting::cell(sheet, 39)->isEnabled());
        QVERIFY(!SheetWindowTesting::cell(sheet, 44)->isEnabled());
        QVERIFY(sheet->model().IsDirty());
    }

    // Closing an edited sheet asks whether to save; answering No writes no file, resets the
    // countdown, hides and empties the read-out and empties the model.
    void closingRestoresTheMainWindow()
    {
        SheetWindow *sheet = m_sheets.open(2);
        QPointer<SheetWindow> watched(sheet);
        SheetWindowTesting::focusCell(sheet, 1);
        QTest::keyClicks(SheetWindowTesting::cell(sheet, 1), "H1");
        // Set to 7 so the reset to 20 on closing can be seen.
        TongYongBianLiang::instance().ReadTimeoutTicks = 7;
        QVERIFY(BigShow::existing()->isVisible());
        m_fixture.prompter.answer(Prompter::Answer::No);
        QVERIFY(sheet->close());
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QCOMPARE(m_fixture.prompter.asked().first().text, u("数据已修改,是否保存？"));
        QVERIFY(!m_fixture.folder().exists(QStringLiteral("WSXSJ.KU")));
        QCOMPARE(m_sheets.closings, 1);
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QVERIFY(BigShow::existing()->isHidden());
        QCOMPARE(BigShow::existing()->caption(), QString());
        QCOMPARE(sheet->model().LineCount, 0);
        // The window is deleted later; after the deferred deletes run, the pointer is null and the
        // registry has no sheet of this kind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watched);
        QVERIFY(!SheetWindows::existing(2));
    }

private:
    // Holds the prompter and folder the sheets are tested against; set up in init and cleaned up
    // in cleanup.
    WindowFixture m_fixture;
    // Opens sheets and counts their closings; replaced with a fresh one in each init.
    SheetWindowTesting m_sheets;
};

// QTEST_MAIN creates a full QApplication, as these tests need real widgets.
QTEST_MAIN(TestSheetWindow)
#include "tst_sheetwindow.moc"
