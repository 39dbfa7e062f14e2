/*
 * Drives SheetModel directly through SheetFixture, with no window, to pin down the grid of a
 * data-entry sheet: cells 0 to 89 laid out as three visible groups of six rows and five columns,
 * over a table of up to 3000 groups. Each test opens a fresh fixture, either as a new project or
 * as a stored one of a given number of groups. It then types, scrolls, focuses or picks list
 * entries, and compares the model's counts, scroll range, labels and table contents with the
 * fixture's recorded focus moves, tab presses and read-out mirrors. Cell c sits in visible group c
 * / 30, row (c % 30) / 5 and column c % 5, while table().at(group, row) holds the stored fields of
 * one row. Data-driven slots take their rows from the matching _data slot, one run per row.
 */
#include "Clock.h"
#include "ScriptedPrompter.h"
#include "SheetFixture.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace SheetField;

namespace {
// Builds the three serial labels shown when the view's first visible group has serial first, each
// padded to five digits: serials(2) gives "00002", "00003", "00004", which is what f.labels()
// reads after scrolling one group down.
QStringList serials(int first)
{
    QStringList out;
    for (int g = first; g < first + 3; ++g)
        out << QStringLiteral("%1").arg(g, 5, 10, QLatin1Char('0'));
    return out;
}

// "1" for a shown cell, "0" for a hidden one, over the five cells of a row.
QString shownRow(const SheetModel &m, int firstCell)
{
    QString out;
    // firstCell is v * 30 + row * 5, so the five cells compared are exactly one row of one visible
    // group; cell 35, for example, is row 1 of group 1.
    for (int c = 0; c < 5; ++c)
        out += m.cell(firstCell + c).shown ? u'1' : u'0';
    return out;
}

// Same form as shownRow but for the enabled flag; a shown cell can still be disabled, such as the
// mass column of the stage not selected, so both strings are compared.
QString enabledRow(const SheetModel &m, int firstCell)
{
    QString out;
    for (int c = 0; c < 5; ++c)
        out += m.cell(firstCell + c).enabled ? u'1' : u'0';
    return out;
}
} // namespace

