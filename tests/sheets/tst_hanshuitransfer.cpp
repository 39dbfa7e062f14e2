#include "GbkText.h"
#include "HanShuiTransfer.h"
#include "HeHaoTable.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"

#include <QTest>

#include <cerrno>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString Water = QStringLiteral("WHSSJ.KU");
const QString Temp = QStringLiteral("Temp.KU");
const QString Placeholder = u("请在此处输入盒号");

// The description lines of a data file as a sheet writes them, and as the data store rewrites
// them with full-width parentheses.
const QString SheetCatalogue =
        u("目录格式：目录相对行号，工程编号，数据指针(指向数据相对行数)，"
          "采样日期，数据组数，平行试验土样个数(环刀数、比重瓶数)，试验类型");
const QString SheetData =
        u("数据格式：数据相对行号，数据序号，土样编号，平行试验土样个数(环刀数、比重瓶数)，"
          "平行试验土样序号，盒号(环刀号、比重瓶号)，入土深度，盒+湿土数据(环土质量、干土质量)，"
          "盒+干土数据(瓶液质量)，试验类型");
const QString StoreCatalogue =
        u("目录格式：目录相对行号，工程编号，数据指针（指向数据相对行数），采样日期，数据组数，"
          "平行试验土样个数（环刀数、比重瓶数），试验类型");
const QString StoreData = u(
        "数据格式：数据相对行号，数据序号，土样编号，平行试验土样个数（环刀数、比重瓶数），"
        "平行试验土样序号，盒号（环刀号、比重瓶号），入土深度，盒+湿土数据（环土质量、干土质量），"
        "盒+干土数据（瓶液质量），试验类型");

// The five empty specimens 2 to 6 of a transferred sample whose first line is number first.
QStringList emptySpecimens(int first, const QString &pad1 = {}, const QString &pad2 = {})
{
    QStringList lines;
    for (int k = 2; k <= 6; ++k) {
        lines << QStringLiteral("%1:%2,%3,")
                                 .arg(first + k - 1, 5, 10, QLatin1Char('0'))
                                 .arg(pad1, pad2) +
                         u("1个土样,") + QString::number(k) + u(",,,,,含水率");
    }
    return lines;
}

// A density project of five stored groups and the empty input group: group g has the sample
// number S<g+1>, and in row r the ring number R<g+1>-<r>, the depth D<g+1>-<r>, the ring + soil
// mass <100+g>.<r>5 and the dry mass <90+g>.<r>.
struct Density
{
    SJTable table;
    HeHaoTable heHao;
    int lineCount = 6;

    Density()
    {
        table.ToLineNumber();
        for (int g = 0; g < 6; ++g) {
            table.at(g, 0).SampleNo = QStringLiteral("S%1").arg(g + 1);
            for (int r = 0; r < 6; ++r) {
                SJItem &item = table.at(g, r);
                item.BoxNo = QStringLiteral("R%1-%2").arg(g + 1).arg(r);
                item.Depth = QStringLiteral("D%1-%2").arg(g + 1).arg(r);
                item.WetMass = QStringLiteral("%1.%2").arg(100 + g).arg(r) + QLatin1Char('5');
                item.DryMass = QStringLiteral(" %1.%2 ").arg(90 + g).arg(r);
            }
        }
        // Groups 1 and 3 carry box numbers, in rows 0 and 2; so does the input group.
        heHao.at(1, 0) = QStringLiteral(" H-2 ");
        heHao.at(3, 0) = QString();
        heHao.at(3, 1) = QStringLiteral("  ") + Placeholder;
        heHao.at(3, 2) = QStringLiteral("H-4");
        heHao.at(5, 0) = QStringLiteral("H-6");
    }

    HanShuiTransfer::Result transfer(bool isNew, ScriptedPrompter &prompter,
                                     const QString &project = QStringLiteral("GC7"))
    {
        qint32 msgAnswer = 0;
        return HanShuiTransfer::SaveAsHanShui(table, lineCount, heHao, project,
                                              QStringLiteral(" 2024/3/5 "), isNew, prompter,
                                              msgAnswer);
    }
};

