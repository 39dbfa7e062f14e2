/*
 * Checks the sheet model's Add step, which numbers a run of groups onward from a source number,
 * and the NumberRun helper that produces those numbers. NumberRun is tested alone: the prefix is
 * kept, the trailing digits are stepped with their width kept, the width grows on a carry, and
 * addDecimal adds an unsigned 64-bit amount to a decimal string of any length. Each sheet test
 * opens a SheetFixture, writes numbers straight into the table, then calls the local add helper.
 * That helper sets the four run ends, queues OK answers on a ScriptedPrompter and runs Add. The
 * tests then compare table cells, LineCount, the scroll range, the shown cells and the messages
 * the prompter recorded.
 */
#include "NumberRun.h"
#include "ScriptedPrompter.h"
#include "SheetFixture.h"
#include "TestSupport.h"

#include <QTest>

using namespace SheetField;

namespace {
// These four texts are matched exactly against the prompter's record; the refusal rows pair the
// Backwards pair with a start after the end, and the Beyond pair with a start past the input
// group.
const QString SampleBackwards =
        QString::fromUtf8("起始位置大于结束位置，土样编号不能完成自加一功能！");
const QString SampleBeyond = QString::fromUtf8("起始位置序号不存在，土样编号不能完成自加一功能！");
const QString BoxBackwards = QString::fromUtf8("起始位置大于结束位置，盒编号不能完成自加一功能！");
const QString BoxBeyond = QString::fromUtf8("起始位置序号不存在，盒编号不能完成自加一功能！");

// The sample numbers of groups 1..count.
QStringList sampleNumbers(const SheetModel &m, int count)
{
    // Row 0 of each group is the only row that carries a sample number, as sampleRun checks, so
    // one cell per group is read.
    QStringList out;
    for (int g = 0; g < count; ++g)
        out << m.table().at(g, 0).SampleNo;
    return out;
}

// The six box numbers of group g (counted from 1), joined by "|".
QString boxNumbers(const SheetModel &m, int g)
{
    QStringList out;
    // g is counted from 1, so group 1 is table index 0; rows that a run does not reach still
    // appear, as empty parts between the bars.
    for (int row = 0; row < SJTable::Rows; ++row)
        out << m.table().at(g - 1, row).BoxNo;
    return out.join(u'|');
}

// "1" for a shown cell, "0" for a hidden one, over the five cells of a row.
QString shownRow(const SheetModel &m, int firstCell)
{
    QString out;
    // firstCell is a flat cell index in the view: five cells per row and 30 per shown group. For
    // example, the second row of the second shown group starts at 30 + 5 = 35.
    for (int c = 0; c < 5; ++c)
        out += m.cell(firstCell + c).shown ? u'1' : u'0';
    return out;
}

// Sets the four shared run ends and runs Add, answering every message box with OK.
void add(SheetFixture &f, ScriptedPrompter &prompter, int tuFrom, int tuTo, int heFrom, int heTo)
{
    // All four ends are written on every call, so a run left at 0 is switched off, as the refusal
    // rows show.
    f.state.TuFrom = tuFrom;
    f.state.TuTo = tuTo;
    f.state.HeFrom = heFrom;
    f.state.HeTo = heTo;
    // Two answers cover the case where both runs are refused and Add shows one message per run.
    for (int i = 0; i < 2; ++i)
        prompter.answer(Prompter::Answer::Ok);
    f.model->Add(prompter);
}

} // namespace