// The sheet model: grid, table, view movement, growth, lists, focus and tab order of every kind.
class TestSheetModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test slot, so every fixture below works under the same pinned
    // locale.
    void initTestCase() { pinCLocale(); }

    // Kinds are indexed 0 to 5 as in TestKinds. A row in use enables its first four cells and not
    // the fifth, because a new project starts on stage 0. Only kinds 1 and 2 show the scroll bar
    // on a new project, even though three groups in use give a range of 0 to 0.
    void newProject_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("firstRow");  // shown cells of a group's first row
        QTest::addColumn<QString>("secondRow"); // and of its second
        QTest::addColumn<QString>("enabled");   // enabled cells of a row in use
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<QString>("stage");
        QTest::newRow("water content") << 0 << "11011"
                                       << "01011"
                                       << "11110" << false << "湿土";
        QTest::newRow("liquid limit") << 1 << "11011"
                                      << "01011"
                                      << "11110" << true << "湿土";
        QTest::newRow("plastic limit") << 2 << "11011"
                                       << "01011"
                                       << "11110" << true << "湿土";
        // Density's stage list has a single entry, so the fifth column stays hidden on both rows.
        QTest::newRow("density") << 3 << "11010"
                                 << "01010"
                                 << "11110" << false << "环土质量";
        QTest::newRow("specific gravity") << 4 << "11011"
                                          << "01011"
                                          << "11110" << false << "干土质量";
        // Only the combined kind shows the third column; a second row still hides its first cell,
        // as in every kind.
        QTest::newRow("combined") << 5 << "11111"
                                  << "01111"
                                  << "11110" << false << "湿土";
    }
    // A new project starts with three groups in use, so the scroll range is 0 to 0 and the labels
    // begin at 00001; it is not dirty and the blue marks the project number field.
    void newProject()
    {
        QFETCH(int, kind);
        QFETCH(QString, firstRow);
        QFETCH(QString, secondRow);
        QFETCH(QString, enabled);
        QFETCH(bool, scrollBar);
        QFETCH(QString, stage);
        SheetFixture f(kind);
        f.openNew();
        const SheetModel &m = *f.model;
        QCOMPARE(m.LineCount, 3);
        QCOMPARE(f.labels(), serials(1));
        QCOMPARE(m.scrollMax(), 0);
        QCOMPARE(m.scrollValue(), 0);
        QCOMPARE(m.scrollVisible(), scrollBar);
        QCOMPARE(m.parallelText(), QString::fromUtf8("6个土样"));
        QCOMPARE(m.stageIndex(), 0);
        QCOMPARE(m.stageText(), stage);
        QCOMPARE(m.DateText(), QStringLiteral("2024/3/5"));
        QCOMPARE(m.GCBHText(), QString());
        QVERIFY(!m.IsDirty());
        QCOMPARE(m.mode(), SheetModel::Mode::New);
        // Every visible group is checked, not only the first, and rows 1 to 5 must each match
        // secondRow because the default count is six specimens.
        for (int v = 0; v < 3; ++v) {
            QCOMPARE(shownRow(m, v * 30), firstRow);
            for (int row = 1; row < 6; ++row) {
                QCOMPARE(shownRow(m, v * 30 + row * 5), secondRow);
                QCOMPARE(enabledRow(m, v * 30 + row * 5), enabled);
            }
        }
        QCOMPARE(m.blueField(), int(GCBHText));
        QVERIFY(!m.deleteButtonShown());
        // The table already holds 3000 groups while only three are in use; a group's serial is its
        // index plus one, padded, so index 2999 reads 03000.
        QCOMPARE(m.table().at(2999, 0).Serial, QStringLiteral("03000"));
    }

    // Each row lists one kind's constants as TestKinds declares them. steps packs five flags in
    // the order given beside its column, so "10100" for water content means the stage list is
    // shown and AddOne is modal, with the other three off. lefts uses -1 for a hidden column.
    void kindTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("headings"); // Label2(0..5) joined by "|"
        QTest::addColumn<QString>("stages");
        QTest::addColumn<QString>("lefts"); // left edges of the shown columns
        QTest::addColumn<QString>("steps"); // list shown, bar at creation, AddOne modal,
                                            // read-out of Combo2 shows the stage, box entries
        QTest::addColumn<QString>("hiddenByAdd");
        QTest::newRow("water content") << 0 << "采集含水率试验数据"
                                       << "含水率试验数据表"
                                       << "WHSSJ.KU"
                                       << "序号|土样编号|盒号|入土深度|盒+湿土|盒+干土"
                                       << "湿土|干土"
                                       << "1110,3030,-1,4950,6510"
                                       << "10100"
                                       << "00100";
        QTest::newRow("liquid limit") << 1 << "采集液限（含水率）试验数据"
                                      << "液限试验数据表"
                                      << "WYXSJ.KU"
                                      << "序号|土样编号|盒号|入土深度|盒+湿土|盒+干土"
                                      << "湿土|干土"
                                      << "1110,3030,-1,4950,6510"
                                      << "11000"
                                      << "00100";
        QTest::newRow("plastic limit") << 2 << "采集塑限（含水率）试验数据"
                                       << "塑限试验数据表"
                                       << "WSXSJ.KU"
                                       << "序号|土样编号|盒号|入土深度|盒+湿土|盒+干土"
                                       << "湿土|干土"
                                       << "1110,3030,-1,4950,6510"
                                       << "11000"
                                       << "00100";
        QTest::newRow("density") << 3 << "采集密度试验数据"
                                 << "密度试验数据表"
                                 << "WMDSJ.KU"
                                 << "序号|土样编号|环刀号|入土深度|环土质量|盒+干土"
                                 << "环土质量"
                                 << "1110,2790,-1,4590,-1"
                                 << "00011"
                                 << "00101";
        QTest::newRow("specific gravity") << 4 << "采集比重试验数据"
                                          << "比重试验数据表"
                                          << "WBZSJ.KU"
                                          << "序号|土样编号|比重瓶号|入土深度|干土质量|瓶液土质量"
                                          << "干土质量|瓶液质量"
                                          << "1080,2760,-1,4680,6480"
                                          << "10000"
                                          << "00100";
        // Here the third column gets a left edge of its own (3510), and the second column starts
        // at 2310 instead of 3030.
        QTest::newRow("combined") << 5 << "采集液塑限联合测定试验数据"
                                  << "液塑联合试验数据表"
                                  << "WLHSJ.KU"
                                  << "序号|土样编号|盒号|入土深度|盒+湿土|盒+干土"
                                  << "湿土|干土"
                                  << "1110,2310,3510,4950,6510"
                                  << "10000"
                                  << "00000";
    }
    // The kind's arrays are joined into the same strings as the data rows, so each comparison
    // covers a whole kind at once.
    void kindTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, dataFile);
        QFETCH(QString, headings);
        QFETCH(QString, stages);
        QFETCH(QString, lefts);
        QFETCH(QString, steps);
        QFETCH(QString, hiddenByAdd);
        const TestKindInfo &k = TestKinds::kind(kind);
        QCOMPARE(k.caption, caption);
        QCOMPARE(k.tableTitle, title);
        QCOMPARE(k.dataFile(), dataFile);
        QCOMPARE(QStringList(k.headings.begin(), k.headings.end()).join(u'|'), headings);
        QCOMPARE(k.stages.join(u'|'), stages);
        QStringList edges;
        QString shown;
        for (int c = 0; c < 5; ++c) {
            edges << QString::number(k.columnLeft.at(c));
            shown += k.columnShown.at(c) ? u'1' : u'0';
            // A column has a left edge exactly when it is shown.
            QCOMPARE(k.columnLeft.at(c) >= 0, k.columnShown.at(c));
        }
        QCOMPARE(edges.join(u','), lefts);
        const auto bit = [](bool b) {
            return b ? u'1' : u'0';
        };
        // Starting from QString() makes each char16_t from bit concatenate as text; without it,
        // the first additions would add character codes as integers.
        QCOMPARE(QString() + bit(k.stageListShown) + bit(k.scrollBarAtCreation) +
                         bit(k.addOneModal) + bit(k.readOutShowsStage) + bit(k.hasBoxNumberEntries),
                 steps);
        QString added;
        for (const bool hidden : k.hiddenByAdd)
            added += bit(hidden);
        QCOMPARE(added, hiddenByAdd);
    }

    // Re-entering the text a cell already holds emits no cellTextChanged and leaves the sheet
    // unchanged after markUnchanged, yet the table and the read-out mirror still hold that text.
    void aCellChangeOnlyWhenTheTextDiffers()
    {
        SheetFixture f;
        f.openNew();
        QSignalSpy texts(f.model.get(), &SheetModel::cellTextChanged);
        f.type(1, "A");
        QCOMPARE(texts.count(), 1);
        QVERIFY(f.model->IsDirty());
        f.model->markUnchanged();
        f.model->editCell(1, "A");
        QCOMPARE(texts.count(), 1);
        QVERIFY(!f.model->IsDirty());
        QCOMPARE(f.model->table().at(0, 0).BoxNo, QStringLiteral("A"));
        QCOMPARE(f.mirrors.last(), QStringLiteral("A"));
    }

    // The input group is the last group in use, index LineCount - 1, and typing into it opens one
    // more. In "LineCount 3, new", cell 61 lies in visible group 2, which is group 2 of three in
    // use. LineCount becomes 4 and Max becomes 4 - 3 = 1, and the view moves down one with the
    // focus going up 30 cells to 31.
    void growthAtTheInputGroup_data()
    {
        QTest::addColumn<int>("samples"); // stored groups; -1 a new project
        QTest::addColumn<int>("scrollTo");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("firstSerial");
        QTest::addColumn<int>("focus"); // the cell the focus moved to, -1 none
        // One visible group in use (a stored project of no sample): the first group is the
        // input group.
        QTest::newRow("LineCount 1") << 0 << 0 << 1 << 2 << -2 << 0 << false << 1 << -1;
        // One stored sample gives LineCount 2. Cell 31 lies in the input group, so LineCount
        // becomes 3, but Max keeps its opening -1 and the view stays, since all groups still fit
        // in the three visible ones.
        QTest::newRow("LineCount 2") << 1 << 0 << 31 << 3 << -1 << 0 << false << 1 << -1;
        QTest::newRow("LineCount 3, new") << -1 << 0 << 61 << 4 << 1 << 1 << true << 2 << 31;
        // The sample number cell counts as well: cell 60 also opens group 3 and sends the focus to
        // cell 30.
        QTest::newRow("LineCount 3, sample number")
                << -1 << 0 << 60 << 4 << 1 << 1 << true << 2 << 30;
        // At value 2 the view shows groups 2 to 4, and cell 86 (row 5, column 1 of group 4) is in
        // the input group. So LineCount becomes 6, Max and value become 3, labels start at 00004
        // and the focus moves to 86 - 30 = 56.
        QTest::newRow("LineCount 5, last row") << 4 << 2 << 86 << 6 << 3 << 3 << true << 4 << 56;
        // Cell 31 lies in visible group 1, beyond the single group in use, so it is not the input
        // group and nothing grows.
        QTest::newRow("LineCount 1, first group of three")
                << 0 << 0 << 31 << 1 << -2 << 0 << false << 1 << -1;
        // In a new project groups 0 and 1 are in use but only group 2 is the input group, so
        // typing into either leaves LineCount at 3.
        QTest::newRow("new, group 1 grows nothing")
                << -1 << 0 << 1 << 3 << 0 << 0 << false << 1 << -1;
        QTest::newRow("new, group 2 grows nothing")
                << -1 << 0 << 33 << 3 << 0 << 0 << false << 1 << -1;
    }
    // group is read before typing because the view may move; tableText then proves the text
    // reached the group typed into, not the one the cell shows afterwards.
    void growthAtTheInputGroup()
    {
        QFETCH(int, samples);
        QFETCH(int, scrollTo);
        QFETCH(int, cell);
        QFETCH(int, lineCount);
        QFETCH(int, max);
        QFETCH(int, value);
        QFETCH(bool, visible);
        QFETCH(int, firstSerial);
        QFETCH(int, focus);
        SheetFixture f;
        if (samples < 0)
            f.openNew();
        else
            f.openStored(samples);
        f.model->setScrollValue(scrollTo);
        const int group = f.model->shownGroup(cell / 30);
        f.type(cell, "x");
        const SheetModel &m = *f.model;
        QCOMPARE(m.LineCount, lineCount);
        QCOMPARE(m.scrollMax(), max);
        QCOMPARE(m.scrollValue(), value);
        QCOMPARE(m.scrollVisible(), visible);
        QCOMPARE(f.labels(), serials(firstSerial));
        QVERIFY(m.IsDirty());
        // The typed text is in the table, in the group it was typed into.
        QCOMPARE(f.tableText(group, cell), QStringLiteral("x"));
        // Without a move the focus stays on the typed cell and f.ends stays 0. With a move there
        // is exactly one focus move, one end, and the typed text shown 30 cells higher.
        if (focus < 0) {
            QVERIFY(f.focusMoves.isEmpty());
            QCOMPARE(f.ends, 0);
            QCOMPARE(m.focusField(), cellField(cell));
        } else {
            QCOMPARE(f.focusMoves, QList<int>{cellField(focus)});
            QCOMPARE(f.ends, 1);
            QCOMPARE(m.FocusIndex(), focus);
            QCOMPARE(f.cellText(focus), QStringLiteral("x"));
            // The new input group below is empty.
            for (int i = 60; i < 90; ++i)
                QCOMPARE(f.cellText(i), QString());
        }
    }

    // A single space counts as text: typed into cell 63, the wet mass of the input group's first
    // row, it still opens the fourth group and is stored as it is.
    void aBlankOpensANewGroup()
    {
        SheetFixture f;
        f.openNew();
        f.type(63, " ");
        QCOMPARE(f.model->LineCount, 4);
        QCOMPARE(f.model->table().at(2, 0).WetMass, QStringLiteral(" "));
    }

    void growingFromOneStoredGroupToFour()
    {
        // A project of one sample: Max -1; the groups beyond LineCount are visible.
        SheetFixture f;
        f.openStored(1);
        QCOMPARE(f.model->scrollMax(), -1);
        // Typing into the third visible group, beyond the groups in use: nothing moves.
        f.type(61, "q");
        QCOMPARE(f.model->LineCount, 2);
        QCOMPARE(f.model->scrollValue(), 0);
        QVERIFY(f.focusMoves.isEmpty());
        f.type(31, "r");
        QCOMPARE(f.model->LineCount, 3);
        f.type(62, "s");
        QCOMPARE(f.model->LineCount, 4);
        QCOMPARE(f.model->scrollMax(), 1);
        QCOMPARE(f.model->scrollValue(), 1);
        QCOMPARE(f.labels(), serials(2));
        QCOMPARE(f.cellText(31), QStringLiteral("q"));
        QCOMPARE(f.cellText(32), QStringLiteral("s"));
        QCOMPARE(f.model->FocusIndex(), 32);
    }

    // Max jumps from -2 straight to 4 - 3 = 1 once a fourth group moves the view; the -1 of two
    // groups is never set.
    void growingFromNoStoredGroupKeepsTheRange()
    {
        // A project of no sample starts with Max -2; its fourth group gives Max 1, not -1.
        SheetFixture f;
        f.openStored(0);
        QCOMPARE(f.model->scrollMax(), -2);
        f.type(1, "a");
        f.type(31, "b");
        QCOMPARE(f.model->LineCount, 3);
        f.type(61, "c");
        QCOMPARE(f.model->LineCount, 4);
        QCOMPARE(f.model->scrollMax(), 1);
        QCOMPARE(f.model->scrollValue(), 1);
        QCOMPARE(f.labels(), serials(2));
        QVERIFY(f.focusMovesInside());
    }

    // Typing into the lowest visible group moves the view down one even when a later group exists
    // and nothing grows, and the focus follows the text 30 cells up: 66 to 36, 60 to 30, 88 to 58.
    void typingInTheLowestGroupMovesTheView_data()
    {
        QTest::addColumn<int>("scrollTo");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("focus");
        QTest::newRow("later groups exist") << 1 << 66 << 2 << 36;
        QTest::newRow("sample number") << 0 << 60 << 1 << 30;
        QTest::newRow("last cell in use") << 1 << 88 << 2 << 58;
    }
    void typingInTheLowestGroupMovesTheView()
    {
        QFETCH(int, scrollTo);
        QFETCH(int, cell);
        QFETCH(int, value);
        QFETCH(int, focus);
        SheetFixture f;
        f.openStored(4); // LineCount 5, Max 2
        f.model->setScrollValue(scrollTo);
        // The group in the lowest slot before typing must sit in the middle slot afterwards,
        // showing the view moved by exactly one group.
        const int group = f.model->shownGroup(2);
        f.type(cell, "z");
        QCOMPARE(f.model->LineCount, 5);
        QCOMPARE(f.model->scrollValue(), value);
        QCOMPARE(f.model->shownGroup(1), group);
        QCOMPARE(f.focusMoves, QList<int>{cellField(focus)});
        QCOMPARE(f.ends, 1);
        // endsWith is used because the stored cells already hold text and typing appends to it, as
        // reloadCopiesOnlyTheFocusedGroup shows with "B1" becoming "B1b".
        QVERIFY(f.cellText(focus).endsWith(u'z'));
        QVERIFY(f.tableText(group, cell).endsWith(u'z'));
    }

    // In Modify mode cell 61 lies in the input group (group 2 of three in use), yet no group
    // opens; the edit still reaches the table and marks the sheet changed.
    void typingInModifyModeOpensNoGroup()
    {
        SheetFixture f;
        f.openStored(2, SheetFixture::Open::Modify);
        QCOMPARE(f.model->LineCount, 3);
        QCOMPARE(f.model->mode(), SheetModel::Mode::Modify);
        f.type(61, "m");
        QCOMPARE(f.model->LineCount, 3);
        QCOMPARE(f.model->table().at(2, 0).BoxNo, QStringLiteral("m"));
        QVERIFY(f.model->IsDirty());
    }

    // Max is LineCount - 3 in every row, from -2 for one group up to 2997 for 3000 groups. highest
    // is the largest value setScrollValue accepts, never below 0, and the bar shows only once Max
    // is above 0.
    void scrollBounds_data()
    {
        QTest::addColumn<int>("samples"); // -1 a new project
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("highest");
        QTest::addColumn<bool>("visible");
        QTest::newRow("LineCount 1") << 0 << 1 << -2 << 0 << false;
        QTest::newRow("LineCount 2") << 1 << 2 << -1 << 0 << false;
        QTest::newRow("LineCount 3") << -1 << 3 << 0 << 0 << false;
        QTest::newRow("LineCount 4") << 3 << 4 << 1 << 1 << true;
        QTest::newRow("LineCount 3000") << 2999 << 3000 << 2997 << 2997 << true;
    }
    void scrollBounds()
    {
        QFETCH(int, samples);
        QFETCH(int, lineCount);
        QFETCH(int, max);
        QFETCH(int, highest);
        QFETCH(bool, visible);
        SheetFixture f;
        if (samples < 0)
            f.openNew();
        else
            f.openStored(samples);
        QCOMPARE(f.model->LineCount, lineCount);
        QCOMPARE(f.model->scrollMax(), max);
        QCOMPARE(f.model->scrollVisible(), visible);
        // Values are clamped to the range: -5 becomes 0 and 100000 becomes highest, and the labels
        // follow, so at 2997 they read 02998 to 03000.
        f.model->setScrollValue(-5);
        QCOMPARE(f.model->scrollValue(), 0);
        f.model->setScrollValue(100000);
        QCOMPARE(f.model->scrollValue(), highest);
        QCOMPARE(f.labels(), serials(highest + 1));
        f.model->setScrollValue(highest - 1);
        QCOMPARE(f.model->scrollValue(), std::max(highest - 1, 0));
    }

    void editsAtTheEndOfTheTable()
    {
        SheetFixture f;
        f.openStored(2999);
        // Value 2997 shows groups 2997 to 2999, the last three in the table, so the lowest visible
        // group is both the input group and the table's end.
        f.model->setScrollValue(2997);
        QCOMPARE(f.labels(), serials(2998));
        // Scrolling changes cells, so it marks the sheet changed too.
        QVERIFY(f.model->IsDirty());
        f.model->markUnchanged();
        // The input group, group 3000, in the lowest visible group: the edit is kept and marks the
        // sheet changed; no group opens beyond the table.
        f.type(61, "end");
        QVERIFY(f.model->IsDirty());
        QCOMPARE(f.model->LineCount, 3000);
        QCOMPARE(f.model->table().at(2999, 0).BoxNo, QStringLiteral("end"));
        QCOMPARE(f.model->scrollValue(), 2997);
        // Cell 66 is row 1 of the lowest visible group; even there the view cannot move, so no
        // focus move is recorded.
        f.type(66, "row");
        QCOMPARE(f.model->table().at(2999, 1).BoxNo, QStringLiteral("row"));
        QVERIFY(f.focusMoves.isEmpty());
        // A stored project as large as the table itself is held at 3000 groups.
        SheetFixture g;
        // 3000 stored groups plus the empty input group would make 3001, so LineCount is capped at
        // the table's size and Max stays 2997.
        g.openStored(3000);
        QCOMPARE(g.model->LineCount, 3000);
        QCOMPARE(g.model->scrollMax(), 2997);
    }

    // parallel is a list index, the specimen count minus one (1 for two, 5 for six). Stage 0
    // enables the fourth column and stage 1 the fifth. Rows beyond the count are hidden but keep
    // their first three cells enabled ("11100").
    void parallelCountAndStage_data()
    {
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("rows"); // shown cells of each row of a group, "|" between
        QTest::addColumn<QString>("enabled");
        QTest::newRow("two, wet") << 1 << 0 << "11011|01011|00000|00000|00000|00000"
                                  << "11110|11110|11100|11100|11100|11100";
        QTest::newRow("two, dry") << 1 << 1 << "11011|01011|00000|00000|00000|00000"
                                  << "11101|11101|11100|11100|11100|11100";
        QTest::newRow("one, wet") << 0 << 0 << "11011|00000|00000|00000|00000|00000"
                                  << "11110|11100|11100|11100|11100|11100";
        QTest::newRow("six, dry") << 5 << 1 << "11011|01011|01011|01011|01011|01011"
                                  << "11101|11101|11101|11101|11101|11101";
    }
    void parallelCountAndStage()
    {
        QFETCH(int, parallel);
        QFETCH(int, stage);
        QFETCH(QString, rows);
        QFETCH(QString, enabled);
        SheetFixture f;
        f.openNew();
        f.model->selectParallelCount(parallel);
        f.model->selectStage(stage);
        QVERIFY(f.model->IsDirty());
        // Only the rows in use have the stage's mass column enabled.
        const QStringList shownRows = rows.split(u'|');
        const QStringList enabledRows = enabled.split(u'|');
        for (int v = 0; v < 3; ++v) {
            for (int row = 0; row < 6; ++row) {
                QCOMPARE(shownRow(*f.model, v * 30 + row * 5), shownRows.at(row));
                QCOMPARE(enabledRow(*f.model, v * 30 + row * 5), enabledRows.at(row));
            }
        }
        // Going back to six specimens shows the rows again and keeps the stage.
        f.model->selectParallelCount(5);
        QCOMPARE(shownRow(*f.model, 25), QStringLiteral("01011"));
        // Cells 28 and 29 are the fourth and fifth columns of row 5 of group 0 (25 + 3 and 25 +
        // 4); exactly one of them is enabled, depending on the kept stage.
        QCOMPARE(f.model->cell(28).enabled, stage == 0);
        QCOMPARE(f.model->cell(29).enabled, stage == 1);
    }

    // onFocus is what the read-out shows when the parallel list gets the focus: the count text for
    // water content, and the stage for density, whose readOutShowsStage flag is set ("00011" in
    // kindTable).
    void listClicksMirror_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("onFocus");
        QTest::newRow("water content") << 0 << "2个土样";
        QTest::newRow("density shows the stage") << 3 << "环土质量";
    }
    void listClicksMirror()
    {
        QFETCH(int, kind);
        QFETCH(QString, onFocus);
        SheetFixture f(kind);
        f.openNew();
        f.mirrors.clear();
        f.model->selectParallelCount(1);
        // The parallel count's click, then the stage's click it runs.
        QCOMPARE(f.mirrors, (QStringList{onFocus, TestKinds::kind(kind).stages.at(0)}));
        f.mirrors.clear();
        f.model->gotFocus(Combo2);
        QCOMPARE(f.mirrors, QStringList{onFocus});
    }

    // order starts after GCBHText. Fields other than cells are encoded as -1 - field so they stay
    // apart from cells 0 to 89, and tabOrder decodes them. With the wet stage, row 0 gives cells
    // 0, 1, 3 and row 1 gives 6, 8 because its sample number is hidden. The dry stage lands on
    // column 4, density skips Combo1, and with two specimens cell 8 leads on to 30.
    void tabOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QList<int>>("order"); // from GCBHText on; cells as 0..89, others as -1-f
        auto f = [](int field) {
            return -1 - field;
        };
        QTest::newRow("water content, wet")
                << 0 << 5 << 0
                << QList<int>{f(DateText), f(Combo1), f(Combo2), 0, 1, 3, 6, 8, 11, 13};
        QTest::newRow("water content, dry")
                << 0 << 5 << 1 << QList<int>{f(DateText), f(Combo1), f(Combo2), 0, 1, 4, 6, 9};
        QTest::newRow("density: no stage list")
                << 3 << 5 << 0 << QList<int>{f(DateText), f(Combo2), 0, 1, 3, 6, 8};
        QTest::newRow("combined: depth column")
                << 5 << 5 << 0
                << QList<int>{f(DateText), f(Combo1), f(Combo2), 0, 1, 2, 3, 6, 7, 8};
        QTest::newRow("specific gravity, second stage")
                << 4 << 5 << 1 << QList<int>{f(DateText), f(Combo1), f(Combo2), 0, 1, 4, 6};
        QTest::newRow("two specimens: on to the next group")
                << 0 << 1 << 0
                << QList<int>{f(DateText), f(Combo1), f(Combo2), 0, 1, 3, 6, 8, 30, 31};
    }
    void tabOrder()
    {
        QFETCH(int, kind);
        QFETCH(int, parallel);
        QFETCH(int, stage);
        QFETCH(QList<int>, order);
        SheetFixture fx(kind);
        fx.openNew();
        fx.model->selectParallelCount(parallel);
        fx.model->selectStage(stage);
        int at = GCBHText;
        for (const int expected : order) {
            // Cells are turned into their field number with cellField, and negative entries back
            // into the field they encode.
            const int field = expected >= 0 ? cellField(expected) : -1 - expected;
            const int next = fx.model->nextTabStop(at);
            QCOMPARE(next, field);
            // previousTabStop must undo each step, so the order holds in both directions.
            QCOMPARE(fx.model->previousTabStop(next), at);
            at = next;
        }
    }

    // From cell 88, the wet mass of the last row of the third visible group, tabbing passes
    // VScroll1 only when the bar is shown (kind 1 from creation), then the buttons, with
    // DeleteButton only in modify mode, and returns to GCBHText.
    void tabOrderAtTheEnd_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QList<int>>("order"); // from the wet mass of the last row on
        QTest::newRow("no scroll bar")
                << 0 << false << QList<int>{StoreButton, AddOneButton, GCBHText};
        QTest::newRow("scroll bar from the start")
                << 1 << false << QList<int>{VScroll1, StoreButton, AddOneButton, GCBHText};
        QTest::newRow("delete button in modify mode")
                << 0 << true << QList<int>{StoreButton, AddOneButton, DeleteButton, GCBHText};
    }
    void tabOrderAtTheEnd()
    {
        QFETCH(int, kind);
        QFETCH(bool, modify);
        QFETCH(QList<int>, order);
        SheetFixture f(kind);
        if (modify)
            f.openStored(1, SheetFixture::Open::Modify);
        else
            f.openNew();
        // The cell is focused first because, in modify mode, the delete button shows only while a
        // cell has the focus (see focusColoursAndDeleteButton).
        f.model->gotFocus(cellField(88));
        int at = cellField(88);
        for (const int expected : order) {
            at = f.model->nextTabStop(at);
            QCOMPARE(at, expected);
        }
    }

    // Enter in any entry field or list moves on by exactly one tab, while in a button it does
    // nothing; in no row may it raise a request.
    void enterInAField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("tabs");
        QTest::newRow("project number")
                << int(GCBHText) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("date") << int(DateText) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("stage") << int(Combo1) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("parallel count") << int(Combo2) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("sample number")
                << cellField(30) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("box number") << cellField(1) << int(SheetModel::EnterResult::MoveOn) << 1;
        QTest::newRow("store button")
                << int(StoreButton) << int(SheetModel::EnterResult::Nothing) << 0;
    }
    void enterInAField()
    {
        QFETCH(int, field);
        QFETCH(int, result);
        QFETCH(int, tabs);
        SheetFixture f;
        f.connected = true;
        f.openNew();
        f.model->gotFocus(field);
        QCOMPARE(int(f.model->enterPressed(field)), result);
        QCOMPARE(f.tabs, tabs);
        QVERIFY(f.requests.isEmpty());
    }

    // Three key codes are handled by the form: one tabs, one runs the store hook, and one requests
    // the read-out toggle yet reports the key as not handled. 'a' changes nothing.
    void formKeys()
    {
        SheetFixture f;
        f.openNew();
        int stores = 0;
        f.model->setStoreHook([&stores] { ++stores; });
        QSignalSpy toggles(f.model.get(), &SheetModel::readOutToggleRequested);
        QVERIFY(f.model->formKeyPress(43));
        QCOMPARE(f.tabs, 1);
        QVERIFY(f.model->formKeyPress(19));
        QCOMPARE(stores, 1);
        QVERIFY(!f.model->formKeyPress(10));
        QCOMPARE(toggles.count(), 1);
        QVERIFY(!f.model->formKeyPress('a'));
        QCOMPARE(f.tabs, 1);
        QCOMPARE(stores, 1);
    }

    // An ASCII comma becomes a full-width comma and CR or LF are dropped wherever they stand,
    // while tab, ideographic space and full-width commas already typed are kept.
    void operatorEditsAreFiltered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("comma") << "12,5"
                               << "12，5";
        QTest::newRow("pasted lines") << "a\r\nb\nc\r"
                                      << "abc";
        QTest::newRow("full-width comma stays") << "a，b"
                                                << "a，b";
        QTest::newRow("tab and ideographic space stay") << "a\t　b"
                                                        << "a\t　b";
    }
    // The same filter runs for cells through editCell and for fields through editField; the
    // filtered text is what is returned, stored, shown and emitted.
    void operatorEditsAreFiltered()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        SheetFixture f;
        f.openNew();
        f.model->gotFocus(cellField(1));
        QCOMPARE(f.model->editCell(1, typed), kept);
        QCOMPARE(f.cellText(1), kept);
        QCOMPARE(f.model->table().at(0, 0).BoxNo, kept);
        QSignalSpy fields(f.model.get(), &SheetModel::fieldTextChanged);
        QCOMPARE(f.model->editField(GCBHText, typed), kept);
        QCOMPARE(f.model->GCBHText(), kept);
        QCOMPARE(fields.count(), 1);
        QCOMPARE(fields.at(0).at(1).toString(), kept);
        f.model->markUnchanged();
        // The date field is filtered too, so "2024,3,6" is kept with full-width commas and marks
        // the sheet changed.
        f.model->editField(DateText, "2024,3,6");
        QCOMPARE(f.model->DateText(), QString::fromUtf8("2024，3，6"));
        QVERIFY(f.model->IsDirty());
    }

    void focusColoursAndDeleteButton_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("new project") << false;
        QTest::newRow("modify mode") << true;
    }
    // The blue follows the last cell or text field focused, and a list taking the focus leaves it
    // on the cell. scrollTag holds the focused cell number as text, and TuIndex holds the table
    // group, here 1 + 37 / 30 = 2. The delete button shows only while a cell is focused in modify
    // mode.
    void focusColoursAndDeleteButton()
    {
        QFETCH(bool, modify);
        SheetFixture f;
        if (modify)
            f.openStored(4, SheetFixture::Open::Modify);
        else
            f.openNew();
        f.model->setScrollValue(1);
        f.model->gotFocus(cellField(37));
        QCOMPARE(f.model->blueField(), cellField(37));
        QCOMPARE(f.model->FocusIndex(), 37);
        QCOMPARE(f.model->scrollTag(), QStringLiteral("37"));
        QCOMPARE(f.state.TuIndex, f.model->shownGroup(1));
        QCOMPARE(f.model->deleteButtonShown(), modify);
        f.model->gotFocus(Combo1);
        QCOMPARE(f.model->blueField(), cellField(37));
        QVERIFY(!f.model->deleteButtonShown());
        f.model->gotFocus(cellField(2 * 30));
        QCOMPARE(f.model->deleteButtonShown(), modify);
        f.model->gotFocus(DateText);
        QCOMPARE(f.model->blueField(), int(DateText));
        QVERIFY(!f.model->deleteButtonShown());
        f.model->gotFocus(GCBHText);
        QCOMPARE(f.model->blueField(), int(GCBHText));
    }

    void scrollBarOfANewLiquidLimitProject()
    {
        // Shown from the start, hidden by the first change of a cell.
        SheetFixture f(1);
        f.openNew();
        QVERIFY(f.model->scrollVisible());
        // The bar counts as a tab stop while it is shown, matching the VScroll1 step in
        // tabOrderAtTheEnd.
        QVERIFY(f.model->isTabStop(VScroll1));
        f.type(1, "1");
        QVERIFY(!f.model->scrollVisible());
    }

    void loadedProjectIsShownAndUnchanged()
    {
        SheetFixture f;
        // The third argument picks the parallel list entry of the stored project: 1 for "2个土样",
        // and -1 for a text that is none of the six.
        f.openStored(4, SheetFixture::Open::Continue, 1);
        QCOMPARE(f.model->LineCount, 5);
        QCOMPARE(f.model->GCBHText(), QStringLiteral("P1"));
        QCOMPARE(f.cellText(0), QStringLiteral("S1"));
        QCOMPARE(f.cellText(31), QStringLiteral("B2"));
        QCOMPARE(f.cellText(63), QStringLiteral("3.00"));
        QCOMPARE(f.model->parallelText(), QString::fromUtf8("2个土样"));
        // With two specimens, row 2 of group 0 (cells 10 to 14) is hidden in every column.
        QCOMPARE(shownRow(*f.model, 10), QStringLiteral("00000"));
        QVERIFY(!f.model->IsDirty());
        QCOMPARE(f.model->mode(), SheetModel::Mode::Continue);
        // A parallel count text that is none of the six leaves the list unselected.
        SheetFixture g;
        g.openStored(2, SheetFixture::Open::Continue, -1);
        QCOMPARE(g.model->parallelIndex(), -1);
        QCOMPARE(g.model->parallelText(), QString());
    }

    void reloadCopiesOnlyTheFocusedGroup()
    {
        // Cell 1 held "B1" and typing appends, giving "B1b". Scrolling reloads the cells from the
        // table, so cell 1 shows group 1's "B2", while the edit stays in group 0 of the table.
        SheetFixture f;
        f.openStored(4);
        f.type(1, "b");
        f.model->setScrollValue(1);
        QCOMPARE(f.model->table().at(0, 0).BoxNo, QStringLiteral("B1b"));
        QCOMPARE(f.labels(), serials(2));
        QCOMPARE(f.cellText(1), QStringLiteral("B2"));
        // Scrolling back shows the edit again.
        f.model->setScrollValue(0);
        QCOMPARE(f.cellText(1), QStringLiteral("B1b"));
    }

    // text is what the focused cell shows once the view has moved: cell 0 at value 2 shows group
    // 2's sample number "S3".
    void focusedCellFollowsTheView_data()
    {
        QTest::addColumn<int>("cell");  // focused with the view at the first group
        QTest::addColumn<int>("value"); // then the scroll bar's value
        QTest::addColumn<QString>("text");
        QTest::newRow("sample number, two down") << 0 << 2 << "S3";
        QTest::newRow("wet mass in the middle, three down") << 33 << 3 << "5.00";
        QTest::newRow("box number at the bottom, one down") << 61 << 1 << "B4";
    }

    // The view moves under the focused cell, by the scroll bar or from code (the auto-increment
    // shows the first group again): the cell stands for the group it now shows, as after a click,
    // and the read-out window shows its text.
    void focusedCellFollowsTheView()
    {
        QFETCH(int, cell);
        QFETCH(int, value);
        QFETCH(QString, text);
        SheetFixture f;
        f.openStored(6, SheetFixture::Open::Modify);
        f.model->gotFocus(cellField(cell));
        // TuIndex is the view's value plus the cell's visible group: cell 33 at value 3 gives 3 +
        // 1 = 4, as the next check computes.
        QCOMPARE(f.state.TuIndex, cell / 30);
        f.model->setScrollValue(value);
        QCOMPARE(f.cellText(cell), text);
        QCOMPARE(f.state.TuIndex, value + cell / 30);
        QCOMPARE(f.mirrors.last(), text);
        QCOMPARE(f.model->FocusIndex(), cell);
        QCOMPARE(f.model->scrollTag(), QString::number(cell));
        QCOMPARE(f.model->blueField(), cellField(cell));

        ScriptedPrompter prompter;
        // With TuFrom and TuTo both 1, Add returns the view to 0, so TuIndex falls back to cell /
        // 30 and the read-out shows the cell's new text.
        f.state.TuFrom = 1;
        f.state.TuTo = 1;
        f.model->Add(prompter);
        QCOMPARE(f.model->scrollValue(), 0);
        QCOMPARE(f.state.TuIndex, cell / 30);
        QCOMPARE(f.mirrors.last(), f.cellText(cell));
        QVERIFY(f.mirrors.last() != text);
    }

    // Before any cell had the focus no group is named by the view; afterwards the recorded cell
    // names the group it shows, also while another field has the focus.
    void followingStartsWithTheFirstFocusedCell()
    {
        // TuIndex stays -1 while no cell has had the focus. Focusing cell 31 at value 2 gives 2 +
        // 1 = 3, and scrolling back to 0 gives 1 even while GCBHText holds the focus and the blue.
        SheetFixture f;
        f.openStored(6, SheetFixture::Open::Modify);
        f.state.TuIndex = -1;
        f.model->setScrollValue(2);
        QCOMPARE(f.state.TuIndex, -1);
        f.model->gotFocus(cellField(31));
        QCOMPARE(f.state.TuIndex, 3);
        f.model->gotFocus(GCBHText);
        f.model->setScrollValue(0);
        QCOMPARE(f.state.TuIndex, 1);
        QCOMPARE(f.model->blueField(), int(GCBHText));
    }

    // Without the ini file, todayText writes year/month/day without padding. With a Short pattern
    // under [Dates] in cfg/Workstation.ini, it uses that pattern, here padded and dash-separated.
    void todayInTheWorkstationsShortForm()
    {
        TempProgramFolder folder;
        const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        QCOMPARE(SheetModel::todayText(clock), QStringLiteral("2024/3/5"));
        folder.put("cfg/Workstation.ini", "[Dates]\nShort=yyyy-MM-dd\n");
        QCOMPARE(SheetModel::todayText(clock), QStringLiteral("2024-03-05"));
    }

    void mirroring()
    {
        SheetFixture f;
        f.openNew();
        f.type(1, "7");
        f.model->editField(GCBHText, "G");
        f.model->gotFocus(DateText);
        f.model->gotFocus(Combo1);
        // The read-out gets the cell's old empty text before the typed "7", then the field's edit,
        // then the date and stage texts as each field takes the focus.
        QCOMPARE(f.mirrors.mid(f.mirrors.size() - 5),
                 (QStringList{"", "7", "G", "2024/3/5", QString::fromUtf8("湿土")}));
    }

    void afterReloadHook()
    {
        // For the density kind the hook runs once after a single cell edit.
        SheetFixture f(3);
        f.openNew();
        int runs = 0;
        f.model->setAfterReloadHook([&runs] { ++runs; });
        f.type(1, "r");
        QCOMPARE(runs, 1);
    }
};

// The model needs no widgets, so QCoreApplication is enough to run the slots.
QTEST_GUILESS_MAIN(TestSheetModel)
#include "tst_sheetmodel.moc"