// The transferred project of Density: groups 1 and 3 as samples of one specimen.
QStringList transferredFile()
{
    QStringList lines{SheetCatalogue, u("[目录]"),
                      u("00001:GC7,00001,2024/3/5,2,1个土样,含水率,原始"), SheetData, u("[数据]")};
    lines << u("00001:00002,S2,1个土样,1,H-2,D2-0,101.05,91.0,含水率") << emptySpecimens(1)
          << u("00007:00004,S4,1个土样,1,H-4,D4-2,103.25,93.2,含水率") << emptySpecimens(7)
          << u("[结束]");
    return lines;
}

// A water-content file of one project, P0, with one sample of one specimen.
QStringList storedWaterFile(const QString &project = QStringLiteral("P0"),
                            const QString &sample = QStringLiteral("W1"))
{
    QStringList lines{SheetCatalogue, u("[目录]"),
                      u("00001:") + project + u(",00001,2024/3/1,1,1个土样,含水率,原始"), SheetData,
                      u("[数据]")};
    lines << u("00001:00001,") + sample + u(",1个土样,1,B1,,20.1,18.1,含水率") << emptySpecimens(1)
          << u("[结束]");
    return lines;
}
} // namespace

// The transfer of marked density groups to the water-content file: the working file's lines,
// the merge into WHSSJ.KU or its creation, the snapshot of WHSSJ.KU, and the failures that leave
// WHSSJ.KU as it was.
class TestHanShuiTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // Groups 1 and 3 of five carry box numbers (rows 0 and 2); the input group's box number
    // stays behind; rows holding the placeholder are emptied in HeHao.
    void projectFile()
    {
        Density density;
        const HanShuiTransfer::Project project =
                HanShuiTransfer::projectFile(density.table, density.lineCount, density.heHao,
                                             QStringLiteral(" GC7 "), QStringLiteral("2024/3/5"));
        QCOMPARE(project.samples, 2);
        QCOMPARE(project.lines, transferredFile());
        QCOMPARE(density.heHao.at(3, 1), QString());
        QCOMPARE(density.heHao.at(3, 3), QString());
        QCOMPARE(density.heHao.at(3, 2), QStringLiteral("H-4"));
        QCOMPARE(density.heHao.at(0, 0), Placeholder);
        QCOMPARE(density.heHao.at(5, 1), Placeholder);
    }

    void boxNumbers_data()
    {
        QTest::addColumn<QStringList>("rows"); // the group's six entries of HeHao
        QTest::addColumn<QString>("box");      // "" when the group is not passed on
        QTest::addColumn<int>("row");
        QTest::newRow("none") << QStringList{"", "", "", "", "", ""} << "" << -1;
        QTest::newRow("placeholders") << QStringList{Placeholder, Placeholder, Placeholder,
                                                     Placeholder, Placeholder, Placeholder}
                                      << "" << -1;
        QTest::newRow("blanks only") << QStringList{"   ", "", "", "", "", ""} << "" << -1;
        QTest::newRow("blanks, then a box number in row 4")
                << QStringList{" ", "", "", "", " B9 ", ""} << "B9" << 4;
        QTest::newRow("placeholder with blanks")
                << QStringList{QStringLiteral(" ") + Placeholder + QStringLiteral(" "),
                               "",
                               "",
                               "",
                               "",
                               ""}
                << "" << -1;
        QTest::newRow("comma") << QStringList{"A,1", "", "", "", "", ""} << u("A，1") << 0;
        QTest::newRow("tab is a character") << QStringList{"\t", "", "", "", "", ""} << "\t" << 0;
    }

    // A group goes to the water-content file exactly when a row gives a box number; the first
    // such row is its line, with the box number as a data line holds it.
    void boxNumbers()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, box);
        QFETCH(int, row);
        SJTable table;
        table.ToLineNumber();
        HeHaoTable heHao;
        for (int r = 0; r < 6; ++r)
            heHao.at(0, r) = rows.at(r);
        QCOMPARE(heHao.boxedRow(0), row);
        const HanShuiTransfer::Project project = HanShuiTransfer::projectFile(
                table, 2, heHao, QStringLiteral("P"), QStringLiteral("D"));
        QCOMPARE(project.samples, row < 0 ? 0 : 1);
        if (row < 0) {
            QVERIFY(project.lines.isEmpty());
            return;
        }
        QCOMPARE(project.lines.size(), 12);
        QCOMPARE(project.lines.at(5), u("00001:00001,,1个土样,1,") + box + u(",,,,含水率"));
    }

    // Nothing marked: nothing is written, a working file left by an earlier store goes.
    void nothingMarked()
    {
        TempProgramFolder folder;
        folder.put(Temp, QByteArray("left behind"));
        Density density;
        density.heHao.FillHeHao(Placeholder);
        ScriptedPrompter prompter;
        const HanShuiTransfer::Result r = density.transfer(true, prompter);
        QVERIFY(r.ok);
        QCOMPARE(r.samples, 0);
        QVERIFY(!folder.exists(Water));
        QVERIFY(!folder.exists(Temp));
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
    }

    // Without WHSSJ.KU the working file becomes it; no snapshot is taken.
    void createsTheWaterContentFile()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("Backup.MD"), QByteArray("density snapshot"));
        Density density;
        ScriptedPrompter prompter;
        const HanShuiTransfer::Result r = density.transfer(true, prompter);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.samples, 2);
        QCOMPARE(folder.bytes(Water), gbkLines(transferredFile()));
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.MD")), QByteArray("density snapshot"));
        QVERIFY(!folder.exists(Temp));
        QCOMPARE(prompter.asked().size(), 0);
    }

    // An existing WHSSJ.KU is copied over Backup.HSL and the project is appended to it; the
    // density file's snapshot is not touched.
    void mergesIntoTheWaterContentFile()
    {
        TempProgramFolder folder;
        const QByteArray stored = gbkLines(storedWaterFile());
        folder.put(Water, stored);
        folder.put(QStringLiteral("Backup.MD"), QByteArray("density snapshot"));
        folder.put(QStringLiteral("WMDSJ.KU"), QByteArray("density file"));
        Density density;
        ScriptedPrompter prompter;
        const HanShuiTransfer::Result r = density.transfer(false, prompter);
        QVERIFY2(r.ok, qPrintable(r.message));

        QStringList merged{StoreCatalogue,
                           u("[目录]"),
                           u("00001:P0,00001,2024/3/1,1,1个土样,含水率,原始"),
                           u("00002:GC7,00007,2024/3/5,2,1个土样,含水率,原始"),
                           StoreData,
                           u("[数据]")};
        merged << u("00001:00001,W1,1个土样,1,B1,,20.1,18.1,含水率")
               << emptySpecimens(1, u("     "), u("  "))
               << u("00007:00002,S2,1个土样,1,H-2,D2-0,101.05,91.0,含水率")
               << emptySpecimens(7, u("     "), u("  "))
               << u("00013:00004,S4,1个土样,1,H-4,D4-2,103.25,93.2,含水率")
               << emptySpecimens(13, u("     "), u("  ")) << u("[结束]");
        QCOMPARE(folder.bytes(Water), gbkLines(merged));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), stored);
        QCOMPARE(folder.bytes(QStringLiteral("Backup.MD")), QByteArray("density snapshot"));
        QVERIFY(!folder.exists(Temp));
    }

    // The flush of the folder fails after WHSSJ.KU has taken its new content, whether it was
    // merged into or made: the samples are there, and the transfer says that it is unconfirmed.
    void unconfirmedFlushStillTransfers_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("merged into WHSSJ.KU") << true;
        QTest::newRow("WHSSJ.KU made") << false;
    }
    void unconfirmedFlushStillTransfers()
    {
        QFETCH(bool, existing);
        TempProgramFolder folder;
        if (existing)
            folder.put(Water, gbkLines(storedWaterFile()));
        Density density;
        ScriptedPrompter prompter;
        HanShuiTransfer::Result r;
        {
            const FailingWrite fault(AtomicFile::Step::FolderSync, folder.file(Water), EIO);
            r = density.transfer(true, prompter);
            QCOMPARE(fault.failures(), 1);
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.samples, 2);
        QVERIFY(r.unconfirmed.contains(qt_error_string(EIO)));
        QVERIFY(folder.bytes(Water).contains("00002,S2,"));
        QVERIFY(!folder.exists(Temp));
    }

    void duplicates_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("answer"); // "" no question
        QTest::addColumn<int>("projects");   // in WHSSJ.KU afterwards
        QTest::newRow("new density project, keep the stored sample") << true << "N" << 2;
        QTest::newRow("new density project, delete the stored sample") << true << "Y" << 1;
        QTest::newRow("density project stored before: no question") << false << "" << 2;
    }

    // A water-content sample already stored under the density project's number with the same
    // sample number is asked about when the density project is new.
    void duplicates()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, answer);
        QFETCH(int, projects);
        TempProgramFolder folder;
        folder.put(Water, gbkLines(storedWaterFile(QStringLiteral("GC7"), QStringLiteral("S2"))));
        Density density;
        ScriptedPrompter prompter;
        if (!answer.isEmpty())
            prompter.answer(answer == u"Y" ? Prompter::Answer::Yes : Prompter::Answer::No);
        const HanShuiTransfer::Result r = density.transfer(isNew, prompter);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.questions, answer.isEmpty() ? 0 : 1);
        QCOMPARE(prompter.asked().size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty()) {
            QCOMPARE(
                    prompter.asked().first().text,
                    u("工程编号‘GC7 ’中的‘土样编号S2’已存在，是否删除原数据？单击‘是’，删除原数据，"
                      "保留现有数据；单击‘否’，保留原数据。"));
            QCOMPARE(prompter.asked().first().defaultAnswer, Prompter::Answer::No);
        }
        QCOMPARE(prompter.unexpected(), 0);
        int catalogue = 0;
        for (const QString &line : GbkText::splitLines(folder.bytes(Water)))
            catalogue += line.endsWith(u("含水率,原始"));
        QCOMPARE(catalogue, projects);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("stored"); // what WHSSJ.KU holds
        QTest::addColumn<bool>("fault");     // its rewrite fails
        QTest::addColumn<bool>("snapshot");  // a Backup.HSL from before
        QTest::newRow("damaged file") << "damaged" << false << false;
        QTest::newRow("the rewrite fails") << "whole" << true << false;
        QTest::newRow("the rewrite fails, last snapshot") << "whole" << true << true;
    }

    // A transfer that fails says why and leaves WHSSJ.KU and its last snapshot byte for byte as
    // they were.
    void failures()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fault);
        QFETCH(bool, snapshot);
        TempProgramFolder folder;
        const QByteArray before = stored == u"whole" ? gbkLines(storedWaterFile())
                                                     : QByteArray("not a data file\r\n");
        folder.put(Water, before);
        const QByteArray lastSnapshot = "the last snapshot";
        if (snapshot)
            folder.put(QStringLiteral("Backup.HSL"), lastSnapshot);
        std::unique_ptr<FailingWrite> failing;
        if (fault)
            failing = std::make_unique<FailingWrite>(AtomicFile::Step::Write, folder.file(Water),
                                                     ENOSPC);
        Density density;
        ScriptedPrompter prompter;
        const HanShuiTransfer::Result r = density.transfer(true, prompter);
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(folder.bytes(Water), before);
        QCOMPARE(folder.exists(QStringLiteral("Backup.HSL")), snapshot);
        if (snapshot)
            QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), lastSnapshot);
        QVERIFY(!folder.exists(Temp));
        if (failing)
            QVERIFY(failing->failures() > 0);
    }
};

QTEST_MAIN(TestHanShuiTransfer)
#include "tst_hanshuitransfer.moc"
