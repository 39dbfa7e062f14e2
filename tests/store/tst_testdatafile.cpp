#include "DataFileLines.h"
#include "GbkText.h"
#include "MarkerLines.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QTest>

namespace {

const char *Kind = "含水率";

// Rows 2..6 of a group whose serial and sample number the sheet left empty.
QStringList emptyRows(int firstLine, const QString &parallel, const QString &kind)
{
    QStringList lines;
    for (int k = 2; k <= 6; ++k)
        lines << QStringLiteral("%1:,,%2,%3,,,,,%4")
                         .arg(firstLine + k - 1, 5, 10, QLatin1Char('0'))
                         .arg(parallel)
                         .arg(k)
                         .arg(kind);
    return lines;
}

QStringList file(const QString &catalogue, const QStringList &data)
{
    return TestDataFile::wholeFile(catalogue, data);
}

} // namespace

// The one-project file a sheet writes when it stores, byte for byte.
class TestTestDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void descriptions()
    {
        QCOMPARE(gbkLines(TestDataFile::wholeFile(QStringLiteral("x"), {})),
                 gbkLines({QString::fromUtf8(
                                   "目录格式：目录相对行号，工程编号，数据指针(指向数据相对行"
                                   "数)，采样日期，数据组数，平行试验土样个数(环刀数、比重瓶"
                                   "数)，试验类型"),
                           QString::fromUtf8("[目录]"), QStringLiteral("00001:x"),
                           QString::fromUtf8(
                                   "数据格式：数据相对行号，数据序号，土样编号，平行试验土样个"
                                   "数(环刀数、比重瓶数)，平行试验土样序号，盒号(环刀号、比"
                                   "重瓶号)，入土深度，盒+湿土数据(环土质量、干土质量)，盒+"
                                   "干土数据(瓶液质量)，试验类型"),
                           QString::fromUtf8("[数据]"), QString::fromUtf8("[结束]")}));
        QString sheet = TestDataFile::sheetDataDescription();
        sheet.replace(u'(', QString::fromUtf8("（")).replace(u')', QString::fromUtf8("）"));
        QCOMPARE(TestDataFile::storeDataDescription(), sheet);
        sheet = TestDataFile::sheetCatalogueDescription();
        sheet.replace(u'(', QString::fromUtf8("（")).replace(u')', QString::fromUtf8("）"));
        QCOMPARE(TestDataFile::storeCatalogueDescription(), sheet);
    }

    void projectFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("filled"); // "group,row,field,text"
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QStringList>("expected");

        const QString k = QString::fromUtf8(Kind);
        const QString two = QString::fromUtf8("2个土样");
        QStringList data;
        data << QString::fromUtf8("00001:00001,S1,2个土样,1,H1,,10.01,9.01,含水率")
             << QString::fromUtf8("00002:,,2个土样,2,H2,,10.02,,含水率")
             << emptyRows(1, two, k).mid(1)
             << QString::fromUtf8("00007:00002,S2,2个土样,1,H3,,,,含水率") << emptyRows(7, two, k);
        QTest::newRow("two samples")
                << 0 << QStringList{"0,0,s,S1", "0,0,b,H1",    "0,0,w,10.01", "0,0,d,9.01",
                                    "0,1,b,H2", "0,1,w,10.02", "1,0,s,S2",    "1,0,b,H3"}
                << 3 << false
                << file(QString::fromUtf8("A,00001,2024-03-05,2,2个土样,含水率,原始"), data);

        data.clear();
        data << QString::fromUtf8("00001:00001,S1,2个土样,1,,,,,含水率") << emptyRows(1, two, k)
             << QString::fromUtf8("00007:00003,S3,2个土样,1,,,,,含水率") << emptyRows(7, two, k);
        QTest::newRow("drop mode closes up, serials keep gaps")
                << 0 << QStringList{"0,0,s,S1", "2,0,s,S3"} << 4 << true
                << file(QString::fromUtf8("A,00001,2024-03-05,2,2个土样,含水率,原始"), data);

        QTest::newRow("drop mode, every group empty")
                << 0 << QStringList{"1,3,b,  "} << 4 << true
                << file(QString::fromUtf8("A,00001,2024-03-05,0,2个土样,含水率,原始"), {});

        data.clear();
        data << QString::fromUtf8("00001:00001,S1,2个土样,1,,,,,含水率") << emptyRows(1, two, k)
             << QString::fromUtf8("00007:00002,,2个土样,1,,,,,含水率") << emptyRows(7, two, k);
        QTest::newRow("only the first group filled, drop off")
                << 0 << QStringList{"0,0,s,S1"} << 3 << false
                << file(QString::fromUtf8("A,00001,2024-03-05,2,2个土样,含水率,原始"), data);

        const QString density = QString::fromUtf8("密度");
        data.clear();
        data << QString::fromUtf8("00001:00002,R2,2个土样,1,,,,,密度")
             << emptyRows(1, two, density);
        QTest::newRow("density drops a group holding only a dry mass")
                << 3 << QStringList{"0,2,d,5.00", "1,0,s,R2"} << 3 << true
                << file(QString::fromUtf8("A,00001,2024-03-05,1,2个土样,密度,原始"), data);

        const QString combined = QString::fromUtf8("液塑联合测定");
        data.clear();
        data << QString::fromUtf8("00001:00001,,2个土样,1,,7.5,,,液塑联合测定")
             << emptyRows(1, two, combined);
        QTest::newRow("combined keeps a group holding only a depth")
                << 5 << QStringList{"0,0,p,7.5"} << 2 << true
                << file(QString::fromUtf8("A,00001,2024-03-05,1,2个土样,液塑联合测定,原始"), data);
    }

    void projectFile()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, filled);
        QFETCH(int, lineCount);
        QFETCH(bool, drop);
        QFETCH(QStringList, expected);

        SJTable table;
        table.ToLineNumber();
        for (const QString &entry : std::as_const(filled)) {
            const QStringList p = entry.split(u',');
            SJItem &item = table.at(p.at(0).toInt(), p.at(1).toInt());
            const QString text = p.at(3);
            switch (p.at(2).at(0).unicode()) {
            case u's':
                item.SampleNo = text;
                break;
            case u'b':
                item.BoxNo = text;
                break;
            case u'p':
                item.Depth = text;
                break;
            case u'w':
                item.WetMass = text;
                break;
            default:
                item.DryMass = text;
                break;
            }
        }
        const TestKindInfo &info = TestKinds::kind(kind);
        const TestDataFile::ProjectFile out = TestDataFile::projectFile(
                {QStringLiteral(" A "), QStringLiteral("2024-03-05 "), QString::fromUtf8("2个土样"),
                 info.testKind, QString::fromUtf8("原始")},
                table, lineCount, drop, info);
        QCOMPARE(gbkLines(out.lines), gbkLines(expected));
    }

    // Typed text never shifts a field or breaks a line: "," becomes "，", CR and LF go.
    void fieldsCleaned()
    {
        SJTable table;
        table.ToLineNumber();
        table.at(0, 0).SampleNo = QStringLiteral(" S,\r\n1 ");
        table.at(0, 0).WetMass = QStringLiteral("1,5");
        const TestDataFile::ProjectFile out = TestDataFile::projectFile(
                {QStringLiteral("A,7"), QStringLiteral("3,5\n"), QString::fromUtf8("1个土样"),
                 QString::fromUtf8("含水率"), QString::fromUtf8(" 原始,x ")},
                table, 2, false, TestKinds::kind(0));
        QCOMPARE(out.lines.at(2),
                 QString::fromUtf8("00001:A，7,00001,3，5,1,1个土样,含水率, 原始，x "));
        QCOMPARE(out.lines.at(5), QString::fromUtf8("00001:00001,S，1,1个土样,1,,,1，5,,含水率"));
        QCOMPARE(out.sampleCount, 1);
    }

    void fiveDigits_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << "00001";
        QTest::newRow("five digits") << qint64(99999) << "99999";
        QTest::newRow("six digits") << qint64(100000) << "100000";
        QTest::newRow("negative") << qint64(-6) << "-00006";
    }

    void fiveDigits()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(TestDataFile::fiveDigits(number), text);
    }

    // A marker repeats only as a whole line of its own, whatever its line end; the plain scan of
    // the tests and fuzz replays says the same.
    void repeatedMarker_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("marker");
        const QByteArray whole =
                gbkLines(file(QString::fromUtf8("A,00001,d,0,1个土样,含水率,原始"), {}));
        auto gbk = [](const char *text) {
            return GbkText::encode(QString::fromUtf8(text));
        };
        QTest::newRow("a sound file") << whole << "";
        QTest::newRow("two files joined") << whole + whole << "[目录]";
        QTest::newRow("joined, the first cut after its data marker")
                << whole.left(whole.indexOf(gbk("[结束]"))) + whole << "[目录]";
        QTest::newRow("data marker twice") << whole + gbk("[数据]") << "[数据]";
        QTest::newRow("end marker twice, lf") << whole + gbk("[结束]\n") << "[结束]";
        QTest::newRow("end marker twice, last line without end")
                << whole + gbk("[结束]") << "[结束]";
        QTest::newRow("second at the very start") << gbk("[结束]\r\n") + whole << "[结束]";
        QTest::newRow("inside a line") << whole + gbk("x[结束]\r\n") << "";
        QTest::newRow("blank after") << whole + gbk("[结束] \r\n") << "";
        QTest::newRow("cr without lf after") << whole + gbk("[结束]\r") << "";
        QTest::newRow("cr cr lf after") << whole + gbk("[结束]\r\r\n") << "";
        QTest::newRow("once each") << gbk("[目录]\n[数据]\n[结束]") << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    void repeatedMarker()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, marker);
        QCOMPARE(MarkerLines::of(bytes).repeated(), marker);
        QCOMPARE(DataFileLines::repeatedMarker(bytes), marker);
    }

    // The scan over a whole file and a reader that goes through the lines itself find the same
    // marker lines.
    void markersLineByLine_data() { repeatedMarker_data(); }
    void markersLineByLine()
    {
        QFETCH(QByteArray, bytes);
        const MarkerLines whole = MarkerLines::of(bytes);
        MarkerLines lines;
        for (qsizetype at = 0; at < bytes.size();) {
            lines.lineAt(bytes, at);
            const qsizetype newline = bytes.indexOf('\n', at);
            at = newline < 0 ? bytes.size() : newline + 1;
        }
        for (const auto m : {MarkerLines::Catalogue, MarkerLines::Data, MarkerLines::End}) {
            QCOMPARE(lines.lines(m), whole.lines(m));
            QCOMPARE(lines.firstLine(m), whole.firstLine(m));
        }
        QCOMPARE(lines.repeated(), whole.repeated());
    }

    void tableNumbering()
    {
        SJTable table;
        table.ToLineNumber();
        QCOMPARE(table.at(0, 0).Serial, QStringLiteral("00001"));
        QCOMPARE(table.at(2999, 0).Serial, QStringLiteral("03000"));
        QVERIFY(table.at(0, 1).Serial.isEmpty());
        table.clear();
        table.CLXuHao(5000);
        QCOMPARE(table.at(2999, 0).Serial, QStringLiteral("03000"));
        table.clear();
        table.CLXuHao(2);
        QCOMPARE(table.at(1, 0).Serial, QStringLiteral("00002"));
        QVERIFY(table.at(2, 0).Serial.isEmpty());
        QVERIFY(!SJTable::contains(3000, 0));
        QVERIFY(!SJTable::contains(0, 6));
    }
};

QTEST_GUILESS_MAIN(TestTestDataFile)
#include "tst_testdatafile.moc"
