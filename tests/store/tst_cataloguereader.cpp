#include "CatalogueLineText.h"
#include "CatalogueReader.h"
#include "DataFileLines.h"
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

    // A large file read where it is mapped: "[数据]" at any offset, around a page's end among
    // them, with a data description above it or a catalogue line that has taken its place; and
    // the file's last bytes, which end a page of the mapping, a marker line without its line end,
    // a marker cut short or a marker that repeats there. Each reads as its whole lines do.
    void markersAnywhere_data()
    {
        QTest::addColumn<int>("shift");       // where "[数据]" starts against the end of a page
        QTest::addColumn<bool>("described");  // false: a catalogue line above "[数据]"
        QTest::addColumn<QByteArray>("last"); // the file's last bytes
        QTest::addColumn<bool>("read");
        const auto gbk = [](const char *text) {
            return GbkText::encode(QString::fromUtf8(text));
        };
        const struct
        {
            const char *name;
            QByteArray bytes;
            bool read;
        } lasts[] = {
                {"end marker and CR LF", gbk("[结束]\r\n"), true},
                {"end marker without a line end", gbk("[结束]"), true},
                {"end marker and CR", gbk("[结束]\r"), true},
                {"catalogue marker again, without a line end", gbk("[结束]\r\n[目录]"), false},
                {"catalogue marker again and LF", gbk("[结束]\r\n[目录]\n"), false},
                {"data marker again", gbk("[结束]\r\n[数据]\r\n"), false},
                {"catalogue marker and CR", gbk("[结束]\r\n[目录]\r"), true},
                {"catalogue marker cut in its first character",
                 gbk("[结束]\r\n[目录]").first(gbk("[结束]\r\n").size() + 2), true},
                {"a lone bracket", gbk("[结束]\r\n["), true},
        };
        for (const int shift : {-8, -7, -1, 0, 1}) {
            for (const auto &last : lasts) {
                QTest::addRow("data marker at %d, %s", shift, last.name)
                        << shift << true << last.bytes << last.read;
            }
            QTest::addRow("data marker at %d, no description above it", shift)
                    << shift << false << lasts[0].bytes << false;
        }
    }
    void markersAnywhere()
    {
        QFETCH(int, shift);
        QFETCH(bool, described);
        QFETCH(QByteArray, last);
        QFETCH(bool, read);
        constexpr qsizetype Page = 4096;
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
        const qsizetype dataAt = (head.size() / Page + 2) * Page + shift;
        // The line above "[数据]" fills up to the place wanted for "[数据]": a data description,
        // or a catalogue line that has taken its place.
        const QByteArray above = described ? QByteArray() : QByteArray("02001:GC,");
        const QByteArray tail = described ? QByteArray() : QByteArray(",,,,");
        head += above + QByteArray(dataAt - head.size() - 2 - above.size() - tail.size(), 'd') +
                tail + "\r\n";
        QByteArray bytes = head + gbkLines({QString::fromUtf8("[数据]")});
        QCOMPARE(bytes.indexOf(gbkLines({QString::fromUtf8("[数据]")})), dataAt);
        // Data lines up to where the last bytes end the file at the end of a page.
        const qsizetype size = (bytes.size() / Page + 3) * Page;
        while (bytes.size() < size - last.size() - 100)
            bytes += "00001:\r\n";
        bytes += "00001:" + QByteArray(size - last.size() - bytes.size() - 8, 'x') + "\r\n";
        bytes += last;
        QCOMPARE(bytes.size(), size);
        QCOMPARE(DataFileLines::repeatedMarker(bytes).isEmpty() &&
                         !DataFileLines::lacksDataDescription(bytes),
                 read);
        TempProgramFolder folder;
        folder.put(Data, bytes);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        QCOMPARE(folder.bytes(Data), bytes);
        if (!read) {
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
