/*
 * Checks the free functions in TextRoutines and the shared TongYongBianLiang object through
 * data-driven QTest rows. Most rows pin edge cases of parsing and formatting: which characters
 * count as digits or blanks, how halves round, and where long text is cut. AskContinueSampling is
 * driven through a ScriptedPrompter that returns a preset answer and records each message asked.
 * The test then checks both the prompt and the state changes. The last test works on the
 * process-wide instance and resets it.
 */
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <QTest>

using namespace TextRoutines;

// The shared text routines and the shared state object.
class TestTextRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // GetSuffix takes the trailing run of ASCII digits and GetPrefix everything before it, so the
    // two rejoin to the input. A point or blank ends the run ("1.25" splits after "1."), and
    // full-width digits are not part of it.
    void prefixAndSuffix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("ZK12") << "ZK12"
                              << "ZK"
                              << "12";
        QTest::newRow("A1B2") << "A1B2"
                              << "A1B"
                              << "2";
        QTest::newRow("digits only") << "123"
                                     << ""
                                     << "123";
        QTest::newRow("letters only") << "AB"
                                      << "AB"
                                      << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("chinese") << QString::fromUtf8("土12") << QString::fromUtf8("土") << "12";
        QTest::newRow("full-width digits are not digits")
                << QString::fromUtf8("A１２") << QString::fromUtf8("A１２") << "";
        QTest::newRow("point") << "1.25"
                               << "1."
                               << "25";
        QTest::newRow("blank") << "K 7"
                               << "K "
                               << "7";
    }
    void prefixAndSuffix()
    {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QCOMPARE(GetPrefix(text), prefix);
        QCOMPARE(GetSuffix(text), suffix);
        QCOMPARE(GetPrefix(text) + GetSuffix(text), text);
    }

    // IsNotNumber is a character test, not a parse. Text made only of ASCII digits and points
    // counts as a number, even "." and "1.2.3". Empty text, or any blank, sign, comma, letter or
    // full-width digit, makes it not a number.
    void isNotNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notNumber");
        QTest::newRow("12.35") << "12.35" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("lone point") << "." << false;
        QTest::newRow("1.2.3") << "1.2.3" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("negative") << "-12.35" << true;
        QTest::newRow("comma") << "12,35" << true;
        QTest::newRow("exponent") << "1e5" << true;
        QTest::newRow("leading blank") << " 12" << true;
        QTest::newRow("full-width digits") << QString::fromUtf8("１２") << true;
        QTest::newRow("chinese") << QString::fromUtf8("克") << true;
    }
    void isNotNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, notNumber);
        QCOMPARE(IsNotNumber(text), notNumber);
    }

    // ChuLiString turns comma-separated decimal codes into characters. Blanks around each part are
    // allowed but a tab is not, and codes must lie in 0..255. Fractions round half to even: 80.5
    // gives 80, 79.5 gives 80, 80.51 gives 81. An empty part, a trailing comma or any bad part
    // gives no value at all, while empty input gives an empty string.
    void chuLiString_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("chars");
        QTest::newRow("two codes") << "27,112" << true << QString(QChar(27)) + QChar(112);
        QTest::newRow("one code") << "3" << true << QString(QChar(3));
        QTest::newRow("P CR LF") << "80,13,10" << true << QStringLiteral("P\r\n");
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("blanks around") << " 27 , 80 " << true << QString(QChar(27)) + QChar(80);
        QTest::newRow("half to even down") << "80.5" << true << QStringLiteral("P");
        QTest::newRow("half to even up") << "80.51" << true << QStringLiteral("Q");
        QTest::newRow("half to even odd") << "79.5" << true << QStringLiteral("P");
        QTest::newRow("high code") << "255" << true << QString(QChar(255));
        QTest::newRow("empty part") << "27,,80" << false << "";
        QTest::newRow("trailing comma") << "27," << false << "";
        QTest::newRow("comma only") << "," << false << "";
        QTest::newRow("letters") << "x" << false << "";
        QTest::newRow("too big") << "256" << false << "";
        QTest::newRow("negative") << "-1" << false << "";
        QTest::newRow("tab inside") << "27\t" << false << "";
        QTest::newRow("full-width digits") << QString::fromUtf8("２７") << false << "";
    }
    void chuLiString()
    {
        QFETCH(QString, codes);
        QFETCH(bool, ok);
        QFETCH(QString, chars);
        // has_value separates a rejected line from a valid empty one, so chars is compared only
        // when the row is accepted.
        const std::optional<QString> result = ChuLiString(codes);
        QCOMPARE(result.has_value(), ok);
        if (ok)
            QCOMPARE(*result, chars);
    }

    // Only U+0020 is trimmed; tabs and the ideographic space stay, and all-blank text comes back
    // empty.
    void trimsOnlySpaces()
    {
        QCOMPARE(trimBlanks("  a b  "), QStringLiteral("a b"));
        QCOMPARE(trimBlanks("\ta\t"), QStringLiteral("\ta\t"));
        QCOMPARE(trimBlanks(QString::fromUtf8("　a")), QString::fromUtf8("　a"));
        QCOMPARE(trimBlanks("   "), QString());
    }

    // Lines of up to 40 UTF-16 units are quoted whole, and longer ones keep 40 units plus an
    // ellipsis. A surrogate pair that would straddle the cut is dropped whole (39 units plus a
    // pair give 39 units). A pair ending exactly at unit 40 is kept.
    void quotedLinesAreShort_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("quoted");
        const QString forty(40, u'7');
        QTest::newRow("short line whole") << "27,,80"
                                          << "27,,80";
        QTest::newRow("forty characters whole") << forty << forty;
        QTest::newRow("forty-one cut") << forty + u'8' << forty + QChar(0x2026);
        QTest::newRow("two megabytes cut")
                << QString(2 * 1024 * 1024, u'9') << QString(40, u'9') + QChar(0x2026);
        const QString wide = QString::fromUtf8("𠀀"); // two code units
        QTest::newRow("pair not split")
                << QString(39, u'a') + wide + u'b' << QString(39, u'a') + QChar(0x2026);
        QTest::newRow("pair kept whole")
                << QString(38, u'a') + wide + u'b' << QString(38, u'a') + wide + QChar(0x2026);
    }
    void quotedLinesAreShort()
    {
        QFETCH(QString, line);
        QFETCH(QString, quoted);
        QCOMPARE(TextRoutines::quoted(line), quoted);
    }

    // leadingNumber skips leading blanks, reads an optional sign, digits and a point, and ignores
    // what follows; no digits give 0. leadingInteger rounds that value half to even (2.5 gives 2,
    // 3.5 gives 4, .5 gives 0). Anything above the int range is clamped to INT_MAX.
    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("integer");
        QTest::newRow("plain") << "15" << 15.0 << 15;
        QTest::newRow("blanks and tail") << "  3 " << 3.0 << 3;
        QTest::newRow("tab after") << "2\t" << 2.0 << 2;
        QTest::newRow("minus one") << "-1 " << -1.0 << -1;
        QTest::newRow("none") << "abc" << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        QTest::newRow("half even down") << "2.5" << 2.5 << 2;
        QTest::newRow("half even up") << "3.5" << 3.5 << 4;
        QTest::newRow("letters after") << "12.7kg" << 12.7 << 13;
        QTest::newRow("point first") << ".5" << 0.5 << 0;
        QTest::newRow("lone sign") << "-" << 0.0 << 0;
        QTest::newRow("huge") << "99999999999999" << 99999999999999.0 << INT_MAX;
        QTest::newRow("leading zeros") << "00151" << 151.0 << 151;
        QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345.0 << INT_MAX;
        QTest::newRow("sixteen digits") << "1234567890123456" << 1234567890123456.0 << INT_MAX;
        QTest::newRow("point after") << "7." << 7.0 << 7;
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, integer);
        QCOMPARE(leadingNumber(text), number);
        QCOMPARE(leadingInteger(text), integer);
    }

    // fixedDecimals rounds the decimal digits as written, half to even, so 2.675 gives 2.68 even
    // though the nearest double lies below the half. A carry runs through nines (99.995 gives
    // 100.00) and leading zeros go. Text after the number is ignored, and no number gives zero
    // with the requested decimals. A negative that rounds to zero loses its sign, and 20 integer
    // digits survive where a double would not.
    void fixedDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("exact") << "12.35" << 2 << "12.35";
        QTest::newRow("padded") << "12.3" << 2 << "12.30";
        QTest::newRow("whole number") << "7" << 3 << "7.000";
        QTest::newRow("half to even, down") << "0.125" << 2 << "0.12";
        QTest::newRow("half to even, up") << "0.135" << 2 << "0.14";
        QTest::newRow("decimal half, not the binary value") << "2.675" << 2 << "2.68";
        QTest::newRow("above half") << "0.1251" << 2 << "0.13";
        QTest::newRow("below half") << "0.1249" << 2 << "0.12";
        QTest::newRow("three decimals, half to even") << "0.0625" << 3 << "0.062";
        QTest::newRow("carry through nines") << "99.995" << 2 << "100.00";
        QTest::newRow("leading zeros dropped") << "012.35" << 2 << "12.35";
        QTest::newRow("point first") << ".35" << 2 << "0.35";
        QTest::newRow("blanks and unit after") << "  12.345 g" << 2 << "12.34";
        QTest::newRow("none") << "OL" << 2 << "0.00";
        QTest::newRow("empty") << "" << 3 << "0.000";
        QTest::newRow("negative") << "-1.255" << 2 << "-1.26";
        QTest::newRow("negative rounds to zero") << "-0.001" << 2 << "0.00";
        QTest::newRow("longer than a double holds")
                << "12345678901234567890.125" << 2 << "12345678901234567890.12";
    }
    void fixedDecimals()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, fixed);
        QCOMPARE(TextRoutines::fixedDecimals(text, decimals), fixed);
    }

    // Yes clears both flags and sets the first state text, and No sets IsModify and the second
    // text. Cancel sets IsCancelCaiYang and leaves IsModify and the state as they were.
    void askContinueSampling_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("state");
        QTest::newRow("yes continues")
                << int(Prompter::Answer::Yes) << false << false << QString::fromUtf8("原始");
        QTest::newRow("no modifies")
                << int(Prompter::Answer::No) << false << true << QString::fromUtf8("修改");
        QTest::newRow("cancel keeps")
                << int(Prompter::Answer::Cancel) << true << true << QStringLiteral("before");
    }
    void askContinueSampling()
    {
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        QFETCH(bool, modify);
        QFETCH(QString, state);
        TongYongBianLiang s;
        s.IsModify = true;
        s.GongChengState = QStringLiteral("before");
        // IsCancelCaiYang starts opposite to the expected result, so each row proves the flag is
        // written rather than left alone.
        s.IsCancelCaiYang = !cancelled;
        ScriptedPrompter p;
        p.answer(Prompter::Answer(answer));
        AskContinueSampling(p, s);
        // Exactly one prompt is shown, with the fixed title and text, three buttons, no icon and
        // Yes as default.
        QCOMPARE(p.asked().size(), 1);
        const Prompter::Message &m = p.asked().first();
        QCOMPARE(m.title, QString::fromUtf8("提示"));
        QCOMPARE(m.text, QString::fromUtf8("是否继续采样?"));
        QCOMPARE(m.buttons, Prompter::Buttons::YesNoCancel);
        QCOMPARE(m.icon, Prompter::Icon::None);
        QCOMPARE(m.defaultAnswer, Prompter::Answer::Yes);
        QCOMPARE(s.IsCancelCaiYang, cancelled);
        QCOMPARE(s.IsModify, modify);
        QCOMPARE(s.GongChengState, state);
    }

    // instance returns the same object on each call, so values set here stay until reset. reset
    // must clear the balance number, readings, counts and list, and leave AskExitAfterStore false.
    void sharedStateResets()
    {
        TongYongBianLiang &s = TongYongBianLiang::instance();
        s.CurrentBalanceNo = 6;
        s.Readings[1] = QStringLiteral("12.35");
        s.ParallelCountByKind[2] = 4;
        s.GongChengML.append(MLItem());
        QCOMPARE(&TongYongBianLiang::instance(), &s);
        s.reset();
        QCOMPARE(s.CurrentBalanceNo, 0);
        QVERIFY(s.Readings[1].isEmpty());
        QCOMPARE(s.ParallelCountByKind[2], quint8(0));
        QVERIFY(s.GongChengML.isEmpty());
        QVERIFY(!s.AskExitAfterStore);
    }
};

QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
