#include "CatalogueLineText.h"
#include "CatalogueReader.h"
#include "GbkText.h"
#include "SnapshotRestore.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

QStringList fileAround(const QStringList &catalogue, const QStringList &data = {})
{
    QStringList lines = {QStringLiteral("desc"), QString::fromUtf8("[目录]")};
    lines << catalogue << QStringLiteral("desc") << QString::fromUtf8("[数据]") << data
          << QString::fromUtf8("[结束]");
    return lines;
}

const QString Data = QStringLiteral("WHSSJ.KU");

} // namespace

// Reading a kind's catalogue for the project list, and putting a data file back to its snapshot.
class TestCatalogueReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void entries()
    {
        TempProgramFolder folder;
        folder.put(Data, fixture(QStringLiteral("main.KU")));
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        QCOMPARE(reading.status, CatalogueReader::Status::Read);
        QVERIFY(reading.message.isEmpty());
        const QList<MLItem> expected = {
                {QStringLiteral("00001"), QStringLiteral("A"), QStringLiteral("2024-03-05"),
                 QStringLiteral("2"), QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                 QString::fromUtf8("原始")},
                {QStringLiteral("00013"), QStringLiteral("B"), QStringLiteral("2024-03-06"),
                 QStringLiteral("1"), QString::fromUtf8("1个土样"), QString::fromUtf8("含水率"),
                 QString::fromUtf8("未知")}};
        QCOMPARE(reading.entries, expected);
    }

    // Marker lines around 128 KB into the file, where a reading in pieces of that size would cut
    // them: each reads as one line, for the catalogue's end and for a marker repeated further on;
    // the line above "[数据]" is judged as the whole file's.
    void markersAcrossTheBuffer_data()
    {
        QTest::addColumn<int>("shift"); // where "[数据]" starts against the buffer's end
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("described"); // false: a catalogue line above "[数据]"
        for (const int shift : {-8, -7, -6, -5, -1, 0, 1}) {
            QTest::addRow("data marker at %d, once", shift) << shift << false << true;
            QTest::addRow("data marker at %d, again after the data", shift)
                    << shift << true << true;
            QTest::addRow("data marker at %d, no description above it", shift)
                    << shift << false << false;
        }
    }
    void markersAcrossTheBuffer()
    {
        QFETCH(int, shift);
        QFETCH(bool, repeated);
        QFETCH(bool, described);
        constexpr qsizetype Buffer = 128 * 1024;
        QStringList catalogue;
        for (int p = 0; p < 2000; ++p) {
            catalogue << QStringLiteral("%1:GC%2,%3,2026-12-14,1,")
                                         .arg(p + 1, 5, 10, QLatin1Char('0'))
                                         .arg(p + 1)
                                         .arg(p + 1, 5, 10, QLatin1Char('0')) +
                                 QString::fromUtf8("1个土样,含水率,原始");
        }
        QByteArray head = gbkLines(QStringList{QStringLiteral("desc"), QString::fromUtf8("[目录]")}
                                   << catalogue);
        QVERIFY(head.size() < Buffer - 100);
        // The line above "[数据]" fills up to the place wanted for "[数据]": a data description,
        // or a catalogue line that has taken its place.
        const QByteArray above = described ? QByteArray() : QByteArray("02001:GC,");
        const QByteArray tail = described ? QByteArray() : QByteArray(",,,,");
        head += above +
                QByteArray(Buffer + shift - head.size() - 2 - above.size() - tail.size(), 'd') +
                tail + "\r\n";
        QByteArray bytes = head + gbkLines({QString::fromUtf8("[数据]")});
        QCOMPARE(bytes.indexOf(gbkLines({QString::fromUtf8("[数据]")})), Buffer + shift);
        QCOMPARE(TestDataFile::lacksDataDescription(bytes), !described);
        // Data lines to beyond the buffer's second end, then "[结束]" and maybe a second
        // "[目录]" cut by it.
        while (bytes.size() < 2 * Buffer - 20)
            bytes += "00001:\r\n";
        bytes += "00001:" + QByteArray(2 * Buffer - 3 - bytes.size() - 8, 'x') + "\r\n";
        QCOMPARE(bytes.size(), 2 * Buffer - 3);
        bytes += repeated ? gbkLines({QString::fromUtf8("[目录]"), QString::fromUtf8("[结束]")})
                          : gbkLines({QString::fromUtf8("[结束]")});
        TempProgramFolder folder;
        folder.put(Data, bytes);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        QCOMPARE(folder.bytes(Data), bytes);
        if (repeated || !described) {
            QCOMPARE(reading.status, CatalogueReader::Status::Damaged);
            return;
        }
        QCOMPARE(reading.status, CatalogueReader::Status::Read);
        QCOMPARE(reading.entries.size(), 2000);
        QCOMPARE(reading.entries.last().GongChengNo, QStringLiteral("GC2000"));
    }

    // A catalogue line cut on its bytes.
    void lineFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::newRow("fields untrimmed, kind and state trimmed")
                << "00001: A ,00001,d,1,2个土样, 含水率 , 原始 " << true << " A "
                << "含水率"
                << "原始";
        QTest::newRow("no state: untrimmed rest")
                << "00001:A,00001,d,1,2个土样, 含水率 " << true << "A"
                << " 含水率 "
                << "未知";
        QTest::newRow("full-width comma stays in the number")
                << "00001:A，B,00001,d,1,2个土样,含水率,修改" << true << "A，B"
                << "含水率"
                << "修改";
        QTest::newRow("no colon: whole line") << "A,00001,d,1,2个土样,含水率,原始" << true << "A"
                                              << "含水率"
                                              << "原始";
        QTest::newRow("four commas") << "00001:A,00001,d,1,2个土样" << false << ""
                                     << ""
                                     << "";
    }

    void lineFields()
    {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(QString, number);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        MLItem item;
        CatalogueReader::LineBytes lineBytes;
        QCOMPARE(lineBytes.parse(GbkText::encode(line), &item), ok);
        if (!ok)
            return;
        QCOMPARE(item.GongChengNo, number);
        QCOMPARE(item.TestKind, kind);
        QCOMPARE(item.State, state);
    }

    // The reading cuts catalogue lines on their bytes: each entry is what the line's text makes of
    // the line's text, also where a field ends in the first byte of a two-byte character, which the
    // text of a line drops at its end and replaces before a separator.
    void entriesAsTheTextReadsThem_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray start = "00001:A,00001,2024-03-05,1,p,";
        QTest::newRow("a state ending in a lead byte after a blank") << start + "k,s \xaa";
        QTest::newRow("a state ending in a lead byte after blanks and NUL")
                << start + QByteArray("k,\xce\xb4\xd6\0\0 \xaa", 9);
        QTest::newRow("a state ending in a lead byte and blanks") << start + "k,s \xaa  ";
        QTest::newRow("a kind ending in a lead byte before its comma") << start + "k \xaa,s";
        QTest::newRow("a kind without a state ending in a lead byte") << start + "k \xaa";
        QTest::newRow("a date ending in a lead byte") << QByteArray("00001:A,00001,d\xaa,1,p,k,s");
    }
    void entriesAsTheTextReadsThem()
    {
        QFETCH(QByteArray, line);
        const QByteArray bytes =
                gbkLines(fileAround({QStringLiteral("CATALOGUE")})).replace("CATALOGUE", line);
        TempProgramFolder folder;
        folder.put(Data, bytes);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        QCOMPARE(reading.status, CatalogueReader::Status::Read);
        MLItem expected;
        QVERIFY(CatalogueLineText::parse(GbkText::decode(line), &expected));
        QCOMPARE(reading.entries, QList<MLItem>{expected});
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("message");
        using S = CatalogueReader::Status;
        const QString empty = QString::fromUtf8("含水率库文件为空！");
        const QString damaged = QString::fromUtf8(
                "数据库WHSSJ.KU已被破坏，要想恢复之前数据，请恢复备份数据库，否则请与供应商联系。");
        QTest::newRow("missing") << QByteArray() << int(S::Missing) << false << empty;
        QTest::newRow("empty catalogue deleted")
                << gbkLines(fileAround({})) << int(S::EmptyDeleted) << false << empty;
        QTest::newRow("data section not read")
                << gbkLines(fileAround({QString::fromUtf8("00001:A,00001,d,0,1个土样,含水率,原始")},
                                       {QStringLiteral("garbage")}))
                << int(S::Read) << true << QString();
        QTest::newRow("no catalogue marker")
                << gbkLines({QStringLiteral("d"), QStringLiteral("d"), QString::fromUtf8("[数据]")})
                << int(S::Damaged) << true << damaged;
        QTest::newRow("data marker with a blank")
                << gbkLines({QStringLiteral("d"), QString::fromUtf8("[目录]"), QStringLiteral("d"),
                             QString::fromUtf8("[数据] ")})
                << int(S::Damaged) << true << damaged;
        QTest::newRow("no description line between markers")
                << gbkLines({QStringLiteral("d"), QString::fromUtf8("[目录]"),
                             QString::fromUtf8("[数据]")})
                << int(S::Damaged) << true << damaged;
        QTest::newRow("line of four commas")
                << gbkLines(fileAround({QString::fromUtf8("00001:A,00001,d,1,1个土样")}))
                << int(S::Damaged) << true << damaged;
        QTest::newRow("count not a number")
                << gbkLines(fileAround({QString::fromUtf8("00001:A,00001,d,x,1个土样,含水率")}))
                << int(S::Damaged) << true << damaged;
        QTest::newRow("empty file") << QByteArray("") << int(S::Damaged) << true << damaged;
    }

    void outcomes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(bool, kept);
        QFETCH(QString, message);
        TempProgramFolder folder;
        if (QTest::currentDataTag() != QByteArray("missing"))
            folder.put(Data, bytes);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        QCOMPARE(int(reading.status), status);
        QCOMPARE(reading.message, message);
        QCOMPARE(folder.exists(Data), kept);
        if (kept)
            QCOMPARE(folder.bytes(Data), bytes);
    }

    // A reading replaces the shared catalogue whole; no file keeps it; a damaged file empties it.
    void showML()
    {
        TempProgramFolder folder;
        const QList<MLItem> earlier(5);
        QList<MLItem> shared = earlier;
        CatalogueReader::ShowML(
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data),
                shared);
        QCOMPARE(shared, earlier);
        folder.put(Data, fixture(QStringLiteral("main.KU")));
        CatalogueReader::ShowML(
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data),
                shared);
        QCOMPARE(shared.size(), 2);
        folder.put(Data, QByteArray("x"));
        CatalogueReader::ShowML(
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data),
                shared);
        QVERIFY(shared.isEmpty());
    }

    void restore_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dataPresent");
        QTest::newRow("density over its data file") << 3 << true;
        QTest::newRow("liquid limit, data file deleted") << 1 << false;
    }

    void restore()
    {
        QFETCH(int, kind);
        QFETCH(bool, dataPresent);
        const TestKindInfo &info = TestKinds::kind(kind);
        TempProgramFolder folder;
        const QByteArray snapshot = fixture(QStringLiteral("main.KU"));
        QVERIFY(!SnapshotRestore::available(info));
        folder.put(info.snapshotFile, snapshot);
        if (dataPresent)
            folder.put(info.dataFile(), QByteArray("newer"));
        QVERIFY(SnapshotRestore::available(info));
        QString why;
        QVERIFY2(SnapshotRestore::restore(info, &why), qPrintable(why));
        QCOMPARE(folder.bytes(info.dataFile()), snapshot);
        QCOMPARE(folder.bytes(info.snapshotFile), snapshot);
        for (int other = 0; other < TestKinds::Count; ++other) {
            if (other != kind)
                QVERIFY(!folder.exists(TestKinds::kind(other).dataFile()));
        }
    }

    void restoreWithoutSnapshot()
    {
        TempProgramFolder folder;
        const TestKindInfo &info = TestKinds::kind(0);
        folder.put(info.dataFile(), QByteArray("kept"));
        QString why;
        QVERIFY(!SnapshotRestore::restore(info, &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(folder.bytes(info.dataFile()), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueReader)
#include "tst_cataloguereader.moc"
