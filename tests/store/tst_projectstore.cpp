#include "Clock.h"
#include "GbkText.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

const QString Data = QStringLiteral("WHSSJ.KU");
const QString LongDate = QString::fromUtf8("yyyy年M月d日");
const QDateTime Now(QDate(2018, 5, 3), QTime(9, 5, 7));

// Project A of one sample S2, as the fixture temp-A-S2.KU holds it.
struct Sheet
{
    SJTable table;
    ProjectStore::Request request;

    Sheet()
    {
        table.ToLineNumber();
        SJItem &item = table.at(0, 0);
        item.SampleNo = QStringLiteral("S2");
        item.BoxNo = QStringLiteral("H9");
        item.WetMass = QStringLiteral("13.01");
        item.DryMass = QStringLiteral("12.01");
        request.kind = &TestKinds::kind(0);
        request.GongChengNo = QStringLiteral("A");
        request.Date = QStringLiteral("2024-03-07");
        request.ParallelCount = QString::fromUtf8("2个土样");
        request.State = QString::fromUtf8("原始");
        request.table = &table;
        request.lineCount = 2;
    }
};

} // namespace

// Storing a sheet's project: working file, snapshot, merge or first copy, save-history copy.
class TestProjectStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void firstStoreOfAKind()
    {
        TempProgramFolder folder;
        Sheet sheet;
        sheet.request.GongChengNo = QStringLiteral("A7");
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        const ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY2(r.ok, qPrintable(r.message));
        QByteArray expected = fixture(QStringLiteral("temp-A-S2.KU"));
        expected.replace("00001:A,", "00001:A7,");
        QCOMPARE(folder.bytes(Data), expected);
        QCOMPARE(r.GongChengIndex, 0);
        QCOMPARE(r.GongChengCount, 1);
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QCOMPARE(prompter.asked().size(), 0);
        const QString copy = QString::fromUtf8("HSLAutoBak/A72018年5月3日9_7_5.KU");
        QCOMPARE(r.saveHistoryCopy, folder.file(copy));
        QCOMPARE(folder.bytes(copy), expected);
    }

    // With a clock given, its now and the workstation's long date format name the save-history
    // copy.
    void programClockAndWorkstation()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("cfg/Workstation.ini"), QByteArray("[Dates]\nLong=yyyy-M-d\n"));
        const FixedClock clock(Now);
        Sheet sheet;
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        const ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, clock);
        QVERIFY(r.ok);
        QVERIFY(folder.exists(QStringLiteral("HSLAutoBak/A2018-5-39_7_5.KU")));
    }

    void stores_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::newRow("new project, duplicate kept") << true << "N"
                                                     << "expected-unite-A-no.KU" << 2 << 3;
        QTest::newRow("new project, duplicate given up") << true << "Y"
                                                         << "expected-unite-A-yes.KU" << 2 << 3;
        QTest::newRow("stored again: the old copy goes") << false << ""
                                                         << "expected-restore-A.KU" << 1 << 2;
    }

    void stores()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, answers);
        QFETCH(QString, expected);
        QFETCH(int, index);
        QFETCH(int, count);
        TempProgramFolder folder;
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        folder.put(Data, main);
        folder.put(QStringLiteral("Temp.KU"), QByteArray("left behind by a broken store"));
        Sheet sheet;
        sheet.request.IsNewGongCheng = isNew;
        sheet.request.storedCopy = {0,
                                    {QStringLiteral("00001"), QStringLiteral("A"),
                                     QStringLiteral("2024-03-05"), QStringLiteral("2"),
                                     QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                                     QString::fromUtf8("原始")}};
        ScriptedPrompter prompter;
        for (const QChar c : answers)
            prompter.answer(c == u'Y' ? Prompter::Answer::Yes : Prompter::Answer::No);
        qint32 msgAnswer = 0;
        const ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(folder.bytes(Data), fixture(expected));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), main);
        QCOMPARE(r.GongChengIndex, index);
        QCOMPARE(r.GongChengCount, count);
        QCOMPARE(prompter.asked().size(), answers.size());
        QCOMPARE(prompter.unexpected(), 0);
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QCOMPARE(folder.bytes(QString::fromUtf8("HSLAutoBak/A2018年5月3日9_7_5.KU")),
                 fixture(QStringLiteral("temp-A-S2.KU")));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<bool>("blockSnapshot");
        QTest::newRow("snapshot cannot be taken") << fixture(QStringLiteral("main.KU")) << true;
        QTest::newRow("damaged data file") << QByteArray("[目录]\r\n") << false;
    }

    // Nothing is stored, the data file is as it was, and the caller hears why.
    void refused()
    {
        QFETCH(QByteArray, main);
        QFETCH(bool, blockSnapshot);
        TempProgramFolder folder;
        folder.put(Data, main);
        if (blockSnapshot)
            QDir(folder.path()).mkpath(QStringLiteral("Backup.HSL/x"));
        Sheet sheet;
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        const ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(folder.bytes(Data), main);
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QVERIFY(!folder.exists(QStringLiteral("HSLAutoBak")));
        QCOMPARE(QFileInfo(folder.file(QStringLiteral("Backup.HSL"))).isDir(), blockSnapshot);
    }

    void saveHistoryFailureStillStores()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("HSLAutoBak"), QByteArray("a file where the folder goes"));
        Sheet sheet;
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        const ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY(r.ok);
        QVERIFY(r.saveHistoryCopy.isEmpty());
        QVERIFY(!r.saveHistoryError.isEmpty());
        QCOMPARE(folder.bytes(Data), fixture(QStringLiteral("temp-A-S2.KU")));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
    }

    // Density samples go to the water-content file; the snapshot taken is the density file's.
    void mergeIntoAnotherKind()
    {
        TempProgramFolder folder;
        folder.put(Data, fixture(QStringLiteral("main.KU")));
        folder.put(QStringLiteral("WMDSJ.KU"), QByteArray("density file"));
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        const QStringList lines = GbkText::splitLines(fixture(QStringLiteral("temp-C-S2.KU")));
        const ProjectStore::Result r =
                ProjectStore::mergeWorkingFile(lines, TestKinds::kind(0), TestKinds::kind(3), false,
                                               std::nullopt, prompter, msgAnswer);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(folder.bytes(Data), fixture(QStringLiteral("expected-unite-C.KU")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.MD")), QByteArray("density file"));
        QVERIFY(!folder.exists(QStringLiteral("Backup.HSL")));
        QCOMPARE(r.GongChengCount, 3);
    }

    // The store and the loader hold to one maximum: a project of 2999 samples is stored and opens
    // again; one of 3000 is refused before any file is written.
    void mostSamples()
    {
        TempProgramFolder folder;
        Sheet sheet;
        for (int g = 0; g < SJTable::Groups; ++g)
            sheet.table.at(g, 0).SampleNo = QStringLiteral("S%1").arg(g + 1);
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        sheet.request.lineCount = SJTable::Groups + 1;
        ProjectStore::Result r =
                ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY(!r.ok);
        QCOMPARE(r.message,
                 QString::fromUtf8("一个工程最多可存2999个土样，本工程有3000个，未入库。"));
        QVERIFY(!folder.exists(Data));
        QVERIFY(!folder.exists(QStringLiteral("Temp.KU")));
        QVERIFY(!folder.exists(QStringLiteral("HSLAutoBak")));

        sheet.request.lineCount = SJTable::Groups;
        r = ProjectStore::SaveAs(sheet.request, prompter, msgAnswer, Now, LongDate);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.sampleCount, 2999);
        const MLItem entry{QStringLiteral("00001"),      QStringLiteral("A"),
                           QStringLiteral("2024-03-07"), QStringLiteral("2999"),
                           QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                           QString::fromUtf8("原始")};
        SJTable loaded;
        loaded.ToLineNumber();
        const ProjectLoader::Result opened =
                ProjectLoader::ReadFile(folder.file(Data), Data, {entry}, 0, loaded);
        QVERIFY(opened.status != ProjectLoader::Status::Damaged);
        QCOMPARE(opened.lineCount, SJTable::Groups);
        QCOMPARE(loaded.at(2998, 0).SampleNo, QStringLiteral("S2999"));
        QCOMPARE(loaded.at(2999, 0).SampleNo, QString());
    }

    void saveHistoryName_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("second before minute") << " A7 " << QString::fromUtf8("yyyy年M月d日")
                                              << QString::fromUtf8("A72018年5月3日9_7_5.KU");
        QTest::newRow("no way out of the folder")
                << "../x"
                << "yyyy/M/d" << QStringLiteral("_._x2018_5_39_7_5.KU");
        QTest::newRow("backslash and control characters")
                << "a\\b\tc"
                << "yyyyMMdd" << QStringLiteral("a_b_c201805039_7_5.KU");
    }

    void saveHistoryName()
    {
        QFETCH(QString, project);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QCOMPARE(ProjectStore::saveHistoryName(project, Now, format), name);
    }

    void saveHistoryNameCapped()
    {
        const QString name =
                ProjectStore::saveHistoryName(QString(200, QChar(0x571F)), Now, LongDate);
        QVERIFY(QFile::encodeName(name).size() <= 255);
        QVERIFY(name.endsWith(QStringLiteral(".KU")));
        QVERIFY(name.startsWith(QChar(0x571F)));
    }
};

QTEST_GUILESS_MAIN(TestProjectStore)
#include "tst_projectstore.moc"
