/*
 * Checks the settings files byte for byte, in a temporary program folder for each test. ConfigFile
 * reads and writes Config.set, AnotherFile handles AnotherN.set, PxFile the counts at the head of
 * PX.set, and StartupSettings::ReadSetup turns Config.set into the BalanceSettings of a
 * TongYongBianLiang. sampleConfigLines is the shared input: three balances of fourteen lines each
 * (a bracketed name, seven list positions and six texts), followed by three model lines. Damaged
 * files read as far as they go, and failed writes report an error and keep the old file.
 */
#include "AnotherFile.h"
#include "ConfigFile.h"
#include "PxFile.h"
#include "StartupSettings.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"

#include <QFileInfo>
#include <QTest>

namespace {
// A Config.set as the settings dialog writes it: every list position used somewhere, a continuous
// balance, a Chinese reserved text and a custom model.
QStringList sampleConfigLines()
{
    // The lines after each name line hold, in order: the port, the card channel, parity enabled,
    // parity type, stop bits, data bits and the precision position. Then come the baud, sign
    // width, number width, unit width, request command and reserved texts. Balances start at
    // indexes 0, 14 and 28, and the model lines sit at 42 to 44.
    return {QString::fromUtf8("[一号天平]"),
            "0",
            "0",
            "1",
            "0",
            "0",
            "2",
            "0",
            "1200",
            "1",
            "8",
            "3",
            "27,112",
            QString::fromUtf8("备用（甲）"),
            QString::fromUtf8("[二号天平]"),
            "15",
            "5",
            "0",
            "1",
            "1",
            "3",
            "1",
            "9600",
            "2",
            "9",
            "4",
            "",
            "",
            QString::fromUtf8("[三号天平]"),
            "-1",
            "3",
            "1",
            "1",
            "0",
            "1",
            "-1",
            "4800",
            "0",
            "10",
            "2",
            "80,13,10",
            "x",
            " 3 ",
            " 9 ",
            "-1 "};
}
} // namespace

