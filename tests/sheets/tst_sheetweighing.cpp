/*
 * Tests drive a SheetModel with no window through SheetFixture, calling gotFocus, enterPressed and
 * then acceptReading, readingTimedOut, readingFailed, editCell or unload in the order a weighing
 * runs. They then check the cell text, the table row behind it, the tabs and focus moves the model
 * asked for, and the fixture's list of requests. Each test builds its own fixture, and setting
 * f.connected before the sheet opens decides whether Enter in a mass cell starts a request.
 * f.state holds the ReadTimeoutTicks countdown, which tests set to odd values beforehand so that
 * the reset to 20 shows.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace SheetField;

// The sheet model's side of a weighing: Enter in a mass cell, the request bound to its place in
// the table, the accepted value, the time-out and a port that cannot be opened.
class TestSheetWeighing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all test functions, so every row below sees the same setting from
    // pinCLocale.
    void initTestCase() { pinCLocale(); }

    // The open mode is stored as an int because the data column is declared int, and it is cast
    // back in the test.
    void enterWithoutABalanceMakesNoValueUp_data()
    {
        QTest::addColumn<int>("open");
        QTest::newRow("new") << int(SheetFixture::Open::New);
        QTest::newRow("continue") << int(SheetFixture::Open::Continue);
        QTest::newRow("modify") << int(SheetFixture::Open::Modify);
    }
    // For each open mode and with no balance connected, Enter in a mass cell must only move on: no
    // request, no wait text and no value written.
    void enterWithoutABalanceMakesNoValueUp()
    {
        QFETCH(int, open);
        SheetFixture f;
        if (open == int(SheetFixture::Open::New))
            f.openNew();
        else
            f.openStored(1, SheetFixture::Open(open));
        // Cells 3 and 4 are the wet and dry mass of row 0 in group 0; cell 33 is the wet mass of
        // row 0 in group 1 (index = group*30 + row*5 + column).
        for (const int cell : {3, 4, 33}) {
            f.model->gotFocus(cellField(cell));
            const QString before = f.cellText(cell);
            QCOMPARE(f.model->enterPressed(cellField(cell)), SheetModel::EnterResult::MoveOn);
            QCOMPARE(f.cellText(cell), before);
        }
        // One tab for each of the three Enters, as each returned MoveOn.
        QCOMPARE(f.tabs, 3);
        QVERIFY(f.requests.isEmpty());
        QVERIFY(!f.model->pendingWeighing());
        // at(group, row): cell 33 maps to group 1, row 0, which must still be empty.
        QCOMPARE(f.model->table().at(1, 0).WetMass, QString());
    }

    // With a balance connected, a sheet opened for Modify ignores Enter in a mass cell entirely:
    // the stored "1.00" stays, nothing moves and nothing is requested.
    void enterInModifyModeWithABalanceDoesNothing()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(1, SheetFixture::Open::Modify);
        f.model->gotFocus(cellField(3));
        QCOMPARE(f.model->enterPressed(cellField(3)), SheetModel::EnterResult::Nothing);
        QCOMPARE(f.cellText(3), QStringLiteral("1.00"));
        QCOMPARE(f.tabs, 0);
        QVERIFY(f.requests.isEmpty());
        f.model->CY(3);
        QVERIFY(!f.model->pendingWeighing());
    }

    // Stage 0 weighs the wet mass (column 3) and stage 1 the dry mass (column 4); cell 9 is row 1,
    // column 4 of group 0.
    void acceptedValueLandsAndMovesOn_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("cell");
        QTest::newRow("wet mass") << 0 << 3;
        QTest::newRow("dry mass, second row") << 1 << 9;
    }
    void acceptedValueLandsAndMovesOn()
    {
        QFETCH(int, stage);
        QFETCH(int, cell);
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.model->selectStage(stage);
        // Clearing the dirty flag here lets the check at the wait-text step show that putting up
        // the wait text does not dirty the sheet.
        f.model->markUnchanged();
        // A countdown of 7 must become 20 once the request starts, since no other request is
        // pending.
        f.state.ReadTimeoutTicks = 7;
        f.model->gotFocus(cellField(cell));
        QCOMPARE(f.model->enterPressed(cellField(cell)), SheetModel::EnterResult::StartRequest);
        QCOMPARE(f.requests, QList<int>{cell});
        QCOMPARE(f.cellText(cell), SheetModel::waitText());
        QCOMPARE(f.mirrors.last(), SheetModel::waitText());
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(f.tabs, 0);
        QVERIFY(!f.model->IsDirty());
        // The wait text is shown in the cell and mirrored, but never copied into the table.
        QVERIFY(!f.tableHolds(SheetModel::waitText()));
        // The accepted value lands in both view and table, counts one tab and dirties the sheet;
        // the countdown stays at 20.
        f.model->acceptReading("12.35");
        QCOMPARE(f.cellText(cell), QStringLiteral("12.35"));
        QCOMPARE(f.tableText(0, cell), QStringLiteral("12.35"));
        QCOMPARE(f.tabs, 1);
        QVERIFY(f.model->IsDirty());
        QVERIFY(!f.model->pendingWeighing());
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
        // A value after the request has ended changes nothing.
        f.model->acceptReading("99.99");
        QCOMPARE(f.cellText(cell), QStringLiteral("12.35"));
        QCOMPARE(f.tabs, 1);
    }

    // Cell 63 is the wet mass of row 0 in group 2, the input group of a new sheet with three
    // groups.
    void acceptInTheInputGroupOpensTheNext()
    {
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.model->gotFocus(cellField(63));
        f.model->enterPressed(cellField(63));
        f.model->acceptReading("1.50");
        // Filling the input group opens a fourth group, and the view scrolls by one so the filled
        // group moves from the bottom slot to the middle slot (cell 33).
        QCOMPARE(f.model->LineCount, 4);
        QCOMPARE(f.model->scrollValue(), 1);
        QCOMPARE(f.cellText(33), QStringLiteral("1.50"));
        QCOMPARE(f.model->table().at(2, 0).WetMass, QStringLiteral("1.50"));
        // The focus followed its group up, then moves on from there.
        QCOMPARE(f.focusMoves, QList<int>{cellField(33)});
        QCOMPARE(f.model->focusField(), cellField(33));
        QCOMPARE(f.tabs, 1);
    }

    // openStored(5) gives six groups with three shown, so the scroll value runs 0..3; Enter in
    // cell 63 at scroll 0 binds the request to group index 2.
    void acceptAfterScrollingAwayLandsInTheRightGroup()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(5); // LineCount 6, Max 3
        f.model->gotFocus(cellField(63));
        f.model->enterPressed(cellField(63)); // group 3
        f.model->gotFocus(VScroll1);
        f.model->setScrollValue(3); // groups 4..6
        // At scroll 3, slot 2 shows group index 5, which is empty: the wait text follows the
        // group, not the slot.
        QCOMPARE(f.cellText(63), QString());
        f.model->setScrollValue(1); // groups 2..4: the waiting place shows in the middle
        QCOMPARE(f.cellText(33), SheetModel::waitText());
        f.model->setScrollValue(3);
        // Scrolling does not leak the wait text into the table either.
        QVERIFY(!f.tableHolds(SheetModel::waitText()));
        // The reading goes to group index 2, not to the group now shown at cell 63, and with the
        // focus on the scroll bar no tab or focus move follows.
        f.model->acceptReading("7.25");
        QCOMPARE(f.model->table().at(2, 0).WetMass, QStringLiteral("7.25"));
        QCOMPARE(f.model->table().at(5, 0).WetMass, QString());
        QCOMPARE(f.cellText(63), QString());
        QCOMPARE(f.tabs, 0);
        QVERIFY(f.focusMoves.isEmpty());
        QVERIFY(f.model->IsDirty());
        // Back at scroll 0, group index 2 is in slot 2 again and shows the accepted value.
        f.model->setScrollValue(0);
        QCOMPARE(f.cellText(63), QStringLiteral("7.25"));
    }

    // The request is made from cell 33 (group 1), then the operator types in cell 1, the box
    // number of group 0, while waiting.
    void acceptWhileTheFocusIsElsewhereInTheView()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(5);
        f.model->gotFocus(cellField(33));
        f.model->enterPressed(cellField(33));
        f.type(1, "x"); // the operator goes on in the group above
        QCOMPARE(f.cellText(33), SheetModel::waitText());
        f.model->acceptReading("2.00");
        QCOMPARE(f.cellText(33), QStringLiteral("2.00"));
        QCOMPARE(f.model->table().at(1, 0).WetMass, QStringLiteral("2.00"));
        // The stored box number "B1" got the typed "x", and the reading in group 1 did not disturb
        // that edit or the focus on cell 1.
        QCOMPARE(f.model->table().at(0, 0).BoxNo, QStringLiteral("B1x"));
        QCOMPARE(f.model->focusField(), cellField(1));
        QVERIFY(f.focusMoves.isEmpty());
        QCOMPARE(f.tabs, 0);
    }

    // openStored(3) gives four groups with scroll range 0..1; at scroll 1, cell 63 shows group
    // index 3, the input group.
    void acceptIntoTheHiddenInputGroupOpensTheNext()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(3); // LineCount 4, Max 1: the input group is group 4
        f.model->setScrollValue(1);
        f.model->gotFocus(cellField(63));
        f.model->enterPressed(cellField(63));
        f.model->gotFocus(VScroll1);
        f.model->setScrollValue(0);
        // The reading lands in group index 3 while it is scrolled out of view, still opens a fifth
        // group (scroll max 2), and leaves the scroll value and focus alone.
        f.model->acceptReading("3.10");
        QCOMPARE(f.model->table().at(3, 0).WetMass, QStringLiteral("3.10"));
        QCOMPARE(f.model->LineCount, 5);
        QCOMPARE(f.model->scrollMax(), 2);
        QCOMPARE(f.model->scrollValue(), 0);
        QVERIFY(f.focusMoves.isEmpty());
        // At scroll 2, group 3 sits in the middle slot and the new empty input group in the bottom
        // slot.
        f.model->setScrollValue(2);
        QCOMPARE(f.cellText(33), QStringLiteral("3.10"));
        QCOMPARE(f.cellText(63), QString());
    }

    // A second request from another cell ends the first: the first cell gets its typed text back
    // and only the second shows the wait text.
    void aSecondEnterGivesTheFirstCellBack()
    {
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.type(3, "10.00");
        f.model->enterPressed(cellField(3));
        // Setting 12 here shows that starting a request while one is pending keeps the running
        // countdown instead of resetting it to 20.
        f.state.ReadTimeoutTicks = 12;
        f.model->gotFocus(cellField(8));
        QCOMPARE(f.model->enterPressed(cellField(8)), SheetModel::EnterResult::StartRequest);
        QCOMPARE(f.cellText(3), QStringLiteral("10.00"));
        QCOMPARE(f.cellText(8), SheetModel::waitText());
        // The countdown goes on from where it stands.
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(12));
        QCOMPARE(f.requests, (QList<int>{3, 8}));
        // The pending weighing records row 1, the row of cell 8.
        QCOMPARE(f.model->pendingWeighing()->row, 1);
        // Enter again in the waiting cell asks again and keeps it waiting.
        f.model->enterPressed(cellField(8));
        QCOMPARE(f.requests, (QList<int>{3, 8, 8}));
        QCOMPARE(f.cellText(8), SheetModel::waitText());
        f.model->acceptReading("4.40");
        QCOMPARE(f.model->table().at(0, 0).WetMass, QStringLiteral("10.00"));
        // The reading goes only to group 0, row 1 (cell 8); row 0 keeps its typed "10.00".
        QCOMPARE(f.model->table().at(0, 1).WetMass, QStringLiteral("4.40"));
    }

    // openStored(4) gives a stored wet mass of "1.00" in cell 3, which the request covers with the
    // wait text.
    void theWaitTextNeverReachesTheTable()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(4);
        f.model->gotFocus(cellField(3));
        f.model->enterPressed(cellField(3));
        // Typing elsewhere in the same group copies the group into the table.
        f.type(1, "b");
        // Copying the group on an edit takes the stored value, not the wait text on the screen.
        QCOMPARE(f.model->table().at(0, 0).WetMass, QStringLiteral("1.00"));
        // Scrolling away and back rebuilds the view, and the wait text comes back from the pending
        // request.
        f.model->setScrollValue(1);
        f.model->setScrollValue(0);
        QCOMPARE(f.cellText(3), SheetModel::waitText());
        QVERIFY(!f.tableHolds(SheetModel::waitText()));
        // A failed read restores the value the cell held before Enter.
        f.model->readingFailed();
        QCOMPARE(f.cellText(3), QStringLiteral("1.00"));
        QVERIFY(!f.tableHolds(SheetModel::waitText()));
    }

    // Whether or not the focus stays in the requesting cell, the time-out must clear that same
    // place.
    void timeOutEmptiesTheRequestingPlace_data()
    {
        QTest::addColumn<bool>("stayed");
        QTest::newRow("focus stayed in the cell") << true;
        QTest::newRow("focus went to another group") << false;
    }
    void timeOutEmptiesTheRequestingPlace()
    {
        QFETCH(bool, stayed);
        SheetFixture f;
        f.connected = true;
        f.openStored(4);
        f.model->gotFocus(cellField(33));
        f.model->enterPressed(cellField(33));
        if (!stayed)
            f.model->gotFocus(cellField(1));
        // A countdown that ran out (-1) must be set back to 20 by the time-out.
        f.state.ReadTimeoutTicks = -1;
        f.model->readingTimedOut();
        // A time-out empties both the cell and the table value, dirties the sheet and counts no
        // tab.
        QCOMPARE(f.cellText(33), QString());
        QCOMPARE(f.model->table().at(1, 0).WetMass, QString());
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(f.tabs, 0);
        QVERIFY(!f.model->pendingWeighing());
        QVERIFY(f.model->IsDirty());
    }

    // A port that cannot be opened gives the cell back its previous value without dirtying the
    // sheet and without the time-out's emptying.
    void aFailedPortGivesTheCellBack()
    {
        SheetFixture f;
        f.connected = true;
        f.openStored(2);
        f.model->gotFocus(cellField(3));
        f.model->enterPressed(cellField(3));
        // Cleared after Enter so the not-dirty check below is about readingFailed alone.
        f.model->markUnchanged();
        f.state.ReadTimeoutTicks = 5;
        f.model->readingFailed();
        QCOMPARE(f.cellText(3), QStringLiteral("1.00"));
        QCOMPARE(f.model->table().at(0, 0).WetMass, QStringLiteral("1.00"));
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
        QVERIFY(!f.model->pendingWeighing());
        QVERIFY(!f.model->IsDirty());
        // With the request ended, a late reading is dropped.
        f.model->acceptReading("8.00");
        QCOMPARE(f.cellText(3), QStringLiteral("1.00"));
    }

    // Typing into the waiting cell cancels the request with one weighingCancelled signal and keeps
    // what was typed.
    void typingOverTheWaitingCellEndsTheRequest()
    {
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.model->gotFocus(cellField(3));
        f.model->enterPressed(cellField(3));
        QSignalSpy cancelled(f.model.get(), &SheetModel::weighingCancelled);
        f.model->editCell(3, "5");
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(f.cellText(3), QStringLiteral("5"));
        QCOMPARE(f.model->table().at(0, 0).WetMass, QStringLiteral("5"));
        // A reading arriving after the cancel is dropped, so the typed "5" stays.
        f.model->acceptReading("6.00");
        QCOMPARE(f.cellText(3), QStringLiteral("5"));
    }

    // unload cancels a pending request with one signal, empties the sheet and resets the countdown
    // to 20.
    void closingSetsTheCountdownBack()
    {
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.model->gotFocus(cellField(3));
        f.model->enterPressed(cellField(3));
        f.state.ReadTimeoutTicks = 9;
        QSignalSpy cancelled(f.model.get(), &SheetModel::weighingCancelled);
        f.model->unload();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(f.model->LineCount, 0);
        QVERIFY(!f.model->IsDirty());
        QVERIFY(!f.model->pendingWeighing());
        // A second unload with nothing pending still resets the countdown.
        f.state.ReadTimeoutTicks = 4;
        f.model->unload();
        QCOMPARE(f.state.ReadTimeoutTicks, qint16(20));
    }

    // SetComm before openNew fixes the balance and port settings the sheet uses; later changes to
    // the shared state must not reach it.
    void theSheetKeepsTheBalanceItLoadedWith()
    {
        SheetFixture f;
        BalanceSettings balance;
        balance.ComPort = "2.5";
        balance.RequestCommand = "\x1bp";
        balance.PrecisionIndex = 1;
        f.state.CurrentBalance = balance;
        f.state.CommSettings = "1200,o,7,1";
        f.model->SetComm(f.state.CurrentBalance, f.state.CommSettings);
        f.openNew();
        f.state.CurrentBalance.ComPort = "5";
        f.state.CurrentBalance.PrecisionIndex = 0;
        f.state.CommSettings = "9600,n,8,1";
        QCOMPARE(f.model->balance(), balance);
        QCOMPARE(f.model->commSettings(), QStringLiteral("1200,o,7,1"));
        // comPort() gives 2 for the ComPort text "2.5", the whole-number part.
        QCOMPARE(f.model->comPort(), 2);
    }
};

// The guiless main creates a QCoreApplication; this test needs no widgets.
QTEST_GUILESS_MAIN(TestSheetWeighing)
#include "tst_sheetweighing.moc"
