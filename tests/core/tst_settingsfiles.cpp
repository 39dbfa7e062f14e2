/*
 * Exercises the three settings readers and writers and the startup loader against files placed in
 * a TempProgramFolder, whose cfg subfolder is where the code under test reads and writes. Each
 * test puts bytes with folder.put and calls ConfigFile, AnotherFile, PxFile or
 * StartupSettings::ReadSetup. It then compares the parsed values, the returned error text and the
 * bytes left on disk through folder.bytes. The sample from sampleConfigLines is the shared
 * fixture, and padded builds files at and past each class's MaxBytes. The Unix helpers measure
 * memory and disk blocks for the sparse PX.set case.
 */
#include "AnotherFile.h"
#include "ConfigFile.h"
#include "PxFile.h"
#include "StartupSettings.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {
// A Config.set as the settings dialog writes it: every list position used somewhere, a continuous
// balance, a Chinese reserved text and a custom model.
QStringList sampleConfigLines()
{
    // Index layout the tests rely on: 0, 14 and 28 are balance headers. Within a balance, header+1
    // is the port position and +2 the card channel. +3 to +6 are parity flag, parity type, stop
    // bits and data bits, and +7 is the precision index. +8 to +11 are baud, sign, number and unit
    // widths, +12 holds the comma-separated request codes and +13 the reserved text. 42 to 44 are
    // the model lines, read as 3, 9 and -1 despite their blanks.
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

// The settings lines followed by filler lines up to size bytes.
QByteArray padded(const QByteArray &head, qint64 size)
{
    // Each pass adds up to 78 filler bytes and a CRLF, aiming two bytes short of the gap so the
    // line end lands on the target. truncate then cuts any overshoot, so the result is exactly
    // size bytes. For a 100-byte head and size 120, one pass adds 18 x's and a CRLF.
    QByteArray bytes = head;
    while (bytes.size() < size)
        bytes += QByteArray(qMin<qint64>(78, size - bytes.size() - 2), 'x') + "\r\n";
    bytes.truncate(size);
    return bytes;
}

#ifdef Q_OS_UNIX
// Peak resident size of this process as getrusage reports it, in kilobytes on Linux. The value
// only grows, so the huge PX.set test compares readings taken before and after the calls.
qint64 peakMemoryKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Blocks the file occupies on disk, or -1 if stat fails. A sparse hole takes none, so an unchanged
// count shows nothing wrote zeros into it.
qint64 diskBlocks(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) : -1;
}
#endif
} // namespace

