#include "GbkText.h"
#include "NumberFile.h"
#include "SJTable.h"
#include "TestSupport.h"

#include <QTest>

// Number files: a project number and the sample numbers of a project, one a line.
class TestNumberFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasProject");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("empty") << QByteArray() << false << "" << QStringList();
        QTest::newRow("one line") << gbkLines({"<工程编号>"}) << false << "" << QStringList();
        QTest::newRow("three lines")
                << gbkLines({"<工程编号>", "A7", "<土样编号>"}) << true << "A7" << QStringList();
        QTest::newRow("markers not looked at")
                << gbkLines({"x", QString::fromUtf8("工程"), "y", "1", "", "土3"}) << true
                << QString::fromUtf8("工程") << QStringList{"1", "", QString::fromUtf8("土3")};
        QTest::newRow("last line without its end")
                << QByteArray("a\r\nP\r\nb\r\n1\r\n2") << true << "P" << QStringList{"1", "2"};
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasProject);
        QFETCH(QString, project);
        QFETCH(QStringList, numbers);
        const NumberFile::Contents c = NumberFile::parse(bytes);
        QCOMPARE(c.projectNo.has_value(), hasProject);
        if (hasProject)
            QCOMPARE(*c.projectNo, project);
        QCOMPARE(c.sampleNumbers, numbers);
        QCOMPARE(c.leftOver, 0);
    }

    void moreThanASheetHolds()
    {
        QStringList lines = {"<工程编号>", "P", "<土样编号>"};
        for (int i = 1; i <= 3005; ++i)
            lines << QString::number(i);
        // As many as a stored project may hold: a sheet keeps its last group for input.
        const NumberFile::Contents c = NumberFile::parse(gbkLines(lines));
        QCOMPARE(c.sampleNumbers.size(), 2999);
        QCOMPARE(c.sampleNumbers.last(), QStringLiteral("2999"));
        QCOMPARE(c.leftOver, 6);
        QCOMPARE(NumberFile::leftOverMessage(6),
                 QString::fromUtf8("编号文件中超过2999个的土样编号未导入，共6个。"));
        SJTable table;
        NumberFile::apply(c.sampleNumbers, table);
        QCOMPARE(table.at(2998, 0).SampleNo, QStringLiteral("2999"));
        QCOMPARE(table.at(2999, 0).SampleNo, QString());
        QCOMPARE(NumberFile::grownLineCount(2999, 3, false), 2999);
        QCOMPARE(NumberFile::grownLineCount(3000, 3, false), 3000);
    }

    void writeAndRead()
    {
        TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("x.BH"));
        QVERIFY(NumberFile::write(path, QString::fromUtf8("工程\r1"),
                                  {QStringLiteral("S1"), QString(), QStringLiteral("S\n3")}));
        QCOMPARE(folder.bytes(QStringLiteral("x.BH")),
                 gbkLines({QString::fromUtf8("<工程编号>"), QString::fromUtf8("工程1"),
                           QString::fromUtf8("<土样编号>"), "S1", "", "S3"}));
        NumberFile::Contents c;
        QVERIFY(NumberFile::read(path, &c));
        QCOMPARE(c.sampleNumbers, (QStringList{"S1", "", "S3"}));
    }

    void failuresReported()
    {
        TempProgramFolder folder;
        NumberFile::Contents c;
        QString why;
        QVERIFY(!NumberFile::read(folder.file(QStringLiteral("none.BH")), &c, &why));
        QVERIFY(!why.isEmpty());
        why.clear();
        QVERIFY(!NumberFile::write(folder.file(QStringLiteral("no/such/folder/x.BH")), "P", {"1"},
                                   &why));
        QVERIFY(!why.isEmpty());
    }

    void grownLineCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<bool>("continueMode");
        QTest::addColumn<int>("grown");
        QTest::newRow("new, 4 numbers, 3 groups") << 4 << 3 << false << 3;
        QTest::newRow("new, 5 numbers") << 5 << 3 << false << 5;
        QTest::newRow("continued, 7 numbers, 6 groups") << 7 << 6 << true << 7;
        QTest::newRow("never shrinks") << 1 << 6 << true << 6;
    }

    void grownLineCount()
    {
        QFETCH(int, n);
        QFETCH(int, lineCount);
        QFETCH(bool, continueMode);
        QFETCH(int, grown);
        QCOMPARE(NumberFile::grownLineCount(n, lineCount, continueMode), grown);
    }

    void sampleNumbersOfTable()
    {
        SJTable table;
        table.at(0, 0).SampleNo = QStringLiteral("a");
        table.at(0, 1).SampleNo = QStringLiteral("row 1 is not exported");
        table.at(1, 0).SampleNo = QStringLiteral("b");
        QCOMPARE(NumberFile::sampleNumbers(table, 3), (QStringList{"a", "b", ""}));
        QCOMPARE(NumberFile::sampleNumbers(table, 9000).size(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestNumberFile)
#include "tst_numberfile.moc"
