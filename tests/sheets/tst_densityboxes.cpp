#include "Clock.h"
#include "DensityBoxes.h"
#include "Prompter.h"
#include "SheetCommands.h"
#include "SheetFixture.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString Placeholder = u("请在此处输入盒号");
constexpr int Density = 3;

// The density sheet's model with its commands and box numbers, wired as the window wires them.
struct DensitySheet
{
    SheetFixture fixture{Density};
    std::unique_ptr<SheetCommands> commands;
    std::unique_ptr<DensityBoxes> boxes;
    QList<int> entryFocus;

    DensitySheet()
    {
        commands =
                std::make_unique<SheetCommands>(*fixture.model, fixture.state, Prompter::current(),
                                                Clock::current(), SheetCommands::Links{});
        boxes = std::make_unique<DensityBoxes>(*fixture.model, *commands, fixture.state);
        QObject::connect(boxes.get(), &DensityBoxes::entryFocusRequested,
                         [this](int k) { entryFocus << k; });
    }

    SheetModel &model() { return *fixture.model; }

    // The operator puts a box number into entry k: the entry takes the focus, then the text.
    void typeBox(int k, const QString &text)
    {
        boxes->entryGotFocus(k);
        boxes->editEntry(k, boxes->entry(k).text + text);
    }

    QList<int> shownEntries() const
    {
        QList<int> shown;
        for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
            if (boxes->entry(k).shown)
                shown << k;
        }
        return shown;
    }
    QList<int> shownReadOuts() const
    {
        QList<int> shown;
        for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
            if (boxes->readOut(k).shown)
                shown << k;
        }
        return shown;
    }
    QList<bool> ticks() const { return {boxes->ticked(0), boxes->ticked(1), boxes->ticked(2)}; }
};
} // namespace