// Config.set, AnotherN.set and PX.set: byte-exact reading and writing, damaged files, failures.
class TestSettingsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // Reading and then writing the sample must reproduce it byte for byte, including the blanks
    // around the model lines and the Chinese texts. The checks in between pin where index 13, 15
    // and 29 land: the reserved text, port 15 and port -1.
    void configRoundTripIsByteIdentical()
    {
        TempProgramFolder folder;
        const QByteArray original = gbkLines(sampleConfigLines());
        folder.put("cfg/Config.set", original);
        ConfigFile config;
        QVERIFY(ConfigFile::read(&config));
        QCOMPARE(config.balances[0].texts[ConfigFile::Reserved], QString::fromUtf8("备用（甲）"));
        QCOMPARE(config.balances[1].positions[ConfigFile::Port], 15);
        QCOMPARE(config.balances[2].positions[ConfigFile::Port], -1);
        QCOMPARE(config.models, (std::array<int, 3>{3, 9, -1}));
        QVERIFY(config.write());
        QCOMPARE(folder.bytes("cfg/Config.set"), original);
    }

    // fromLines parses without touching disk, and write creates the file. The expected output
    // differs from the input only at index 8, where surrounding blanks are trimmed, and at index
    // 13. There the line break is removed so the text stays on one line, and the Korean character
    // comes out as a question mark. Every other line keeps its place.
    void writeTrimsTextsAndKeepsLinesInPlace()
    {
        TempProgramFolder folder;
        ConfigFile config = ConfigFile::fromLines(sampleConfigLines());
        config.balances[0].texts[ConfigFile::Baud] = QStringLiteral("  1200  ");
        config.balances[0].texts[ConfigFile::Reserved] = QString::fromUtf8("a\r\nb한");
        QVERIFY(config.write());
        QStringList lines = sampleConfigLines();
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
        // Damaged content still reads successfully and fills what it can. LF-only line ends still
        // split lines, so index 1 gives port 3 and index 8 gives baud 2400. A tab after a digit is
        // ignored, and an empty file or a non-numeric position gives 0. A missing model line reads
        // as 0.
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
        // read must report success on every row; the damage shows only in the values.
        QVERIFY(ConfigFile::read(&config));
        QCOMPARE(config.balances[0].positions[ConfigFile::Port], port1);
        QCOMPARE(config.balances[0].texts[ConfigFile::Baud], baud1);
        QCOMPARE(config.models[2], model3);
    }

    // Traces the mapping ReadSetup applies. Port position p becomes text p+1 (0 gives "1", 15
    // gives "16", -1 gives empty), and card channel c becomes c+11 (0, 5, 3 give 11, 16, 14).
    // Parity type and stop bits add 1, and data bits add 5 (2, 3, 1 give 7, 8, 6). Request codes
    // become characters (80,13,10 gives P CR LF). The last two checks show reading leaves the
    // file's bytes and modification time alone.
    void startupReadsBalancesAndNeverRewrites()
    {
        TempProgramFolder folder;
        const QByteArray original = gbkLines(sampleConfigLines());
        folder.put("cfg/Config.set", original);
        const QDateTime modified = QFileInfo(folder.file("cfg/Config.set")).lastModified();
        TongYongBianLiang state;
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(result.configFound);
        QVERIFY2(result.ok, qPrintable(result.message));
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
        QCOMPARE(folder.bytes("cfg/Config.set"), original);
        QCOMPARE(QFileInfo(folder.file("cfg/Config.set")).lastModified(), modified);
    }

    // Out-of-range positions in balance one only blank its port and channel and set precision to
    // -1, with no message. The unparsable command of balance two blanks its port and is the single
    // reported problem, naming the balance and quoting the line. Cutting the list after index 29
    // shows a truncated balance three still gets its port (position 0 gives "1"), while later
    // fields stay empty.
    void outOfRangeAndBadCommandMakeBalanceUnusable()
    {
        TempProgramFolder folder;
        QStringList lines = sampleConfigLines();
        lines[1] = QStringLiteral("16"); // port list holds 0..15
        lines[2] = QStringLiteral("9");  // card channel list holds 0..5
        lines[7] = QStringLiteral("2");  // precision list holds 0..1
        lines[26] = QStringLiteral("27,,80");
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
        QVERIFY(!result.ok);
        QVERIFY(!result.message.contains(QLatin1Char('\n'))); // one problem
        QVERIFY(result.message.contains(QString::fromUtf8("二号天平")));
        QVERIFY(result.message.contains(QStringLiteral("27,,80")));
        QCOMPARE(state.Balances[2].ComPort, QStringLiteral("1"));
        QCOMPARE(state.Balances[2].BaudRate, QString());
    }

    // With no Config.set, configFound is false and the balances keep whatever values they held.
    void missingConfigLeavesBalances()
    {
        TempProgramFolder folder;
        TongYongBianLiang state;
        state.Balances[0].BaudRate = QStringLiteral("kept");
        QVERIFY(!StartupSettings::ReadSetup(state).configFound);
        QCOMPARE(state.Balances[0].BaudRate, QStringLiteral("kept"));
    }

    void failedConfigWriteIsReportedAndKeepsOldFile()
    {
        TempProgramFolder folder;
        // A plain file named cfg stops the folder from being created, so every writer must fail.
        // The config writer must also fill the error text and leave that file untouched.
        folder.put("cfg", "not a folder");
        QString error;
        QVERIFY(!ConfigFile::fromLines(sampleConfigLines()).write(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.bytes("cfg"), QByteArray("not a folder"));
        QVERIFY(!AnotherFile().write(1, &error));
        QVERIFY(!PxFile::save({}, &error));
    }

    // AnotherN.set holds the five texts exactly as typed, blanks included, then the five
    // positions. Each position gets a trailing blank and, unless negative, a leading blank (1
    // gives " 1 ", -1 gives "-1 "). The number given to write and read picks the file, so
    // Another1.set stays absent. A one-line file still reads, with missing texts empty and missing
    // positions 0.
    void anotherKeepsTextsAsTyped()
    {
        TempProgramFolder folder;
        AnotherFile model;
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

        folder.put("cfg/Another1.set", "2400\r\n");
        QVERIFY(AnotherFile::read(1, &back));
        QCOMPARE(back.texts[0], QStringLiteral("2400"));
        QCOMPARE(back.texts[4], QString());
        QCOMPARE(back.positions[4], 0);
    }

    // Sizes of 1 MiB and one byte past each class's MaxBytes. The content starts with a valid
    // sample, so only the size makes the file damaged.
    void oversizedSettingsFileIsDamagedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::newRow("Config.set 1 MiB") << "cfg/Config.set" << qint64(1024 * 1024);
        QTest::newRow("Config.set one byte too many")
                << "cfg/Config.set" << qint64(ConfigFile::MaxBytes + 1);
        QTest::newRow("Another1.set 1 MiB") << "cfg/Another1.set" << qint64(1024 * 1024);
        QTest::newRow("Another1.set one byte too many")
                << "cfg/Another1.set" << qint64(AnotherFile::MaxBytes + 1);
    }
    // For Config.set, the direct read and ReadSetup must both fail with the same message, found
    // but not ok, and leave the balances untouched. For Another1.set only read is checked. Either
    // way the message holds the damaged wording and the full path, and the file is left as it was.
    void oversizedSettingsFileIsDamagedAndLeftAlone()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        TempProgramFolder folder;
        const QByteArray original = padded(gbkLines(sampleConfigLines()), size);
        folder.put(file, original);
        QString error;
        if (file.endsWith(QLatin1String("Config.set"))) {
            ConfigFile config;
            QVERIFY(!ConfigFile::read(&config, &error));
            TongYongBianLiang state;
            state.Balances[0].BaudRate = QStringLiteral("kept");
            const StartupSettings::Result result = StartupSettings::ReadSetup(state);
            QVERIFY(result.configFound);
            QVERIFY(!result.ok);
            QCOMPARE(result.message, error);
            QCOMPARE(state.Balances[0].BaudRate, QStringLiteral("kept"));
        } else {
            AnotherFile model;
            QVERIFY(!AnotherFile::read(1, &model, &error));
        }
        QVERIFY2(error.contains(QString::fromUtf8("已损坏")), qPrintable(error));
        QVERIFY2(error.contains(folder.file(file)), qPrintable(error));
        QCOMPARE(folder.bytes(file), original);
    }

    // At exactly MaxBytes both files still read, and the filler lines after the known lines do not
    // change the parsed result.
    void settingsFileAtTheBoundIsRead()
    {
        TempProgramFolder folder;
        folder.put("cfg/Config.set", padded(gbkLines(sampleConfigLines()), ConfigFile::MaxBytes));
        folder.put("cfg/Another1.set", padded("2400\r\n", AnotherFile::MaxBytes));
        ConfigFile config;
        QVERIFY(ConfigFile::read(&config));
        QCOMPARE(config, ConfigFile::fromLines(sampleConfigLines()));
        AnotherFile model;
        QVERIFY(AnotherFile::read(1, &model));
        QCOMPARE(model.texts[0], QStringLiteral("2400"));
    }

    // Writes that would make a file too large to read back are refused before the file is touched.
    // A command of MaxBytes characters alone exceeds Config's bound. The Another text of
    // MaxBytes/2 two-byte characters reaches the bound before the other lines are added.
    void settingsTooLongToReadAgainAreNotWritten()
    {
        TempProgramFolder folder;
        const QByteArray config = gbkLines(sampleConfigLines());
        folder.put("cfg/Config.set", config);
        folder.put("cfg/Another1.set", "2400\r\n");
        ConfigFile longConfig = ConfigFile::fromLines(sampleConfigLines());
        longConfig.balances[2].texts[ConfigFile::Command] = QString(ConfigFile::MaxBytes, u'1');
        QString error;
        QVERIFY(!longConfig.write(&error));
        QVERIFY2(error.contains(folder.file("cfg/Config.set")), qPrintable(error));
        QCOMPARE(folder.bytes("cfg/Config.set"), config);
        AnotherFile longModel;
        longModel.texts[4] = QString(AnotherFile::MaxBytes / 2, QChar(0x571f)); // two bytes each
        QVERIFY(!longModel.write(1, &error));
        QCOMPARE(folder.bytes("cfg/Another1.set"), QByteArray("2400\r\n"));
    }

    // A 60003-character command line is quoted in the message as its first 40 characters and an
    // ellipsis. That keeps the message under 120 characters and on one line.
    void longCommandLineIsQuotedShort()
    {
        TempProgramFolder folder;
        QStringList lines = sampleConfigLines();
        const QString command = QStringLiteral("27,") + QString(60000, u'x');
        lines[12] = command;
        folder.put("cfg/Config.set", gbkLines(lines));
        TongYongBianLiang state;
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(!result.ok);
        const QString &problem = result.message;
        QVERIFY(!problem.contains(QLatin1Char('\n'))); // one problem
        QVERIFY2(problem.size() < 120, qPrintable(problem));
        QVERIFY(problem.contains(command.left(40) + QChar(0x2026)));
        QVERIFY(problem.contains(QString::fromUtf8("一号天平")));
    }

    // A PX.set of gigabytes is no settings file: refused when loaded and when saved, left as it
    // is, and costing no more than the bytes read up to the bound.
    void hugePxFileIsRefusedAndLeftAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("measures memory and disk blocks through the Unix calls");