// Config.set, AnotherN.set and PX.set: byte-exact reading and writing, damaged files, failures.
class TestSettingsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void configRoundTripIsByteIdentical()
    {
        TempProgramFolder folder;
        const QByteArray original = gbkLines(sampleConfigLines());
        folder.put("cfg/Config.set", original);
        ConfigFile config;
        // ConfigFile keeps positions as raw list indexes (port 15, -1 for none); the shift to port
        // numbers happens in ReadSetup.
        QVERIFY(ConfigFile::read(&config));
        QCOMPARE(config.balances[0].texts[ConfigFile::Reserved], QString::fromUtf8("备用（甲）"));
        QCOMPARE(config.balances[1].positions[ConfigFile::Port], 15);
        QCOMPARE(config.balances[2].positions[ConfigFile::Port], -1);
        // The model lines ' 3 ', ' 9 ' and '-1 ' read as plain numbers, and write puts the spaces
        // back, so the bytes match.
        QCOMPARE(config.models, (std::array<int, 3>{3, 9, -1}));
        QVERIFY(config.write());
        QCOMPARE(folder.bytes("cfg/Config.set"), original);
    }

    void writeTrimsTextsAndKeepsLinesInPlace()
    {
        TempProgramFolder folder;
        ConfigFile config = ConfigFile::fromLines(sampleConfigLines());
        config.balances[0].texts[ConfigFile::Baud] = QStringLiteral("  1200  ");
        config.balances[0].texts[ConfigFile::Reserved] = QString::fromUtf8("a\r\nb한");
        QVERIFY(config.write());
        QStringList lines = sampleConfigLines();
        // Texts are trimmed on write, line breaks inside a text are dropped so each value keeps
        // its own line, and the Hangul 한 is written as ?.
        lines[8] = QStringLiteral("1200");
        lines[13] = QStringLiteral("ab?");
        QCOMPARE(folder.bytes("cfg/Config.set"), gbkLines(lines));
    }

    void damagedConfigReadsAsFarAsItGoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("port1");
        QTest::addColumn<QString>("baud1");
        QTest::addColumn<int>("model3");
        // read succeeds for every row, and whatever is missing or unparsable reads as 0 or empty.
        // LF-only line ends still split lines, a tab after a number is ignored, and an empty file
        // gives all zeros.
        QTest::newRow("lf line ends")
                << QByteArray("[x]\n3\n0\n0\n0\n0\n3\n0\n2400\n") << 3 << "2400" << 0;
        QTest::newRow("tab after number") << QByteArray("[x]\r\n4\t\r\n") << 4 << "" << 0;
        QTest::newRow("empty file") << QByteArray() << 0 << "" << 0;
        QTest::newRow("garbage position") << QByteArray("[x]\r\nabc\r\n") << 0 << "" << 0;
    }
    void damagedConfigReadsAsFarAsItGoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, port1);
        QFETCH(QString, baud1);
        QFETCH(int, model3);
        TempProgramFolder folder;
        folder.put("cfg/Config.set", bytes);
        ConfigFile config;
        QVERIFY(ConfigFile::read(&config));
        QCOMPARE(config.balances[0].positions[ConfigFile::Port], port1);
        QCOMPARE(config.balances[0].texts[ConfigFile::Baud], baud1);
        QCOMPARE(config.models[2], model3);
    }

    void startupReadsBalancesAndNeverRewrites()
    {
        TempProgramFolder folder;
        const QByteArray original = gbkLines(sampleConfigLines());
        folder.put("cfg/Config.set", original);
        const QDateTime modified = QFileInfo(folder.file("cfg/Config.set")).lastModified();
        TongYongBianLiang state;
        // For balance 1, port index 0 becomes ComPort 1 and card channel 0 becomes 11. Parity type
        // and stop bits 0 become 1, data bits 2 become 7, and the command 27,112 becomes the
        // characters 27 and 112. In balance 2, port 15 gives 16 and channel 5 gives 16. In balance
        // 3, port -1 gives an empty ComPort and 80,13,10 gives P, CR, LF.
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(result.configFound);
        QVERIFY(result.problems.isEmpty());
        const BalanceSettings &b1 = state.Balances[0];
        QCOMPARE(b1.ComPort, QStringLiteral("1"));
        QCOMPARE(b1.CardChannel, QStringLiteral("11"));
        QCOMPARE(b1.ParityEnabled, QStringLiteral("1"));
        QCOMPARE(b1.ParityType, QStringLiteral("1"));
        QCOMPARE(b1.StopBits, QStringLiteral("1"));
        QCOMPARE(b1.DataBits, QStringLiteral("7"));
        QCOMPARE(b1.BaudRate, QStringLiteral("1200"));
        QCOMPARE(b1.SignWidth, QStringLiteral("1"));
        QCOMPARE(b1.NumberWidth, QStringLiteral("8"));
        QCOMPARE(b1.UnitWidth, QStringLiteral("3"));
        QCOMPARE(b1.RequestCommand, QString(QChar(27)) + QChar(112));
        QCOMPARE(b1.Reserved, QString::fromUtf8("备用（甲）"));
        QCOMPARE(b1.PrecisionIndex, qint16(0));
        const BalanceSettings &b2 = state.Balances[1];
        QCOMPARE(b2.ComPort, QStringLiteral("16"));
        QCOMPARE(b2.CardChannel, QStringLiteral("16"));
        QCOMPARE(b2.ParityEnabled, QStringLiteral("0"));
        QCOMPARE(b2.ParityType, QStringLiteral("2"));
        QCOMPARE(b2.StopBits, QStringLiteral("2"));
        QCOMPARE(b2.DataBits, QStringLiteral("8"));
        QCOMPARE(b2.RequestCommand, QString());
        QCOMPARE(b2.PrecisionIndex, qint16(1));
        const BalanceSettings &b3 = state.Balances[2];
        QCOMPARE(b3.ComPort, QString());
        QCOMPARE(b3.CardChannel, QStringLiteral("14"));
        QCOMPARE(b3.DataBits, QStringLiteral("6"));
        QCOMPARE(b3.PrecisionIndex, qint16(-1));
        QCOMPARE(b3.RequestCommand, QStringLiteral("P\r\n"));
        // The bytes and the modification time are both unchanged, so reading did not rewrite
        // Config.set.
        QCOMPARE(folder.bytes("cfg/Config.set"), original);
        QCOMPARE(QFileInfo(folder.file("cfg/Config.set")).lastModified(), modified);
    }

    void outOfRangeAndBadCommandMakeBalanceUnusable()
    {
        TempProgramFolder folder;
        QStringList lines = sampleConfigLines();
        lines[1] = QStringLiteral("16"); // port list holds 0..15
        lines[2] = QStringLiteral("9");  // card channel list holds 0..5
        lines[7] = QStringLiteral("2");  // precision list holds 0..1
        // This is balance 2's request command; the empty field between the commas makes it
        // unusable.
        lines[26] = QStringLiteral("27,,80");
        // This is balance 3's port line. With the file cut right after it, the port is still read
        // as 1, but its baud comes out empty.
        lines[29] = QStringLiteral("0");
        lines.resize(30); // balance 3 cut off after its port line
        folder.put("cfg/Config.set", gbkLines(lines));
        TongYongBianLiang state;
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(result.configFound);
        QCOMPARE(state.Balances[0].ComPort, QString());
        QCOMPARE(state.Balances[0].CardChannel, QString());
        QCOMPARE(state.Balances[0].PrecisionIndex, qint16(-1));
        QCOMPARE(state.Balances[0].BaudRate, QStringLiteral("1200"));
        QCOMPARE(state.Balances[1].ComPort, QString());
        // Only the bad command is reported as a problem. Balance 1's out-of-range positions just
        // empty their fields or set the precision to -1, and its baud text is kept.
        QCOMPARE(result.problems.size(), 1);
        QVERIFY(result.problems.first().contains(QString::fromUtf8("二号天平")));
        QVERIFY(result.problems.first().contains(QStringLiteral("27,,80")));
        QCOMPARE(state.Balances[2].ComPort, QStringLiteral("1"));
        QCOMPARE(state.Balances[2].BaudRate, QString());
    }

    void missingConfigLeavesBalances()
    {
        TempProgramFolder folder;
        TongYongBianLiang state;
        state.Balances[0].BaudRate = QStringLiteral("kept");
        // With no Config.set, configFound is false and the balances keep what they already held.
        QVERIFY(!StartupSettings::ReadSetup(state).configFound);
        QCOMPARE(state.Balances[0].BaudRate, QStringLiteral("kept"));
    }

    void failedConfigWriteIsReportedAndKeepsOldFile()
    {
        TempProgramFolder folder;
        // A plain file named cfg stops the cfg folder from being made, so all three writers fail.
        // ConfigFile returns an error text and leaves the blocking file untouched.
        folder.put("cfg", "not a folder");
        QString error;
        QVERIFY(!ConfigFile::fromLines(sampleConfigLines()).write(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.bytes("cfg"), QByteArray("not a folder"));
        QVERIFY(!AnotherFile().write(1, &error));
        QVERIFY(!PxFile::save({}, &error));
    }

    void anotherKeepsTextsAsTyped()
    {
        TempProgramFolder folder;
        AnotherFile model;
        // AnotherFile writes texts exactly as typed, spaces included. Positions get a leading
        // space when non-negative and always a trailing space, so 1 is written as ' 1 ' and -1 as
        // '-1 '. The number passed to write selects Another2.set.
        model.texts = {QStringLiteral(" 1200"), QStringLiteral("1 "), QStringLiteral("8"),
                       QStringLiteral("3"), QStringLiteral(" 27, 112 ")};
        model.positions = {1, 0, 0, 2, -1};
        QVERIFY(model.write(2));
        const QByteArray expected =
                " 1200\r\n1 \r\n8\r\n3\r\n 27, 112 \r\n 1 \r\n 0 \r\n 0 \r\n 2 \r\n-1 \r\n";
        QCOMPARE(folder.bytes("cfg/Another2.set"), expected);
        AnotherFile back;
        QVERIFY(AnotherFile::read(2, &back));
        QCOMPARE(back, model);
        QVERIFY(!AnotherFile::exists(1));

        // From a one-line file the first text is read, and the missing texts read as empty and the
        // missing positions as 0.
        folder.put("cfg/Another1.set", "2400\r\n");
        QVERIFY(AnotherFile::read(1, &back));
        QCOMPARE(back.texts[0], QStringLiteral("2400"));
        QCOMPARE(back.texts[4], QString());
        QCOMPARE(back.positions[4], 0);
    }

    void pxKeepsTailAndCreatesFolder()
    {
        TempProgramFolder folder;
        std::array<quint8, 6> counts{5, 4, 3, 2, 1, 0};
        // save creates the missing cfg folder and writes just the six counts.
        QVERIFY(PxFile::save(counts));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x05\x04\x03\x02\x01\x00", 6));

        // With an eight-byte file, load takes the first six bytes and save rewrites only those, so
        // bytes 7 and 8 survive.
        folder.put("cfg/PX.set", QByteArray("\x01\x02\x03\x04\x05\x05\x07\x08", 8));
        QVERIFY(PxFile::load(&counts));
        QCOMPARE(counts, (std::array<quint8, 6>{1, 2, 3, 4, 5, 5}));
        counts[0] = 0;
        QVERIFY(PxFile::save(counts));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x00\x02\x03\x04\x05\x05\x07\x08", 8));

        // A one-byte file loads only the first count and leaves the rest of the array as it was,
        // here 9.
        folder.put("cfg/PX.set", QByteArray("\x03", 1));
        counts = {9, 9, 9, 9, 9, 9};
        QVERIFY(PxFile::load(&counts));
        QCOMPARE(counts, (std::array<quint8, 6>{3, 9, 9, 9, 9, 9}));
    }
};

// No widgets are tested, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