// The density sheet's box-number entries, read-outs and tick boxes, without widgets: ticking,
// the double-click, the entries' focus and edits, their redraw at every view reload and their
// table HeHao.
class TestDensityBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // At load nothing is marked: every row of HeHao and every entry holds the placeholder, no
    // entry or read-out is shown, no box ticked.
    void startsUnmarked()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        QCOMPARE(sheet.boxes->HeHaoTop(), 0);
        QCOMPARE(sheet.ticks(), (QList<bool>{false, false, false}));
        QVERIFY(sheet.shownEntries().isEmpty());
        QVERIFY(sheet.shownReadOuts().isEmpty());
        for (int k = 0; k < DensityBoxes::EntryCount; ++k)
            QCOMPARE(sheet.boxes->entry(k).text, Placeholder);
        const HeHaoTable &heHao = sheet.boxes->HeHao();
        QCOMPARE(heHao.at(2999, 5), Placeholder);
        for (int r = 0; r < HeHaoTable::Rows; ++r)
            QVERIFY(heHao.at(4, r) == Placeholder);
    }

    void FillHeHao()
    {
        HeHaoTable table;
        QCOMPARE(table.at(0, 0), Placeholder);
        table.FillHeHao(QStringLiteral("X"));
        QCOMPARE(table.at(0, 0), QStringLiteral("X"));
        QCOMPARE(table.at(2999, 5), QStringLiteral("X"));
        QCOMPARE(table.at(1500, 3), QStringLiteral("X"));
    }

    // Ticking shows the group's first entry with the placeholder and the read-outs of its rows in
    // use; the focus empties the entry; left without a box number, the next change of a cell
    // unticks the box again.
    void tickWithoutBoxNumber()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.model().selectParallelCount(2);
        sheet.boxes->setTicked(1, true);
        QCOMPARE(sheet.ticks(), (QList<bool>{false, true, false}));
        QCOMPARE(sheet.shownEntries(), QList<int>{6});
        QCOMPARE(sheet.boxes->entry(6).text, Placeholder);
        QCOMPARE(sheet.shownReadOuts(), (QList<int>{6, 7, 8}));
        QCOMPARE(sheet.boxes->readOut(6).text, QStringLiteral("0.00"));

        QSignalSpy mirrored(sheet.boxes.get(), &DensityBoxes::mirrored);
        sheet.boxes->entryGotFocus(6);
        QCOMPARE(sheet.boxes->entry(6).text, QString());
        QCOMPARE(mirrored.size(), 1);
        QCOMPARE(mirrored.at(0).at(0).toString(), QString());

        sheet.fixture.type(0, QStringLiteral("S1"));
        QCOMPARE(sheet.ticks(), (QList<bool>{false, false, false}));
        QVERIFY(sheet.shownEntries().isEmpty());
        QVERIFY(sheet.shownReadOuts().isEmpty());
        QCOMPARE(sheet.boxes->entry(6).text, Placeholder);
        QCOMPARE(sheet.boxes->HeHao().at(1, 0), QString());
    }

    // Unticking throws the group's box number away at once.
    void untickForgets()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.boxes->setTicked(0, true);
        sheet.typeBox(0, QStringLiteral("H1"));
        sheet.fixture.type(30, QStringLiteral("S2"));
        QVERIFY(sheet.boxes->ticked(0));
        sheet.boxes->setTicked(0, false);
        QVERIFY(sheet.shownEntries().isEmpty());
        QVERIFY(sheet.shownReadOuts().isEmpty());
        QCOMPARE(sheet.boxes->entry(0).text, Placeholder);
        sheet.fixture.type(30, QStringLiteral("x"));
        QCOMPARE(sheet.boxes->HeHao().at(0, 0), QString());
        QVERIFY(!sheet.boxes->ticked(0));
    }

    void doubleClick_data()
    {
        QTest::addColumn<int>("parallelIndex");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("entry"); // the entry shown and focused, -1 none
        QTest::newRow("row 2 of six") << 5 << true << 12 << 2;
        QTest::newRow("row 2 of three") << 2 << true << 13 << 2;
        QTest::newRow("row 2 of two: beyond the rows in use") << 1 << true << 12 << -1;
        QTest::newRow("row 0, last group") << 5 << true << 63 << 12;
        QTest::newRow("row 3, middle group") << 5 << true << 46 << 9;
        QTest::newRow("unticked group") << 5 << false << 12 << -1;
    }

    // The double-click resets the six entries of the cell's group; in a ticked group it shows the
    // entry of the cell's row, when that row is in use, and gives it the focus.
    void doubleClick()
    {
        QFETCH(int, parallelIndex);
        QFETCH(bool, ticked);
        QFETCH(int, cell);
        QFETCH(int, entry);
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.model().selectParallelCount(parallelIndex);
        const int g = cell / 30;
        if (ticked) {
            sheet.boxes->setTicked(g, true);
            sheet.typeBox(6 * g, QStringLiteral("OLD"));
        }
        sheet.boxes->cellDoubleClicked(cell);
        for (int k = 6 * g; k < 6 * g + 6; ++k)
            QCOMPARE(sheet.boxes->entry(k).text, Placeholder);
        QCOMPARE(sheet.shownEntries(), entry < 0 ? QList<int>{} : QList<int>{entry});
        QCOMPARE(sheet.entryFocus, entry < 0 ? QList<int>{} : QList<int>{entry});
        QCOMPARE(sheet.boxes->ticked(g), ticked);
    }

    // A box number in row 3 keeps its group ticked through every change of a cell, with its own
    // entry shown and the first row's entry hidden.
    void boxNumberInRowThree()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.boxes->setTicked(0, true);
        sheet.boxes->cellDoubleClicked(18);
        QCOMPARE(sheet.entryFocus, QList<int>{3});
        sheet.typeBox(3, QStringLiteral("H7"));
        sheet.fixture.type(31, QStringLiteral("R1"));
        sheet.fixture.type(0, QStringLiteral("S1"));
        QCOMPARE(sheet.ticks(), (QList<bool>{true, false, false}));
        QCOMPARE(sheet.shownEntries(), QList<int>{3});
        QCOMPARE(sheet.boxes->entry(3).text, QStringLiteral("H7"));
        QCOMPARE(sheet.boxes->entry(0).text, Placeholder);
        QCOMPARE(sheet.boxes->HeHao().at(0, 3), QStringLiteral("H7"));
        QCOMPARE(sheet.boxes->HeHao().boxedRow(0), 3);
    }

    void readOutText_data()
    {
        QTest::addColumn<QString>("mass");
        QTest::addColumn<QString>("readOut");
        QTest::newRow("123.6") << "123.6"
                               << "2.06";
        QTest::newRow("empty") << ""
                               << "0.00";
        QTest::newRow("no number") << "abc"
                                   << "0.00";
        QTest::newRow("waiting for the balance") << u("请稍等…") << "0.00";
        QTest::newRow("half a hundredth, rounded up") << "122.7"
                                                      << "2.05";
        QTest::newRow("just below half") << "122.69"
                                         << "2.04";
        QTest::newRow("leading blanks, text after the number") << "  60.3 g"
                                                               << "1.01";
        QTest::newRow("negative") << "-6"
                                  << "-0.10";
        QTest::newRow("negative, rounds to nothing") << "-0.1"
                                                     << "0.00";
        QTest::newRow("large") << "59999.4"
                               << "999.99";
        QTest::newRow("rounds up to a new digit") << "59999.97"
                                                  << "1000.00";
    }

    void readOutText()
    {
        QFETCH(QString, mass);
        QFETCH(QString, readOut);
        QCOMPARE(DensityBoxes::readOutText(mass), readOut);
    }

    // The read-outs show ring + soil mass / 60 beside the rows in use of a ticked group and follow
    // the masses as they are typed while the group keeps a box number.
    void readOutsFollowTheMasses()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.model().selectParallelCount(1);
        sheet.fixture.type(3, QStringLiteral("123.6"));
        sheet.fixture.type(8, QStringLiteral("130.2"));
        sheet.boxes->setTicked(0, true);
        QCOMPARE(sheet.shownReadOuts(), (QList<int>{0, 1}));
        QCOMPARE(sheet.boxes->readOut(0).text, QStringLiteral("2.06"));
        QCOMPARE(sheet.boxes->readOut(1).text, QStringLiteral("2.17"));

        sheet.typeBox(0, QStringLiteral("H1"));
        sheet.model().gotFocus(SheetField::cellField(3));
        sheet.model().editCell(3, QStringLiteral("150"));
        QCOMPARE(sheet.boxes->readOut(0).text, QStringLiteral("2.50"));
        sheet.model().editCell(3, QString());
        QCOMPARE(sheet.boxes->readOut(0).text, QStringLiteral("0.00"));
        QCOMPARE(sheet.shownReadOuts(), (QList<int>{0, 1}));
    }

    // Scrolling by a group and back shows each box number beside its own group again.
    void marksMoveWithTheirGroups()
    {
        DensitySheet sheet;
        sheet.fixture.openStored(6);
        QCOMPARE(sheet.model().scrollMax(), 4);
        sheet.boxes->setTicked(0, true);
        sheet.typeBox(0, QStringLiteral("H1"));
        sheet.boxes->setTicked(2, true);
        sheet.boxes->cellDoubleClicked(68);
        QCOMPARE(sheet.entryFocus, QList<int>{13});
        sheet.typeBox(13, QStringLiteral("H3"));

        sheet.model().setScrollValue(1);
        QCOMPARE(sheet.boxes->HeHaoTop(), 1);
        QCOMPARE(sheet.ticks(), (QList<bool>{false, true, false}));
        QCOMPARE(sheet.shownEntries(), QList<int>{7});
        QCOMPARE(sheet.boxes->entry(7).text, QStringLiteral("H3"));
        QCOMPARE(sheet.boxes->entry(0).text, Placeholder);

        sheet.model().setScrollValue(3);
        QCOMPARE(sheet.ticks(), (QList<bool>{false, false, false}));
        QVERIFY(sheet.shownEntries().isEmpty());

        sheet.model().setScrollValue(0);
        QCOMPARE(sheet.ticks(), (QList<bool>{true, false, true}));
        QCOMPARE(sheet.shownEntries(), (QList<int>{0, 13}));
        QCOMPARE(sheet.boxes->entry(0).text, QStringLiteral("H1"));
        QCOMPARE(sheet.boxes->entry(13).text, QStringLiteral("H3"));
        QCOMPARE(sheet.boxes->HeHao().at(0, 0), QStringLiteral("H1"));
        QCOMPARE(sheet.boxes->HeHao().at(2, 1), QStringLiteral("H3"));
        QCOMPARE(sheet.boxes->HeHao().at(1, 0), QString());
    }

    // A single blank is emptied when the entry gets the focus; blanks that never get the focus
    // again keep the group ticked, but give no box number to pass on.
    void blanks()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.boxes->setTicked(0, true);
        sheet.typeBox(0, QStringLiteral(" "));
        QCOMPARE(sheet.boxes->entry(0).text, QStringLiteral(" "));
        sheet.boxes->entryGotFocus(0);
        QCOMPARE(sheet.boxes->entry(0).text, QString());

        sheet.typeBox(0, QStringLiteral("   "));
        sheet.fixture.type(30, QStringLiteral("S2"));
        QVERIFY(sheet.boxes->ticked(0));
        QCOMPARE(sheet.boxes->entry(0).text, QStringLiteral("   "));
        QCOMPARE(sheet.boxes->HeHao().at(0, 0), QStringLiteral("   "));
        QCOMPARE(sheet.boxes->HeHao().boxedRow(0), -1);
    }

    // The entries keep what a data line can hold: a comma becomes "，", line breaks go. What the
    // operator types is mirrored into the read-out window; the redraw at a view reload is not.
    void edits()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.boxes->setTicked(0, true);
        QSignalSpy mirrored(sheet.boxes.get(), &DensityBoxes::mirrored);
        sheet.boxes->entryGotFocus(0);
        QCOMPARE(sheet.boxes->editEntry(0, QStringLiteral("A,1\r\n")), u("A，1"));
        QCOMPARE(sheet.boxes->entry(0).text, u("A，1"));
        QCOMPARE(mirrored.size(), 2);
        QCOMPARE(mirrored.at(1).at(0).toString(), u("A，1"));
        sheet.fixture.type(30, QStringLiteral("S2"));
        sheet.model().setScrollValue(0);
        QCOMPARE(mirrored.size(), 2);
        QVERIFY(sheet.boxes->ticked(0));
    }

    void operatorMarksMakeTheSheetChanged_data()
    {
        QTest::addColumn<bool>("marked"); // group 1 ticked with box number H5 before the step
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("changed");
        QTest::newRow("tick") << false << "tick" << true;
        QTest::newRow("untick") << true << "untick" << true;
        QTest::newRow("box number typed") << false << "type" << true;
        QTest::newRow("box number thrown away by a double-click") << true << "double-click" << true;
        // Nothing the operator marked changes.
        QTest::newRow("double-click in an unmarked group") << false << "double-click" << false;
        QTest::newRow("the entry takes the focus") << true << "focus" << false;
        // The program itself unticks and ticks again at every view reload.
        QTest::newRow("view reload") << true << "reload" << false;
    }

    // The operator's marks for the water-content file make the sheet changed, so that closing asks
    // whether to store and the transfer is not skipped; what the program redraws does not.
    void operatorMarksMakeTheSheetChanged()
    {
        QFETCH(bool, marked);
        QFETCH(QString, step);
        QFETCH(bool, changed);
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.model().selectParallelCount(2);
        if (marked) {
            sheet.boxes->clickTick(1, true);
            sheet.typeBox(6, QStringLiteral("H5"));
        }
        sheet.model().markUnchanged();
        if (step == u"tick") {
            sheet.boxes->clickTick(1, true);
        } else if (step == u"untick") {
            sheet.boxes->clickTick(1, false);
        } else if (step == u"type") {
            sheet.boxes->clickTick(1, true);
            sheet.model().markUnchanged();
            sheet.typeBox(6, QStringLiteral("H5"));
        } else if (step == u"double-click") {
            sheet.boxes->cellDoubleClicked(36);
        } else if (step == u"focus") {
            sheet.boxes->entryGotFocus(6);
        } else {
            sheet.model().reload();
            QVERIFY(sheet.boxes->ticked(1));
        }
        QCOMPARE(sheet.model().IsDirty(), changed);
    }

    // The sheet closes: the marks are gone.
    void reset()
    {
        DensitySheet sheet;
        sheet.fixture.openNew();
        sheet.boxes->setTicked(2, true);
        sheet.typeBox(12, QStringLiteral("H9"));
        sheet.fixture.type(0, QStringLiteral("S1"));
        QVERIFY(sheet.boxes->ticked(2));
        sheet.boxes->reset();
        QCOMPARE(sheet.ticks(), (QList<bool>{false, false, false}));
        QVERIFY(sheet.shownEntries().isEmpty());
        QVERIFY(sheet.shownReadOuts().isEmpty());
        QCOMPARE(sheet.boxes->HeHao().at(2, 0), Placeholder);
        QCOMPARE(sheet.boxes->entry(12).text, Placeholder);
        sheet.fixture.type(0, QStringLiteral("x"));
        QVERIFY(!sheet.boxes->ticked(2));
    }
};

QTEST_MAIN(TestDensityBoxes)
#include "tst_densityboxes.moc"