// The sheet's auto-increment: the numbering rule, the two runs, their refusals and the growth.
class TestSheetAdd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once, before any test function.
    void initTestCase() { pinCLocale(); }

    // Each row gives the texts read before 0, 1, 2… calls to advance(). Only a trailing run of
    // ASCII digits is stepped: "A1B9" steps the 9, while "ZK12 ", "ZK" and full-width digits get a
    // "0" appended and count from there.
    void numberRun_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("texts"); // the first numbers of the run, one step apart
        QTest::newRow("prefix and digits") << "ZK12" << QStringList{"ZK12", "ZK13", "ZK14", "ZK15"};
        QTest::newRow("width kept") << "ZK09" << QStringList{"ZK09", "ZK10", "ZK11"};
        QTest::newRow("width grows") << "A99" << QStringList{"A99", "A100", "A101"};
        QTest::newRow("no digits") << "ZK" << QStringList{"ZK0", "ZK1", "ZK2"};
        QTest::newRow("empty") << "" << QStringList{"0", "1", "2"};
        QTest::newRow("digits only") << "123" << QStringList{"123", "124", "125"};
        QTest::newRow("zeros only") << "000" << QStringList{"000", "001", "002"};
        QTest::newRow("carry through zeros") << "H0999" << QStringList{"H0999", "H1000", "H1001"};
        QTest::newRow("digits inside the prefix") << "A1B9" << QStringList{"A1B9", "A1B10"};
        QTest::newRow("blank at the end") << "ZK12 " << QStringList{"ZK12 0", "ZK12 1"};
        QTest::newRow("Chinese prefix") << "土09" << QStringList{"土09", "土10"};
        QTest::newRow("full-width digits are no digits") << "Ｈ１" << QStringList{"Ｈ１0", "Ｈ１1"};
        QTest::newRow("nineteen digits")
                << "ZK99999999999999999"
                << QStringList{"ZK99999999999999999", "ZK100000000000000000"};
        // Forty nines plus one carries into a 41st digit, "T1" followed by forty zeros, so the
        // count cannot be held in any built-in integer.
        QTest::newRow("forty digits")
                << "T" + QString(40, u'9')
                << QStringList{"T" + QString(40, u'9'), "T1" + QString(40, u'0'),
                               "T1" + QString(39, u'0') + "1"};
        // 2^64 − 1 stepped once gives 2^64, one past what a quint64 holds.
        QTest::newRow("past the 64-bit range")
                << "18446744073709551615"
                << QStringList{"18446744073709551615", "18446744073709551616"};
    }
    void numberRun()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, texts);
        NumberRun run(source);
        QStringList got;
        // The text is read before each advance, so the first entry is the source itself, or the
        // source with "0" appended when it has no trailing digits.
        for (int i = 0; i < texts.size(); ++i, run.advance())
            got << run.text();
        QCOMPARE(got, texts);
    }

    // The result drops leading zeros ("007" + 0 gives "7") and reads an empty digit string as
    // zero.
    void addDecimal_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<qulonglong>("amount");
        QTest::addColumn<QString>("sum");
        QTest::newRow("empty is zero") << "" << 0ULL << "0";
        QTest::newRow("zeros dropped") << "007" << 0ULL << "7";
        QTest::newRow("carry into a new digit") << "007" << 993ULL << "1000";
        QTest::newRow("amount longer than digits") << "5" << 123456ULL << "123461";
        QTest::newRow("long digits") << "99999999999999999999" << 1ULL << "100000000000000000000";
        // Adding the largest quint64 to 1 must carry past 64 bits, so the sum is built digit by
        // digit.
        QTest::newRow("largest amount") << "1" << 18446744073709551615ULL << "18446744073709551616";
        QTest::newRow("largest amount twice")
                << "18446744073709551615" << 18446744073709551615ULL << "36893488147419103230";
    }
    void addDecimal()
    {
        QFETCH(QString, digits);
        QFETCH(qulonglong, amount);
        QFETCH(QString, sum);
        QCOMPARE(NumberRun::addDecimal(digits, amount), sum);
        // A run stepped by the amount at once gives the same number as the sum.
        NumberRun run(digits.isEmpty() ? QStringLiteral("P") : QStringLiteral("P") + digits);
        run.advance(amount);
        const QString text = run.text().mid(1);
        // The stepped text keeps the source width and widens only on a carry. For example, "007"
        // advanced by 0 stays "007", 3 characters, while the sum "7" has 1; an empty source gives
        // "0", 1 character.
        QCOMPARE(text.size(), std::max<qsizetype>({sum.size(), digits.size(), 1}));
        // addDecimal with 0 strips the padding, so the padded run text can be compared with the
        // plain sum.
        QCOMPARE(NumberRun::addDecimal(text, 0), sum);
    }

    // from and to are group numbers counted from 1. The source is group from's own number; groups
    // from+1..to get the following numbers; groups outside the run keep theirs. LineCount ends at
    // to + 1 once to passes 3, otherwise 3. scrollMax is LineCount − 3, and the scroll bar shows
    // only when that is above 0.
    void sampleRun_data()
    {
        QTest::addColumn<QStringList>("before"); // sample numbers of the first groups
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("scrollMax");
        QTest::addColumn<bool>("scrollShown");
        QTest::newRow("prefix kept, group after the run untouched")
                << QStringList{"ZK12", "", "", "", "Z"} << 1 << 4
                << QStringList{"ZK12", "ZK13", "ZK14", "ZK15", "Z"} << 5 << 2 << true;
        QTest::newRow("width kept") << QStringList{"ZK09", "a", "b"} << 1 << 3
                                    << QStringList{"ZK09", "ZK10", "ZK11"} << 3 << 0 << false;
        QTest::newRow("width grows") << QStringList{"A99"} << 1 << 3
                                     << QStringList{"A99", "A100", "A101"} << 3 << 0 << false;
        QTest::newRow("source without digits")
                << QStringList{"ZK"} << 1 << 3 << QStringList{"ZK0", "ZK1", "ZK2"} << 3 << 0
                << false;
        QTest::newRow("empty source")
                << QStringList{} << 1 << 3 << QStringList{"0", "1", "2"} << 3 << 0 << false;
        QTest::newRow("digits only") << QStringList{"123"} << 1 << 3
                                     << QStringList{"123", "124", "125"} << 3 << 0 << false;
        QTest::newRow("run in the middle")
                << QStringList{"x", "S5", "y", "z", "w"} << 2 << 4
                << QStringList{"x", "S5", "S6", "S7", "w"} << 5 << 2 << true;
        // With from equal to to there is nothing after the source, so all groups stay as they
        // were.
        QTest::newRow("run of one group") << QStringList{"a", "Q07", "b"} << 2 << 2
                                          << QStringList{"a", "Q07", "b"} << 3 << 0 << false;
        // A source without digits is itself rewritten: group 2's "K" becomes "K0".
        QTest::newRow("first group re-padded")
                << QStringList{"", "K"} << 2 << 3 << QStringList{"", "K0", "K1"} << 3 << 0 << false;
        QTest::newRow("1 to 10 on a new sheet")
                << QStringList{"T1"} << 1 << 10
                << QStringList{"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", ""}
                << 11 << 8 << true;
        // On a new three-group sheet, group 4 is the input group and an accepted start; its empty
        // number counts from "0".
        QTest::newRow("starting at the group after the input group")
                << QStringList{} << 4 << 6 << QStringList{"", "", "", "0", "1", "2", ""} << 7 << 4
                << true;
        QTest::newRow("nineteen digits")
                << QStringList{"ZK99999999999999999"} << 1 << 2
                << QStringList{"ZK99999999999999999", "ZK100000000000000000", ""} << 3 << 0
                << false;
    }
    void sampleRun()
    {
        QFETCH(QStringList, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, after);
        QFETCH(int, lineCount);
        QFETCH(int, scrollMax);
        QFETCH(bool, scrollShown);
        SheetFixture f;
        f.openNew();
        // The numbers are written straight into the table before Add runs.
        for (int g = 0; g < before.size(); ++g)
            f.model->table().at(g, 0).SampleNo = before.at(g);
        ScriptedPrompter prompter;
        add(f, prompter, from, to, 0, 0);
        // A valid run shows no message.
        QCOMPARE(prompter.asked().size(), 0);
        QCOMPARE(sampleNumbers(*f.model, after.size()), after);
        QCOMPARE(f.model->LineCount, lineCount);
        QCOMPARE(f.model->scrollMax(), scrollMax);
        QCOMPARE(f.model->scrollVisible(), scrollShown);
        QCOMPARE(f.model->scrollValue(), 0);
        // The view shows the first groups with their new numbers.
        QCOMPARE(f.labels(), QStringList({"00001", "00002", "00003"}));
        // value() gives an empty string where after is shorter than the three shown groups.
        for (int v = 0; v < 3; ++v)
            QCOMPARE(f.cellText(v * 30), after.value(v));
        // Only row 0 holds a sample number.
        for (int g = 0; g < lineCount; ++g) {
            for (int row = 1; row < SJTable::Rows; ++row)
                QCOMPARE(f.model->table().at(g, row).SampleNo, QString());
        }
    }

    // parallelIndex selects how many rows per group take a box number (index + 1). The numbering
    // runs across those rows, then on to the next group; rows beyond the count keep "k". For
    // example, index 5 from "B98" over groups 2–3 gives the twelve numbers B98 to B109.
    void boxRun_data()
    {
        QTest::addColumn<int>("parallelIndex");
        QTest::addColumn<QString>("source"); // box number of the run's first group, row 0
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("groups"); // box numbers of groups 1..4, rows joined by "|"
        const QString k = QStringLiteral("k");
        QTest::newRow("3个土样") << 2 << "H1" << 1 << 2
                                 << QStringList{"H1|H2|H3|k|k|k", "H4|H5|H6|k|k|k", "k|k|k|k|k|k",
                                                "k|k|k|k|k|k"};
        QTest::newRow("1个土样") << 0 << "H1" << 1 << 3
                                 << QStringList{"H1|k|k|k|k|k", "H2|k|k|k|k|k", "H3|k|k|k|k|k",
                                                "k|k|k|k|k|k"};
        QTest::newRow("6个土样 from group 2 with a carry")
                << 5 << "B98" << 2 << 3
                << QStringList{"k|k|k|k|k|k", "B98|B99|B100|B101|B102|B103",
                               "B104|B105|B106|B107|B108|B109", "k|k|k|k|k|k"};
        QTest::newRow("2个土样 digits only, width kept")
                << 1 << "09" << 1 << 3
                << QStringList{"09|10|k|k|k|k", "11|12|k|k|k|k", "13|14|k|k|k|k", "k|k|k|k|k|k"};
        QTest::newRow("4个土样 without digits")
                << 3 << "环" << 4 << 4
                << QStringList{"k|k|k|k|k|k", "k|k|k|k|k|k", "k|k|k|k|k|k", "环0|环1|环2|环3|k|k"};
    }
    void boxRun()
    {
        QFETCH(int, parallelIndex);
        QFETCH(QString, source);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, groups);
        SheetFixture f;
        f.openNew();
        f.model->selectParallelCount(parallelIndex);
        // Every box cell of groups 1–4 starts as "k", so any cell Add did not write stays visible
        // as "k".
        for (int g = 0; g < 4; ++g) {
            for (int row = 0; row < SJTable::Rows; ++row)
                f.model->table().at(g, row).BoxNo = QStringLiteral("k");
        }
        // The source goes in row 0 of the run's first group.
        f.model->table().at(from - 1, 0).BoxNo = source;
        ScriptedPrompter prompter;
        // Both sample ends are 0, so only the box run is active.
        add(f, prompter, 0, 0, from, to);
        QCOMPARE(prompter.asked().size(), 0);
        for (int g = 1; g <= groups.size(); ++g)
            QCOMPARE(boxNumbers(*f.model, g), groups.at(g - 1));
        // No sample number was touched.
        QCOMPARE(sampleNumbers(*f.model, 4), QStringList({"", "", "", ""}));
        // The sheet grows to to + 1 groups only when to passes the three groups of a new sheet.
        QCOMPARE(f.model->LineCount, to > 3 ? to + 1 : 3);
    }

    // A project whose parallel count is none of the six has no rows in use for the box run.
    void boxRunWithoutParallelCount()
    {
        // Stored groups carry S and B numbers by group, as modifyMode and viewAfterAdd also show.
        // The expected values here are those stored numbers in row 0, with rows 1–5 empty, while
        // the sample run still numbers.
        SheetFixture f;
        f.openStored(2, SheetFixture::Open::Continue, -1);
        QCOMPARE(f.model->parallelIndex(), -1);
        ScriptedPrompter prompter;
        add(f, prompter, 1, 2, 1, 2);
        QCOMPARE(boxNumbers(*f.model, 1), QStringLiteral("B1|||||"));
        QCOMPARE(boxNumbers(*f.model, 2), QStringLiteral("B2|||||"));
        QCOMPARE(sampleNumbers(*f.model, 2), QStringList({"S1", "S2"}));
    }

    // Sample messages come before box messages. Each refused run leaves its groups empty.
    // LineCount becomes the larger to + 1 once a to end passes 3, even if that run was refused or
    // switched off. For example, box ends 9 and 10 give 11, while a backwards sample run ending at
    // 3 leaves 3.
    void refusals_data()
    {
        QTest::addColumn<int>("tuFrom");
        QTest::addColumn<int>("tuTo");
        QTest::addColumn<int>("heFrom");
        QTest::addColumn<int>("heTo");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("samplesNumbered");
        QTest::addColumn<bool>("boxesNumbered");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("sample run backwards")
                << 5 << 3 << 0 << 0 << QStringList{SampleBackwards} << false << false << 3;
        QTest::newRow("sample run beyond the input group, the sheet grows all the same")
                << 5 << 6 << 0 << 0 << QStringList{SampleBeyond} << false << false << 7;
        QTest::newRow("box run backwards")
                << 0 << 0 << 4 << 2 << QStringList{BoxBackwards} << false << false << 3;
        QTest::newRow("box run beyond the input group")
                << 0 << 0 << 6 << 8 << QStringList{BoxBeyond} << false << false << 9;
        QTest::newRow("both refused, sample message first")
                << 3 << 2 << 9 << 10 << QStringList{SampleBackwards, BoxBeyond} << false << false
                << 11;
        QTest::newRow("sample run refused, box run numbers")
                << 3 << 1 << 1 << 2 << QStringList{SampleBackwards} << false << true << 3;
        QTest::newRow("box run refused, sample run numbers")
                << 1 << 2 << 2 << 1 << QStringList{BoxBackwards} << true << false << 3;
        QTest::newRow("a run with one end 0 is off, its end still counts")
                << 0 << 5 << 0 << 0 << QStringList{} << false << false << 6;
        QTest::newRow("both runs off") << 0 << 0 << 0 << 0 << QStringList{} << false << false << 3;
    }
    void refusals()
    {
        QFETCH(int, tuFrom);
        QFETCH(int, tuTo);
        QFETCH(int, heFrom);
        QFETCH(int, heTo);
        QFETCH(QStringList, messages);
        QFETCH(bool, samplesNumbered);
        QFETCH(bool, boxesNumbered);
        QFETCH(int, lineCount);
        SheetFixture f;
        f.openNew();
        // Index 0 means one box row per group, so an accepted box run from group 1 to group 2 puts
        // "H2" in row 0 of group 2.
        f.model->selectParallelCount(0);
        f.model->table().at(0, 0).SampleNo = QStringLiteral("S1");
        f.model->table().at(0, 0).BoxNo = QStringLiteral("H1");
        ScriptedPrompter prompter;
        add(f, prompter, tuFrom, tuTo, heFrom, heTo);
        // askedTexts keeps the order in which the messages were asked.
        QCOMPARE(prompter.askedTexts(), messages);
        for (const Prompter::Message &message : prompter.asked()) {
            QCOMPARE(message.title, QString::fromUtf8("提示"));
            QCOMPARE(message.buttons, Prompter::Buttons::Ok);
            QCOMPARE(message.icon, Prompter::Icon::None);
        }
        QCOMPARE(prompter.unexpected(), 0);
        QCOMPARE(f.model->table().at(1, 0).SampleNo,
                 samplesNumbered ? QStringLiteral("S2") : QString());
        QCOMPARE(f.model->table().at(1, 0).BoxNo, boxesNumbered ? QStringLiteral("H2") : QString());
        QCOMPARE(f.model->table().at(0, 0).SampleNo, QStringLiteral("S1"));
        QCOMPARE(f.model->table().at(0, 0).BoxNo, QStringLiteral("H1"));
        QCOMPARE(f.model->LineCount, lineCount);
        // The scroll range is LineCount − 3, never below 0.
        QCOMPARE(f.model->scrollMax(), std::max(lineCount - 3, 0));
        QCOMPARE(f.model->scrollVisible(), lineCount > 3);
        // The groups beyond the old ones are opened empty.
        for (int g = 3; g < lineCount; ++g) {
            QCOMPARE(f.model->table().at(g, 0).SampleNo, QString());
            QCOMPARE(f.model->table().at(g, 0).BoxNo, QString());
        }
    }

    // The whole table: 2999 groups numbered and in use, one input group after them, and a
    // scroll range that ends one position short.
    void wholeSheet()
    {
        // A new sheet numbers six box rows per group: group 2999 ends at 2999 × 6 = 17994.
        SheetFixture f;
        f.openNew();
        f.model->table().at(0, 0).SampleNo = QStringLiteral("S1");
        f.model->table().at(0, 0).BoxNo = QStringLiteral("H1");
        ScriptedPrompter prompter;
        add(f, prompter, 1, 2999, 1, 2999);
        QCOMPARE(prompter.asked().size(), 0);
        SheetModel &m = *f.model;
        QCOMPARE(m.LineCount, 3000);
        // The input group is group 3000, yet scrollMax is 2996, not 3000 − 3, so the last position
        // shows groups 2997–2999 and never the input group.
        QCOMPARE(m.scrollMax(), 2996);
        QVERIFY(m.scrollVisible());
        QCOMPARE(m.scrollValue(), 0);
        QCOMPARE(f.labels(), QStringList({"00001", "00002", "00003"}));
        QCOMPARE(f.cellText(0), QStringLiteral("S1"));
        // Cell 1 of a row is its box number: cell 26 is row 5 of the first shown group, the sixth
        // box, "H6".
        QCOMPARE(f.cellText(5 * 5 + 1), QStringLiteral("H6"));
        QCOMPARE(f.cellText(30), QStringLiteral("S2"));
        QCOMPARE(f.cellText(31), QStringLiteral("H7"));
        QCOMPARE(m.table().at(2998, 0).SampleNo, QStringLiteral("S2999"));
        QCOMPARE(boxNumbers(m, 2999), QStringLiteral("H17989|H17990|H17991|H17992|H17993|H17994"));
        QCOMPARE(m.table().at(2999, 0).SampleNo, QString());
        QCOMPARE(boxNumbers(m, 3000), QStringLiteral("|||||"));
        for (int g = 0; g < 2999; ++g)
            QCOMPARE(m.table().at(g, 0).SampleNo, QStringLiteral("S%1").arg(g + 1));
        // The last position shows groups 2997..2999.
        m.setScrollValue(100000);
        QCOMPARE(m.scrollValue(), 2996);
        QCOMPARE(f.labels(), QStringList({"02997", "02998", "02999"}));
        QCOMPARE(f.cellText(60), QStringLiteral("S2999"));
        QCOMPARE(f.cellText(60 + 5 * 5 + 1), QStringLiteral("H17994"));
    }

    // A new run over a sheet already at its end keeps LineCount at 3000.
    void wholeSheetAgain()
    {
        // Group 1 of a new sheet is empty, so the first run counts from "0" and group 2999 gets
        // "2998".
        SheetFixture f;
        f.openNew();
        ScriptedPrompter prompter;
        add(f, prompter, 1, 2999, 0, 0);
        // Renumbering groups 2990–2999 from "2989" gives the same numbers again. The box run of
        // one group changes nothing, and LineCount must not grow past 3000.
        add(f, prompter, 2990, 2999, 2999, 2999);
        QCOMPARE(prompter.asked().size(), 0);
        QCOMPARE(f.model->LineCount, 3000);
        QCOMPARE(f.model->scrollMax(), 2996);
        QCOMPARE(f.model->table().at(2998, 0).SampleNo, QStringLiteral("2998"));
    }

    // The view goes to the first group, drawn from the table; the focused group shows its new
    // numbers when it comes back into view, and IsEdited is as it was.
    void viewAfterAdd()
    {
        // The ten stored groups hold S and B numbers; the view is scrolled to show groups 6–8.
        SheetFixture f;
        f.openStored(10);
        SheetModel &m = *f.model;
        m.setScrollValue(5);
        // Written straight into the table, so the view does not show it until it is drawn again.
        m.table().at(0, 0).SampleNo = QStringLiteral("K20");
        QCOMPARE(f.labels(), QStringList({"00006", "00007", "00008"}));
        // Typing into cell 1 of the first shown group edits the box number of group 6.
        f.type(1, QStringLiteral("X"));
        QCOMPARE(m.table().at(5, 0).BoxNo, QStringLiteral("B6X"));
        QVERIFY(m.IsEdited());
        m.markUnchanged();
        // The focus-move count before Add, so that Add can be shown to move no focus.
        const int focusMoves = f.focusMoves.size();
        ScriptedPrompter prompter;
        add(f, prompter, 1, 10, 0, 0);
        QCOMPARE(m.scrollValue(), 0);
        QCOMPARE(f.labels(), QStringList({"00001", "00002", "00003"}));
        QCOMPARE(f.cellText(0), QStringLiteral("K20"));
        QCOMPARE(f.cellText(30), QStringLiteral("K21"));
        // Add leaves IsEdited alone, as editedFlagKept also shows, but it does mark the sheet
        // dirty.
        QVERIFY(m.IsEdited());
        QVERIFY(m.IsDirty());
        QCOMPARE(f.focusMoves.size(), focusMoves);
        QCOMPARE(m.LineCount, 11);
        m.setScrollValue(5);
        // Group 6 is five steps after "K20", so "K25" appears when the group is scrolled back into
        // view; the typed "B6X" is kept.
        QCOMPARE(f.cellText(0), QStringLiteral("K25"));
        QCOMPARE(f.cellText(1), QStringLiteral("B6X"));
        QCOMPARE(m.table().at(5, 0).SampleNo, QStringLiteral("K25"));
        QCOMPARE(m.table().at(5, 0).BoxNo, QStringLiteral("B6X"));
    }

    void editedFlagKept()
    {
        SheetFixture f;
        f.openNew();
        QVERIFY(!f.model->IsEdited());
        ScriptedPrompter prompter;
        // The source is placed in the table directly, so no view edit sets IsEdited.
        f.model->table().at(0, 0).SampleNo = QStringLiteral("A1");
        add(f, prompter, 1, 3, 0, 0);
        QVERIFY(!f.model->IsEdited());
        QVERIFY(f.model->IsDirty());
        // Cell 60 is the third shown group: "A1" stepped twice gives "A3".
        QCOMPARE(f.cellText(60), QStringLiteral("A3"));
    }

    // Nothing numbered and nothing moved: no cell changes, so the sheet is not marked changed.
    void nothingToDraw()
    {
        // A new sheet starts clean, so any change in the dirty flag comes from Add.
        SheetFixture f;
        f.openNew();
        QVERIFY(!f.model->IsDirty());
        ScriptedPrompter prompter;
        // The backwards run is refused with its message, and no cell is written.
        add(f, prompter, 3, 1, 0, 0);
        QCOMPARE(prompter.askedTexts(), QStringList{SampleBackwards});
        QVERIFY(!f.model->IsDirty());
    }

    void modifyMode()
    {
        SheetFixture f;
        // A stored sheet opened for Modify starts at its own 5 groups, not 3.
        f.openStored(5, SheetFixture::Open::Modify);
        QCOMPARE(f.model->LineCount, 5);
        ScriptedPrompter prompter;
        add(f, prompter, 1, 8, 0, 0);
        QCOMPARE(sampleNumbers(*f.model, 9),
                 QStringList({"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", ""}));
        // The run ends at 8, giving 8 + 1 = 9 groups and a scroll range of 9 − 3 = 6.
        QCOMPARE(f.model->LineCount, 9);
        QCOMPARE(f.model->scrollMax(), 6);
    }

    void columnsHiddenAgain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("firstRow"); // shown cells of a group's first row
        // kind picks the fixture's sheet type. Each pattern gives the first row's five cells: "1"
        // shown, "0" hidden.
        QTest::newRow("water content") << 0 << "11011";
        QTest::newRow("liquid limit") << 1 << "11011";
        QTest::newRow("plastic limit") << 2 << "11011";
        QTest::newRow("density") << 3 << "11010";
        QTest::newRow("specific gravity") << 4 << "11011";
        QTest::newRow("combined") << 5 << "11111";
    }
    void columnsHiddenAgain()
    {
        QFETCH(int, kind);
        QFETCH(QString, firstRow);
        SheetFixture f(kind);
        f.openNew();
        // Both calls pass true before Add; the expected patterns are what Add leaves shown.
        f.model->RuTuShenDuShowed(true);
        f.model->GanTuShowed(true);
        ScriptedPrompter prompter;
        add(f, prompter, 1, 2, 1, 2);
        for (int v = 0; v < 3; ++v) {
            QCOMPARE(shownRow(*f.model, v * 30), firstRow);
            QString later = firstRow;
            // Rows after the first hide cell 0, since only row 0 holds a sample number.
            later[0] = u'0';
            for (int row = 1; row < 6; ++row)
                QCOMPARE(shownRow(*f.model, v * 30 + row * 5), later);
        }
    }
};

// This runs the tests under a QCoreApplication, without a GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSheetAdd)
#include "tst_sheetadd.moc"
