#include "CatalogueLineText.h"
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

// The catalogue line of entry() as a file holds it.
QString lineOf(const QString &pointer, const QString &count)
{
    return QString::fromUtf8("00002:B,%1,2024-03-06,%2,1个土样,含水率,原始").arg(pointer, count);
}

const QString Data = QStringLiteral("WHSSJ.KU");

// The catalogue lines of main.KU: A of two samples at 00001, B of one at 00013 (without a state).
const QString LineA = QString::fromUtf8("00001:A,00001,2024-03-05,2,2个土样,含水率,原始");
const QString LineB = QString::fromUtf8("00002:B,00013,2024-03-06,1,1个土样,含水率");

// main.KU with other catalogue lines in place of its two.
QByteArray mainWith(const QStringList &catalogue)
{
    QByteArray bytes = fixture(QStringLiteral("main.KU"));
    const QByteArray lines = GbkText::encode(LineA + QStringLiteral("\r\n") + LineB);
    if (!bytes.contains(lines))
        qFatal("main.KU has other catalogue lines");
    return bytes.replace(lines, GbkText::encode(catalogue.join(QStringLiteral("\r\n"))));
}

} // namespace

// Loading one stored project into a sheet's table, and the files that cannot be loaded.
class TestProjectLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // The project's lines are the ones its catalogue line's data pointer and count name, whatever
    // their serials and sample numbers say.
    void loadsByPointerAndCount()
    {
        TempProgramFolder folder;
        const QString lineA = QString::fromUtf8("00001:A,00001,2024-03-05,1,2个土样,含水率,原始");
        folder.put(Data, mainWith({lineA, lineOf(QStringLiteral("00007"), QStringLiteral("2"))}));
        MLItem a = entry(QStringLiteral("00001"), QStringLiteral("1"));
        a.GongChengNo = QStringLiteral("A");
        a.Date = QStringLiteral("2024-03-05");
        a.ParallelCount = QString::fromUtf8("2个土样");
        const QList<MLItem> ml = {a, entry(QStringLiteral("00007"), QStringLiteral("2"))};
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r =
                ProjectLoader::ReadFile(folder.file(Data), Data, ml, 1, table);
        QVERIFY(r.status != ProjectLoader::Status::Damaged);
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
        QCOMPARE(r.project.index, 1);
        QCOMPARE(r.project.line, ml.at(1));
        QCOMPARE(r.projects, 2);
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
        QStringList file = {QStringLiteral("d"),
                            QString::fromUtf8("[目录]"),
                            lineOf(QStringLiteral("00001"), QStringLiteral("1")),
                            QStringLiteral("d"),
                            QString::fromUtf8("[数据]"),
                            line};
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
        QCOMPARE(r.status == ProjectLoader::Status::Damaged, damaged);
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
        // The file holds the entry's line, after A's.
        const QByteArray bytes = mainWith({LineA, lineOf(pointer, count)});
        folder.put(Data, bytes);
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r = ProjectLoader::ReadFile(
                folder.file(Data), Data, {entry(pointer, count)}, index, table);
        QCOMPARE(r.status, ProjectLoader::Status::Damaged);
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
                QString::fromUtf8("00001:B,00001,2024-03-06,%1,1个土样,含水率,原始").arg(samples),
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
        QCOMPARE(r.status == ProjectLoader::Status::Damaged, damaged);
        if (damaged) {
            QVERIFY(table.at(0, 0).SampleNo.isEmpty());
            QVERIFY(table.at(SJTable::Groups - 1, 5).SampleNo.isEmpty());
        } else {
            QCOMPARE(r.lineCount, samples + 1);
            QCOMPARE(table.at(samples - 1, 5).SampleNo, QStringLiteral("S%1").arg(samples - 1));
        }
    }

    // A of main.KU, chosen in row 0 of the catalogue as read, is looked for in the catalogue the
    // file holds at the load: its line in its row, or else the one line elsewhere that is its line
    // but for the data pointer. Anything else loads nothing.
    void findsTheProjectByItsLine_data()
    {
        QTest::addColumn<QStringList>("catalogue");
        QTest::addColumn<int>("index"); // where A is found; -1: not found, nothing loaded
        QTest::addColumn<QStringList>("samples");
        const QString a = QString::fromUtf8("00001:A,%1,2024-03-05,2,2个土样,含水率,原始");
        const QString b = QString::fromUtf8("00001:B,%1,2024-03-06,1,1个土样,含水率");
        const QString at1 = QStringLiteral("00001");
        const QString at7 = QStringLiteral("00007");
        const QString at13 = QStringLiteral("00013");
        const QStringList own = {QStringLiteral("S1"), QStringLiteral("S2")};
        QTest::newRow("as read") << QStringList{LineA, LineB} << 0 << own;
        QTest::newRow("another line before it") << QStringList{b.arg(at13), a.arg(at1)} << 1 << own;
        QTest::newRow("its row, another data pointer")
                << QStringList{a.arg(at7), b.arg(at1)} << 0
                << QStringList{QStringLiteral("S2"), QStringLiteral("T1")};
        QTest::newRow("elsewhere, another data pointer")
                << QStringList{b.arg(at1), a.arg(at7)} << 1
                << QStringList{QStringLiteral("S2"), QStringLiteral("T1")};
        QTest::newRow("blanks around its fields")
                << QStringList{QString::fromUtf8(
                                       "00001: A , 00001 ,2024-03-05 , 2,2个土样 , 含水率 "
                                       ", 原始 "),
                               LineB}
                << 0 << own;
        QTest::newRow("its line twice, once in its row")
                << QStringList{a.arg(at1), a.arg(at1)} << 0 << own;
        QTest::newRow("its line twice elsewhere")
                << QStringList{b.arg(at13), a.arg(at1), a.arg(at7)} << -1 << QStringList{};
        QTest::newRow("a line that does not split, then its line")
                << QStringList{QStringLiteral("00001:A;00001"), a.arg(at1)} << 1 << own;
        QTest::newRow("another date")
                << QStringList{QString::fromUtf8("00001:A,00001,2024-03-09,2,2个土样,含水率,原始"),
                               LineB}
                << -1 << QStringList{};
        QTest::newRow("another sample count")
                << QStringList{QString::fromUtf8("00001:A,00001,2024-03-05,1,2个土样,含水率,原始"),
                               LineB}
                << -1 << QStringList{};
        QTest::newRow("another state")
                << QStringList{QString::fromUtf8("00001:A,00001,2024-03-05,2,2个土样,含水率,修改"),
                               LineB}
                << -1 << QStringList{};
        QTest::newRow("another number") << QStringList{b.arg(at1), LineB} << -1 << QStringList{};
        QTest::newRow("no catalogue marker") << QStringList{} << -1 << QStringList{};
    }

    void findsTheProjectByItsLine()
    {
        QFETCH(QStringList, catalogue);
        QFETCH(int, index);
        QFETCH(QStringList, samples);
        QByteArray bytes = mainWith(catalogue.isEmpty() ? QStringList{LineA, LineB} : catalogue);
        if (catalogue.isEmpty())
            bytes.replace(GbkText::encode(QString::fromUtf8("[目录]")), "[x]");
        TempProgramFolder folder;
        folder.put(Data, bytes);
        const MLItem chosen{QStringLiteral("00001"),      QStringLiteral("A"),
                            QStringLiteral("2024-03-05"), QStringLiteral("2"),
                            QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                            QString::fromUtf8("原始")};
        const MLItem other = entry(QStringLiteral("00013"), QStringLiteral("1"));
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r =
                ProjectLoader::ReadFile(folder.file(Data), Data, {chosen, other}, 0, table);
        QCOMPARE(r.status,
                 index < 0 ? ProjectLoader::Status::Changed : ProjectLoader::Status::Loaded);
        QStringList loaded;
        for (int g = 0; g < SJTable::Groups && !table.at(g, 0).SampleNo.isEmpty(); ++g)
            loaded << table.at(g, 0).SampleNo;
        QCOMPARE(loaded, samples);
        QCOMPARE(folder.bytes(Data), bytes);
        if (index < 0) {
            QCOMPARE(r.lineCount, 1);
            QVERIFY(r.samples.isEmpty());
            return;
        }
        QCOMPARE(r.lineCount, samples.size() + 1);
        QCOMPARE(r.project.index, index);
        QCOMPARE(r.project.line, [&] {
            MLItem line;
            return CatalogueLineText::parse(catalogue.at(index), &line) ? line : MLItem{};
        }());
        QCOMPARE(r.projects, catalogue.size());
        QCOMPARE(r.GongChengNo, r.project.line.GongChengNo);
        QCOMPARE(r.Date, r.project.line.Date);
    }

    void missingFileOrNoSamples()
    {
        TempProgramFolder folder;
        SJTable table;
        table.ToLineNumber();
        ProjectLoader::Result r = ProjectLoader::ReadFile(folder.file(Data), Data, {}, 4, table);
        QCOMPARE(r.status, ProjectLoader::Status::Missing);
        QCOMPARE(r.lineCount, 1);

        folder.put(Data, mainWith({LineA, lineOf(QStringLiteral("00019"), QStringLiteral("0"))}));
        r = ProjectLoader::ReadFile(folder.file(Data), Data,
                                    {entry(QStringLiteral("00019"), QStringLiteral("0"))}, 0,
                                    table);
        QVERIFY(r.status != ProjectLoader::Status::Damaged);
        QCOMPARE(r.lineCount, 1);
        QCOMPARE(r.GongChengNo, QStringLiteral("B"));
        QVERIFY(table.at(0, 0).SampleNo.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProjectLoader)
#include "tst_projectloader.moc"