#else
        // The file is 3,000,000,000 bytes but sparse: six count bytes and KEEP at the head, TAIL
        // at the end and a hole between. Block count, modification time and peak memory are taken
        // before any call. The later checks then show that load, ReadSetup and save stayed under
        // 16 MiB of extra memory, rewrote nothing and left no side file.
        TempProgramFolder folder;
        const qint64 size = Q_INT64_C(3000000000);
        folder.put("cfg/Config.set", gbkLines(sampleConfigLines()));
        folder.put("cfg/PX.set", QByteArray("\x01\x02\x03\x04\x05\x05KEEP", 10));
        {
            // A hole from byte 10 to the tail: three gigabytes that take no disk.
            QFile f(folder.file("cfg/PX.set"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(size));
            QVERIFY(f.seek(size - 4));
            QCOMPARE(f.write("TAIL"), qint64(4));
        }
        const qint64 blocks = diskBlocks(folder.file("cfg/PX.set"));
        const QDateTime modified = QFileInfo(folder.file("cfg/PX.set")).lastModified();
        const qint64 peak = peakMemoryKiB();

        // Counts start at 6 so that a partial or wrong load would show as a change.
        std::array<quint8, 6> counts{6, 6, 6, 6, 6, 6};
        QString error;
        QVERIFY(!PxFile::load(&counts, &error));
        QCOMPARE(counts, (std::array<quint8, 6>{6, 6, 6, 6, 6, 6}));
        QVERIFY2(error.contains(QString::fromUtf8("已损坏")), qPrintable(error));
        QVERIFY2(error.contains(folder.file("cfg/PX.set")), qPrintable(error));

        TongYongBianLiang state;
        state.ParallelCountByKind = counts;
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, error);
        QCOMPARE(state.ParallelCountByKind, counts);

        QString saveError;
        // save must refuse with exactly the message load gave.
        QVERIFY(!PxFile::save({0, 1, 2, 3, 4, 5}, &saveError));
        QCOMPARE(saveError, error);

        QVERIFY2(peakMemoryKiB() - peak < 16 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakMemoryKiB() - peak)));
        QCOMPARE(QFileInfo(folder.file("cfg/PX.set")).size(), size);
        QCOMPARE(diskBlocks(folder.file("cfg/PX.set")), blocks);
        QCOMPARE(QFileInfo(folder.file("cfg/PX.set")).lastModified(), modified);
        // Hidden is included so that a leftover hidden temporary file would also fail the check.
        QCOMPARE(QDir(folder.file("cfg")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Config.set", "PX.set"}));
        QFile f(folder.file("cfg/PX.set"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Bytes 10 and 11 come from the hole and read as zeros.
        QCOMPARE(f.read(12), QByteArray("\x01\x02\x03\x04\x05\x05KEEP\x00\x00", 12));
        QVERIFY(f.seek(size - 4));
        QCOMPARE(f.read(4), QByteArray("TAIL"));
#endif
    }

    // Files over the bound give the damaged wording, while a folder or a named pipe at the PX.set
    // path gives the not-a-regular-file wording. Sizes are total bytes, the six count bytes
    // included.
    void pxFileThatCannotBeTakenIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("says");
        QTest::newRow("one byte too many") << "file" << PxFile::MaxBytes + 1 << "已损坏";
        QTest::newRow("a megabyte") << "file" << qint64(1024 * 1024) << "已损坏";
        QTest::newRow("a folder in its place") << "folder" << qint64(0) << "不是普通文件";
#ifdef Q_OS_UNIX
        QTest::newRow("a named pipe in its place") << "pipe" << qint64(0) << "不是普通文件";
#endif
    }

    void pxFileThatCannotBeTakenIsReportedAndLeftAlone()
    {
        QFETCH(QString, what);
        QFETCH(qint64, size);
        QFETCH(QString, says);
        TempProgramFolder folder;
        folder.put("cfg/Config.set", gbkLines(sampleConfigLines()));
        const QString px = folder.file("cfg/PX.set");
        QByteArray original;
        if (what == QLatin1String("file")) {
            original = QByteArray("\x01\x02\x03\x04\x05\x05") + QByteArray(size - 6, 'x');
            folder.put("cfg/PX.set", original);
        } else if (what == QLatin1String("folder")) {
            folder.put("cfg/PX.set/inside", "kept");
        } else {
#ifdef Q_OS_UNIX
            // Opening a FIFO for reading waits for a writer, so this row expects the refusal to
            // come from the entry's type.
            QCOMPARE(::mkfifo(QFile::encodeName(px).constData(), 0600), 0);
#endif
        }

        // ReadSetup must report a single line naming the path and the row's wording, and keep the
        // counts. It still reads the balances from Config.set.
        TongYongBianLiang state;
        state.ParallelCountByKind = {6, 6, 6, 6, 6, 6};
        const StartupSettings::Result result = StartupSettings::ReadSetup(state);
        QVERIFY(!result.ok);
        const QString &problem = result.message;
        QVERIFY(!problem.contains(QLatin1Char('\n'))); // one problem
        QVERIFY2(problem.contains(px), qPrintable(problem));
        QVERIFY2(problem.contains(says), qPrintable(problem));
        QCOMPARE(state.ParallelCountByKind, (std::array<quint8, 6>{6, 6, 6, 6, 6, 6}));
        // The balances are read all the same.
        QCOMPARE(state.Balances[0].BaudRate, QStringLiteral("1200"));

        QString error;
        QVERIFY(!PxFile::save({0, 1, 2, 3, 4, 5}, &error));
        QCOMPARE(error, problem);
        if (what == QLatin1String("file")) {
            QCOMPARE(folder.bytes("cfg/PX.set"), original);
        } else if (what == QLatin1String("folder")) {
            QCOMPARE(folder.bytes("cfg/PX.set/inside"), QByteArray("kept"));
        } else {
            QVERIFY(QFileInfo(px).exists());
            QVERIFY(!QFileInfo(px).isFile());
        }
        // System makes the pipe count, and NoDotAndDotDot drops . and .. from the list. Exactly
        // two entries prove no temporary or replacement file was left.
        QCOMPARE(QDir(folder.file("cfg"))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot),
                 (QStringList{"Config.set", "PX.set"}));
    }

    // Six count bytes plus MaxBytes-10 filler plus TAIL make exactly MaxBytes. save rewrites only
    // the first six bytes and keeps the tail.
    void pxFileAtTheBoundIsReadAndKeepsItsTail()
    {
        TempProgramFolder folder;
        const QByteArray tail = QByteArray(PxFile::MaxBytes - 10, 'x') + "TAIL";
        folder.put("cfg/PX.set", QByteArray("\x01\x02\x03\x04\x05\x05") + tail);
        std::array<quint8, 6> counts{};
        QVERIFY(PxFile::load(&counts));
        QCOMPARE(counts, (std::array<quint8, 6>{1, 2, 3, 4, 5, 5}));
        QVERIFY(PxFile::save({0, 1, 2, 3, 4, 5}));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x00\x01\x02\x03\x04\x05", 6) + tail);
    }

    // save pads a one-byte file to exactly six bytes.
    void pxFileShorterThanSixBytesGrowsToSix()
    {
        TempProgramFolder folder;
        folder.put("cfg/PX.set", QByteArray("\x03", 1));
        QVERIFY(PxFile::save({1, 2, 3, 4, 5, 0}));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x01\x02\x03\x04\x05\x00", 6));
    }

    // With no cfg folder, save creates it and a six-byte file. Next, with an 8-byte file, save
    // after one count changes rewrites the head and keeps bytes 7 and 8. Last, loading a one-byte
    // file replaces only counts[0] and leaves the other five at 9.
    void pxKeepsTailAndCreatesFolder()
    {
        TempProgramFolder folder;
        std::array<quint8, 6> counts{5, 4, 3, 2, 1, 0};
        QVERIFY(PxFile::save(counts));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x05\x04\x03\x02\x01\x00", 6));

        folder.put("cfg/PX.set", QByteArray("\x01\x02\x03\x04\x05\x05\x07\x08", 8));
        QVERIFY(PxFile::load(&counts));
        QCOMPARE(counts, (std::array<quint8, 6>{1, 2, 3, 4, 5, 5}));
        counts[0] = 0;
        QVERIFY(PxFile::save(counts));
        QCOMPARE(folder.bytes("cfg/PX.set"), QByteArray("\x00\x02\x03\x04\x05\x05\x07\x08", 8));

        folder.put("cfg/PX.set", QByteArray("\x03", 1));
        counts = {9, 9, 9, 9, 9, 9};
        QVERIFY(PxFile::load(&counts));
        QCOMPARE(counts, (std::array<quint8, 6>{3, 9, 9, 9, 9, 9}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
