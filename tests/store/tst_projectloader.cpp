#include "GbkText.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

MLItem entry(const QString &pointer, const QString &count)
{
    return {pointer,
            QStringLiteral("B"),
            QStringLiteral("2024-03-06"),
            count,
            QString::fromUtf8("1个土样"),
            QString::fromUtf8("含水率"),
            QString::fromUtf8("原始")};
}

const QString Data = QStringLiteral("WHSSJ.KU");

} // namespace

// Loading one stored project into a sheet's table, and the files that cannot be loaded.
class TestProjectLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void loadsByPointerAndCount()
    {
        TempProgramFolder folder;
        folder.put(Data, fixture(QStringLiteral("main.KU")));
        const QList<MLItem> ml = {entry(QStringLiteral("00001"), QStringLiteral("2")),
                                  entry(QStringLiteral("00007"), QStringLiteral("2"))};
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r =
                ProjectLoader::ReadFile(folder.file(Data), Data, ml, 1, table);
        QVERIFY(!r.damaged);
        QCOMPARE(r.lineCount, 3);
        QCOMPARE(r.GongChengNo, QStringLiteral("B"));
        QCOMPARE(r.Date, QStringLiteral("2024-03-06"));
        // Lines 7..18: the second sample of A, then B, renumbered 00001, 00002.
        const SJItem first = {QStringLiteral("00001"),
                              QStringLiteral("S2"),
                              QString::fromUtf8("2个土样"),
                              QStringLiteral("1"),
                              QString(),
                              QStringLiteral("H3"),
                              QStringLiteral("11.01"),
                              QStringLiteral("10.01"),
                              QString::fromUtf8("含水率")};
        QCOMPARE(table.at(0, 0), first);
        QCOMPARE(table.at(0, 1).BoxNo, QStringLiteral("H4"));
        QCOMPARE(table.at(1, 0).SampleNo, QStringLiteral("T1"));
        QCOMPARE(table.at(1, 0).Serial, QStringLiteral("00002"));
        QCOMPARE(table.at(2, 0).Serial, QStringLiteral("00003"));
        QVERIFY(table.at(2, 0).SampleNo.isEmpty());
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing after the colon keeps the record") << "00001:" << false << ""
                                                                  << ""
                                                                  << "";
        QTest::newRow("ten commas: the kind takes the rest")
                << "00001:7,S,1个土样,1,H,,1,2,含水率,x,y" << false << "H"
                << "S"
                << "含水率,x,y";
        QTest::newRow("blanks kept") << "00001: 7 , S ,1个土样,1, H ,,1,2,含水率" << false << " H "
                                     << " S "
                                     << "含水率";
        QTest::newRow("no colon: the whole line") << "7,S,1个土样,1,H,,1,2,含水率" << false << "H"
                                                  << "S"
                                                  << "含水率";
        QTest::newRow("seven commas") << "00001:7,S,1个土样,1,H,,1含水率" << true << ""
                                      << ""
                                      << "";
    }

    void lines()
    {
        QFETCH(QString, line);
        QFETCH(bool, damaged);
        QFETCH(QString, box);
        QFETCH(QString, sample);
        QFETCH(QString, kind);
        QStringList file = {QStringLiteral("d"), QString::fromUtf8("[目录]"), QStringLiteral("c"),
                            QStringLiteral("d"), QString::fromUtf8("[数据]"), line};
        for (int n = 2; n <= 6; ++n)
            file << QStringLiteral("0000%1:").arg(n);
        file << QString::fromUtf8("[结束]");
        TempProgramFolder folder;
        folder.put(Data, gbkLines(file));
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r = ProjectLoader::ReadFile(
                folder.file(Data), Data, {entry(QStringLiteral("00001"), QStringLiteral("1"))}, 0,
                table);
        QCOMPARE(r.damaged, damaged);
        QCOMPARE(table.at(0, 0).BoxNo, box);
        QCOMPARE(table.at(0, 0).SampleNo, sample);
        QCOMPARE(table.at(0, 0).Serial, QStringLiteral("00001"));
        QCOMPARE(table.at(0, 0).TestKind, kind);
        QCOMPARE(folder.bytes(Data), gbkLines(file));
    }

    void damaged_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("lines reach the end marker") << "00013"
                                                    << "2" << 0;
        QTest::newRow("lines before the data") << "00000"
                                               << "1" << 0;
        QTest::newRow("no such catalogue entry") << "00001"
                                                 << "1" << 1;
        QTest::newRow("negative entry") << "00001"
                                        << "1" << -1;
        QTest::newRow("more samples than a sheet holds") << "00001"
                                                         << "3000" << 0;
    }

    // The damaged-file outcome: the message, the table and the file as they were.
    void damaged()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, count);
        QFETCH(int, index);
        TempProgramFolder folder;
        const QByteArray bytes = fixture(QStringLiteral("main.KU"));
        folder.put(Data, bytes);
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r = ProjectLoader::ReadFile(
                folder.file(Data), Data, {entry(pointer, count)}, index, table);
        QVERIFY(r.damaged);
        QCOMPARE(r.message, QString::fromUtf8("数据库WHSSJ.KU已被破坏，要想恢复之前数据，请恢复备份"
                                              "数据库，否则请与供应商联系。"));
        QVERIFY(table.at(0, 0).SampleNo.isEmpty());
        QCOMPARE(folder.bytes(Data), bytes);
    }

    // A project whose lines are all in the file but more than the table can hold is refused
    // before any line reaches the table; the largest project a sheet can continue loads whole.
    void projectSizeAgainstTheTable_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("2999 samples load") << 2999 << false;
        QTest::newRow("3001 samples are refused") << 3001 << true;
    }

    void projectSizeAgainstTheTable()
    {
        QFETCH(int, samples);
        QFETCH(bool, damaged);
        QStringList lines = {
                QStringLiteral("d"), QString::fromUtf8("[目录]"),
                QString::fromUtf8("00001:B,00001,d,%1,1个土样,含水率,原始").arg(samples),
                QStringLiteral("d"), QString::fromUtf8("[数据]")};
        for (int g = 0; g < samples; ++g) {
            for (int k = 0; k < SJTable::Rows; ++k)
                lines << QString::fromUtf8("%1:,S%2,1个土样,%3,,,,,含水率")
                                 .arg(g * SJTable::Rows + k + 1, 5, 10, QLatin1Char('0'))
                                 .arg(g)
                                 .arg(k + 1);
        }
        lines << QString::fromUtf8("[结束]");
        TempProgramFolder folder;
        folder.put(Data, gbkLines(lines));
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r = ProjectLoader::ReadFile(
                folder.file(Data), Data, {entry(QStringLiteral("00001"), QString::number(samples))},
                0, table);
        QCOMPARE(r.damaged, damaged);
        if (damaged) {
            QVERIFY(table.at(0, 0).SampleNo.isEmpty());
            QVERIFY(table.at(SJTable::Groups - 1, 5).SampleNo.isEmpty());
        } else {
            QCOMPARE(r.lineCount, samples + 1);
            QCOMPARE(table.at(samples - 1, 5).SampleNo, QStringLiteral("S%1").arg(samples - 1));
        }
    }

    void missingFileOrNoSamples()
    {
        TempProgramFolder folder;
        SJTable table;
        table.ToLineNumber();
        ProjectLoader::Result r = ProjectLoader::ReadFile(folder.file(Data), Data, {}, 4, table);
        QVERIFY(!r.damaged);
        QVERIFY(!r.fileFound);
        QCOMPARE(r.lineCount, 1);

        folder.put(Data, fixture(QStringLiteral("main.KU")));
        r = ProjectLoader::ReadFile(folder.file(Data), Data,
                                    {entry(QStringLiteral("00019"), QStringLiteral("0"))}, 0,
                                    table);
        QVERIFY(!r.damaged);
        QCOMPARE(r.lineCount, 1);
        QCOMPARE(r.GongChengNo, QStringLiteral("B"));
        QVERIFY(table.at(0, 0).SampleNo.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProjectLoader)
#include "tst_projectloader.moc"
