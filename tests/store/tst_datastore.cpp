/*
 * Runs the data store's TP operations (deleting a sample, deleting a project, merging a temp file
 * into the main file, and merging with replacement) on fixture files in a temporary program
 * folder, and compares the resulting main file byte for byte with expected fixtures. Tests put
 * WHSSJ.KU and, when needed, Temp.KU into a TempProgramFolder, point a TP at them through MainPath
 * and TempPath, and load a ScriptedPrompter with the Yes/No answers its questions should get.
 * Several tests build their expectation from a merge that asks nothing followed by explicit
 * DeleteTu calls, so a merge given answers must match that sequence. Failure cases check that
 * nothing is written, nothing is asked and a message is returned.
 */
#include "DataStoreFile.h"
#include "ProjectDeletion.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include "GbkText.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Fixtures live under datafiles/, so every name passed here is relative to that folder.
QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

// Answers as letters: "Y" yes, "N" no.
void script(ScriptedPrompter &prompter, const QString &answers)
{
    // Each letter queues one answer, in order, and any letter other than 'Y' becomes No. "YN"
    // answers the first question Yes and the second No.
    for (const QChar c : answers)
        prompter.answer(c == u'Y' ? Prompter::Answer::Yes : Prompter::Answer::No);
}

// "tu" DeleteTu(a, b), "gc" DeleteGongCheng(a), "unite" Unite(), else UniteReplacing(a).
TP::Result run(TP &tp, const QString &op, int a, int b)
{
    if (op == u"tu")
        return tp.DeleteTu(a, b);
    if (op == u"gc")
        return tp.DeleteGongCheng(a);
    if (op == u"unite")
        return tp.Unite();
    // Any other op falls through to here, so rows written as "replace" reach UniteReplacing, and b
    // goes unused.
    return tp.UniteReplacing(a);
}

// The main store file that every operation rewrites; the tests compare its bytes with the expected
// fixtures.
const QString Main = QStringLiteral("WHSSJ.KU");
// The file a merge reads from; operations() checks that its bytes are unchanged afterwards.
const QString Temp = QStringLiteral("Temp.KU");

} // namespace

// The data store's deletions and merge, byte for byte, and the files it refuses to touch.
class TestDataStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // Each row gives the operation and its indices, the temp fixture to merge (empty for none),
    // whether IsUnCover is set, the scripted answers, the expected main file, how many questions
    // must be asked and how many projects the catalogue must hold afterwards.
    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<bool>("unCover");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("projects");

        QTest::newRow("DeleteTu first sample") << "tu" << 0 << 0 << "" << false << ""
                                               << "expected-deletetu-0-0.KU" << 0 << 2;
        QTest::newRow("DeleteTu second sample") << "tu" << 0 << 1 << "" << false << ""
                                                << "expected-deletetu-0-1.KU" << 0 << 2;
        // Project 1 holds a single sample, so deleting it removes the project too and the
        // catalogue drops from 2 entries to 1.
        QTest::newRow("DeleteTu only sample takes project") << "tu" << 1 << 0 << "" << false << ""
                                                            << "expected-deletetu-1-0.KU" << 0 << 1;
        QTest::newRow("DeleteGongCheng first") << "gc" << 0 << 0 << "" << false << ""
                                               << "expected-deletegc-0.KU" << 0 << 1;
        QTest::newRow("DeleteGongCheng last") << "gc" << 1 << 0 << "" << false << ""
                                              << "expected-deletegc-1.KU" << 0 << 1;
        QTest::newRow("Unite no duplicate") << "unite" << 0 << 0 << "temp-C-S2.KU" << false << ""
                                            << "expected-unite-C.KU" << 0 << 3;
        // Sample S2 of project A in the temp file is already stored in main.KU, so the merge asks
        // once; No keeps the stored copy.
        QTest::newRow("Unite duplicate answered No")
                << "unite" << 0 << 0 << "temp-A-S2.KU" << false << "N"
                << "expected-unite-A-no.KU" << 1 << 3;
        QTest::newRow("Unite duplicate answered Yes")
                << "unite" << 0 << 0 << "temp-A-S2.KU" << false << "Y"
                << "expected-unite-A-yes.KU" << 1 << 3;
        // With IsUnCover set, no question is asked and the file comes out as if No had been
        // answered.
        QTest::newRow("Unite IsUnCover asks nothing")
                << "unite" << 0 << 0 << "temp-A-S2.KU" << true << ""
                << "expected-unite-A-no.KU" << 0 << 3;
        // Yes deletes the stored copy of B's only sample, which takes B with it: 2 stored + 1
        // merged − 1 = 2 projects.
        QTest::newRow("Unite Yes for an only sample drops its project")
                << "unite" << 0 << 0 << "temp-B-T1.KU" << false << "Y"
                << "expected-unite-B-yes.KU" << 1 << 2;
        QTest::newRow("Unite only sample answered No")
                << "unite" << 0 << 0 << "temp-B-T1.KU" << false << "N"
                << "expected-unite-B-no.KU" << 1 << 3;
        // "replace" reaches UniteReplacing through run's fallthrough, and the result keeps 2
        // projects.
        QTest::newRow("Unite replacing the stored copy")
                << "replace" << 0 << 0 << "temp-A-S2.KU" << true << ""
                << "expected-restore-A.KU" << 0 << 2;
    }

    void operations()
    {
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, temp);
        QFETCH(bool, unCover);
        QFETCH(QString, answers);
        QFETCH(QString, expected);
        QFETCH(int, questions);
        QFETCH(int, projects);

        TempProgramFolder folder;
        folder.put(Main, fixture(QStringLiteral("main.KU")));
        // Rows without a temp name leave Temp.KU absent from the folder.
        if (!temp.isEmpty())
            folder.put(Temp, fixture(temp));
        ScriptedPrompter prompter;
        script(prompter, answers);
        // msgAnswer goes to TP together with the prompter. The checks below expect it to hold the
        // last answer given, and AnswerNo after an IsUnCover merge.
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        tp.IsUnCover = unCover;

        const TP::Result outcome = run(tp, op, a, b);

        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(folder.bytes(Main), fixture(expected));
        QCOMPARE(outcome.catalogueSize, projects);
        QCOMPARE(prompter.asked().size(), questions);
        QCOMPARE(prompter.unexpected(), 0);
        // A merge only reads the temp file, so its bytes must still equal the fixture.
        if (!temp.isEmpty())
            QCOMPARE(folder.bytes(Temp), fixture(temp));
        // The recorded answer follows the last scripted letter: "N" must give AnswerNo and "Y"
        // AnswerYes.
        if (questions > 0)
            QCOMPARE(msgAnswer, answers.endsWith(u'Y') ? TP::AnswerYes : TP::AnswerNo);
        if (unCover && op == u"unite")
            QCOMPARE(msgAnswer, TP::AnswerNo);
    }

    void duplicateQuestion()
    {
        TempProgramFolder folder;
        folder.put(Main, fixture(QStringLiteral("main.KU")));
        folder.put(Temp, fixture(QStringLiteral("temp-A-S2.KU")));
        ScriptedPrompter prompter;
        prompter.answer(Prompter::Answer::No);
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        QVERIFY(tp.Unite().ok);
        QCOMPARE(prompter.asked().size(), 1);
        // Pins the duplicate question's exact wording, title, Yes/No buttons, No as the default
        // and no icon, so any change to the prompt fails here.
        const Prompter::Message &m = prompter.asked().first();
        QCOMPARE(m.title, QString::fromUtf8("提示"));
        QCOMPARE(m.text,
                 QString::fromUtf8("工程编号‘A ’中的‘土样编号S2’已存在，是否删除原数据？单击‘是’"
                                   "，删除原数据，保留现有数据；单击‘否’，保留原数据。"));
        QCOMPARE(m.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(m.defaultAnswer, Prompter::Answer::No);
        QCOMPARE(m.icon, Prompter::Icon::None);
    }

    // The merge deletes the given-up samples in memory; the file must read as if the merge had
    // written the file and each deletion had rewritten it in turn, highest position first.
    void mergeEqualsSequenceOfRewrites()
    {
        TempProgramFolder folder;
        folder.put(Main, fixture(QStringLiteral("main.KU")));
        folder.put(Temp, fixture(QStringLiteral("temp-A-S2.KU")));
        ScriptedPrompter quiet;
        qint32 msgAnswer = 0;
        TP tp(quiet, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        tp.IsUnCover = true;
        QVERIFY(tp.Unite().ok); // A (S1, S2), B, A (S2): S2 is stored twice now
        const QByteArray before = folder.bytes(Main);

        // Sequence: merge without deletions, then DeleteTu(2, 0) and DeleteTu(0, 1).
        QVERIFY(tp.Unite().ok);
        // After the second plain merge the catalogue is A, B, A, A. Deleting project 2's only
        // sample removes that project, then sample 1 of project 0 goes. Working from the highest
        // position down keeps the lower index valid.
        QVERIFY(tp.DeleteTu(2, 0).ok);
        QVERIFY(tp.DeleteTu(0, 1).ok);
        const QByteArray sequence = folder.bytes(Main);

        // Restores the file as it stood after the first merge, so the answered merge starts where
        // the sequence started.
        folder.put(Main, before);
        ScriptedPrompter prompter;
        // This TP leaves IsUnCover unset and is expected to ask. Both S2 duplicates, in project 0
        // and project 2, are answered Yes, which must give the same bytes as the sequence above.
        script(prompter, QStringLiteral("YY"));
        TP merge(prompter, msgAnswer);
        merge.MainPath = folder.file(Main);
        merge.TempPath = folder.file(Temp);
        const TP::Result outcome = merge.Unite();
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.deleted, 2);
        QCOMPARE(prompter.asked().size(), 2);
        QCOMPARE(folder.bytes(Main), sequence);
        QCOMPARE(outcome.catalogueSize, 3);
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("samples");
        QTest::addColumn<QString>("parallel");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("sequence"); // the DeleteTu calls the answers stand for
        QTest::addColumn<int>("projects");
        const QString two = QString::fromUtf8("2个土样");
        // The project number differs only in case, so the sample is not treated as a duplicate and
        // nothing is asked.
        QTest::newRow("project number in another case")
                << "a" << QStringList{"S2"} << two << "" << 0 << "" << 3;
        // Same project number but another parallel count, which is not a duplicate either.
        QTest::newRow("other parallel count")
                << "A" << QStringList{"S2"} << QString::fromUtf8("1个土样") << "" << 0 << "" << 3;
        // Two temp samples both named S2 match the single stored S2, so two questions are asked
        // but only one deletion, DeleteTu(0,1), stands for them.
        QTest::newRow("same stored sample confirmed twice")
                << "A" << QStringList{"S2", "S2"} << two << "YY" << 2 << "0,1" << 3;
        // Deleting sample 1 and then sample 0 of project 0 empties it, so the project goes and 2
        // projects remain.
        QTest::newRow("both samples of a project given up")
                << "A" << QStringList{"S1", "S2"} << two << "YY" << 2 << "0,1;0,0" << 2;
        // Only S1 is given up, so project A keeps one stored sample and all 3 projects stay.
        QTest::newRow("first given up, second kept")
                << "A" << QStringList{"S1", "S2"} << two << "YN" << 2 << "0,0" << 3;
    }

    // Duplicates by key; the file after the merge equals the merge followed by the deletions.
    void duplicates()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, samples);
        QFETCH(QString, parallel);
        QFETCH(QString, answers);
        QFETCH(int, questions);
        QFETCH(QString, sequence);
        QFETCH(int, projects);

        SJTable table;
        table.ToLineNumber();
        // Each listed sample number is set on entry (g, 0) of the table, one per group g.
        for (int g = 0; g < samples.size(); ++g)
            table.at(g, 0).SampleNo = samples.at(g);
        const TestKindInfo &kind = TestKinds::kind(0);
        // Builds the temp project from the row's project number and parallel count and the first
        // test kind.
        const TestDataFile::ProjectFile temp = TestDataFile::projectFile(
                {number, QStringLiteral("d"), parallel, kind.testKind, QString::fromUtf8("原始")},
                table, int(samples.size()) + 1, false, kind);

        TempProgramFolder folder;
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        folder.put(Main, main);
        folder.put(Temp, gbkLines(temp.lines));
        ScriptedPrompter quiet;
        qint32 msgAnswer = 0;
        TP plain(quiet, msgAnswer);
        plain.MainPath = folder.file(Main);
        plain.TempPath = folder.file(Temp);
        // The reference merge runs with IsUnCover, so nothing is asked. The DeleteTu calls from
        // sequence then run in their order, each written as "project,sample".
        plain.IsUnCover = true;
        QVERIFY(plain.Unite().ok);
        for (const QString &call : sequence.split(u';', Qt::SkipEmptyParts))
            QVERIFY(plain.DeleteTu(call.section(u',', 0, 0).toInt(), call.section(u',', 1).toInt())
                            .ok);
        const QByteArray expected = folder.bytes(Main);

        // Main is reset so that the merge under test starts from the same main.KU as the
        // reference.
        folder.put(Main, main);
        ScriptedPrompter prompter;
        script(prompter, answers);
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        const TP::Result outcome = tp.Unite();
        QVERIFY(outcome.ok);
        QCOMPARE(prompter.asked().size(), questions);
        QCOMPARE(prompter.unexpected(), 0);
        QCOMPARE(outcome.catalogueSize, projects);
        QCOMPARE(folder.bytes(Main), expected);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");

        const QByteArray good = fixture(QStringLiteral("main.KU"));
        // Swaps one GBK-encoded text for another throughout a copy of main.KU, damaging one field
        // per row.
        auto replaced = [&](const char *from, const char *to) {
            QByteArray bytes = good;
            return bytes.replace(GbkText::encode(QString::fromUtf8(from)),
                                 GbkText::encode(QString::fromUtf8(to)));
        };
        auto gbk = [](const char *text) {
            return gbkLines({QString::fromUtf8(text)});
        };
        // Project 0 holds two samples, so index 2 is one past the end.
        QTest::newRow("sample index past the project") << good << "tu" << 0 << 2;
        QTest::newRow("negative sample index") << good << "tu" << 0 << -1;
        QTest::newRow("project index past the catalogue") << good << "gc" << 2 << 0;
        QTest::newRow("negative project index") << good << "tu" << -1 << 0;
        QTest::newRow("superseded project past the catalogue") << good << "replace" << 2 << 0;
        // An empty main makes refused() put no Main file at all, and that file must still be
        // absent afterwards.
        QTest::newRow("no file") << QByteArray() << "gc" << 0 << 0;
        QByteArray noEnd = good;
        noEnd.replace(gbk("[结束]"), QByteArray());
        QTest::newRow("end marker missing") << noEnd << "gc" << 0 << 0;
        QByteArray marker = good;
        marker.replace(gbk("[数据]"), gbk("[数据] "));
        QTest::newRow("marker with a trailing blank") << marker << "tu" << 0 << 0;
        QByteArray shortData = good;
        // Removing the last data line leaves 17 lines, which is not a whole number of six-line
        // groups.
        shortData.replace(gbk("00018:,,1个土样,6,,,,,含水率"), QByteArray());
        QTest::newRow("data lines not a multiple of six") << shortData << "gc" << 0 << 0;
        QTest::newRow("pointer not 6g+1")
                << replaced("00002:B,00013", "00002:B,00012") << "gc" << 0 << 0;
        QTest::newRow("count past the data")
                << replaced("00002:B,00013,2024-03-06,1", "00002:B,00013,2024-03-06,2") << "unite"
                << 0 << 0;
        QTest::newRow("projects overlap")
                << replaced("00001:A,00001,2024-03-05,2", "00001:A,00001,2024-03-05,3") << "tu" << 1
                << 0;
        QTest::newRow("fractional count")
                << replaced("00001:A,00001,2024-03-05,2", "00001:A,00001,2024-03-05,1.5") << "gc"
                << 1 << 0;
        // The catalogue line loses its count field and is left with four commas.
        QTest::newRow("catalogue line of four commas")
                << replaced("00002:B,00013,2024-03-06,1,1个土样,含水率",
                            "00002:B,00013,2024-03-06,1个土样")
                << "gc" << 0 << 0;
        // Joining the last two fields removes one comma and leaves the data line with seven.
        QTest::newRow("data line of seven commas")
                << replaced("00008:,,2个土样,2,H4,,11.02,10.02,含水率",
                            "00008:,,2个土样,2,H4,,11.02含水率")
                << "gc" << 1 << 0;
        QTest::newRow("data line without colon")
                << replaced("00008:,,2个土样,2,H4", "00008,,2个土样,2,H4") << "gc" << 1 << 0;
    }

    // A damaged file or a bad index: nothing is written, nothing asked, and the call says why.
    void refused()
    {
        QFETCH(QByteArray, main);
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);

        TempProgramFolder folder;
        // For the "no file" row nothing is put, and the check below requires Main to still be
        // missing.
        if (!main.isEmpty())
            folder.put(Main, main);
        folder.put(Temp, fixture(QStringLiteral("temp-A-S2.KU")));
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        const TP::Result outcome = run(tp, op, a, b);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.message.isEmpty());
        QCOMPARE(folder.bytes(Main), main);
        QCOMPARE(folder.exists(Main), !main.isEmpty());
        QCOMPARE(prompter.asked().size(), 0);
    }

    void damagedTempRefused()
    {
        TempProgramFolder folder;
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        folder.put(Main, main);
        QByteArray temp = fixture(QStringLiteral("temp-A-S2.KU"));
        // Breaking one line number in the temp file must make the merge fail before any question
        // or write.
        temp.replace("00003:", "x0003:");
        folder.put(Temp, temp);
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        QVERIFY(!tp.Unite().ok);
        QCOMPARE(folder.bytes(Main), main);
        QCOMPARE(prompter.asked().size(), 0);
    }

    // The file the deletion of the only project leaves is accepted by the next merge, and a
    // project of no samples goes by DeleteTu whatever the sample index.
    void emptySections()
    {
        TempProgramFolder folder;
        // This fixture holds only project B, so the deletion below removes the last project.
        folder.put(Main, fixture(QStringLiteral("expected-deletegc-0.KU")));
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
        QVERIFY(tp.DeleteGongCheng(0).ok);
        const QStringList markersOnly = {
                QString::fromUtf8(
                        "目录格式：目录相对行号，工程编号，数据指针（指向数据相对行数），采样日"
                        "期，数据组数，平行试验土样个数（环刀数、比重瓶数），试验类型"),
                QString::fromUtf8("[目录]"),
                QString::fromUtf8(
                        "数据格式：数据相对行号，数据序号，土样编号，平行试验土样个数（环刀数"
                        "、比重瓶数），平行试验土样序号，盒号（环刀号、比重瓶号），入土深度，盒"
                        "+湿土数据（环土质量、干土质量），盒+干土数据（瓶液质量），试验类型"),
                QString::fromUtf8("[数据]"), QString::fromUtf8("[结束]")};
        // Only the two format lines and the three markers may remain.
        QCOMPARE(folder.bytes(Main), gbkLines(markersOnly));

        folder.put(Temp, fixture(QStringLiteral("temp-C-S2.KU")));
        const TP::Result merged = tp.Unite();
        QVERIFY2(merged.ok, qPrintable(merged.message));
        QCOMPARE(merged.catalogueSize, 1);
        DataStoreFile file;
        QVERIFY(DataStoreFile::read(folder.file(Main), &file));
        QCOMPARE(file.catalogue.first().DataPointer, QStringLiteral("00001"));
        QCOMPARE(file.groupCount(), 1);

        // Two projects with zero samples that both point at 00001, inserted after the "[目录]"
        // marker.
        QStringList zero = markersOnly;
        zero.insert(2, QString::fromUtf8("00001:Z,00001,d,0,1个土样,含水率,原始"));
        zero.insert(3, QString::fromUtf8("00002:Y,00001,d,0,1个土样,含水率,原始"));
        folder.put(Main, gbkLines(zero));
        QVERIFY(tp.DeleteTu(0, 7).ok);
        DataStoreFile after;
        QVERIFY(DataStoreFile::read(folder.file(Main), &after));
        QCOMPARE(after.catalogue.size(), 1);
        QCOMPARE(after.catalogue.first().GongChengNo, QStringLiteral("Y"));
        QCOMPARE(after.catalogue.first().LineNo, QStringLiteral("00001"));
    }

    void parsedFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::newRow("no state") << "00001:A,00001,d,1,1个土样,含水率"
                                  << "1"
                                  << "含水率"
                                  << "未知";
        QTest::newRow("leading zeros and blanks") << "00001:A,00001,d,  03,1个土样,含水率,修改"
                                                  << "3"
                                                  << "含水率"
                                                  << "修改";
        QTest::newRow("count without a number") << "00001:A,00001,d,x,1个土样,含水率,原始"
                                                << "0"
                                                << "含水率"
                                                << "原始";
        QTest::newRow("tab stays") << "00001:A,00001,d,0,1个土样,含水率\t,原始\t"
                                   << "0"
                                   << "含水率\t"
                                   << "原始\t";
    }

    void parsedFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, count);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QStringList lines = {QStringLiteral("d"), QString::fromUtf8("[目录]"), line,
                             QStringLiteral("d"), QString::fromUtf8("[数据]")};
        // Eighteen empty data lines make three groups, enough for the largest count a row uses
        // (3).
        for (int n = 1; n <= 18; ++n)
            lines << QStringLiteral("%1:").arg(n, 5, 10, QLatin1Char('0'));
        lines << QString::fromUtf8("[结束]");
        DataStoreFile file;
        QString why;
        QVERIFY2(DataStoreFile::parse(gbkLines(lines), &file, &why), qPrintable(why));
        // The count comes back normalised: "  03" reads as "3" and "x" as "0".
        QCOMPARE(file.catalogue.first().SampleCount, count);
        QCOMPARE(file.catalogue.first().TestKind, kind);
        // A catalogue line without a seventh field reads with the state "未知".
        QCOMPARE(file.catalogue.first().State, state);
    }

    // A data pointer that is a whole number in another form than five digits names the same
    // samples as its five-digit form.
    void pointerForms_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("expected");
        // Each of these forms reads as the whole number 13, so the results must equal those of
        // main.KU with its pointer 00013.
        for (const char *pointer : {"13.0", "13x", "+13"}) {
            const QString p = QString::fromLatin1(pointer);
            QTest::addRow("DeleteGongCheng, pointer %s", pointer)
                    << p << "gc" << 1 << 0 << "expected-deletegc-1.KU";
            QTest::addRow("DeleteTu of its only sample, pointer %s", pointer)
                    << p << "tu" << 1 << 0 << "expected-deletetu-1-0.KU";
            QTest::addRow("DeleteTu before it, pointer %s", pointer)
                    << p << "tu" << 0 << 1 << "expected-deletetu-0-1.KU";
        }
    }

    void pointerForms()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, op);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, expected);
        QByteArray bytes = fixture(QStringLiteral("main.KU"));
        // Guards the replace below, which would otherwise change nothing and let the test pass
        // vacuously.
        QVERIFY(bytes.contains("B,00013,"));
        bytes.replace("B,00013,", "B," + pointer.toLatin1() + ",");
        TempProgramFolder folder;
        folder.put(Main, bytes);
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        const TP::Result outcome = run(tp, op, a, b);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(folder.bytes(Main), fixture(expected));
    }

    // An empty data line, and one whose serial and sample number are a Chinese text.
    void padsOfDeletion()
    {
        QStringList lines = {QStringLiteral("d"), QString::fromUtf8("[目录]"),
                             QString::fromUtf8("00001:A,00001,d,2,1个土样,含水率,原始"),
                             QStringLiteral("d"), QString::fromUtf8("[数据]")};
        lines << QString::fromUtf8("00001:00004,土样,1个土样,1,,,,,含水率");
        for (int k = 2; k <= 6; ++k)
            lines << QStringLiteral("%1:").arg(k, 5, 10, QLatin1Char('0'));
        for (int k = 7; k <= 12; ++k)
            lines << QStringLiteral("%1:").arg(k, 5, 10, QLatin1Char('0'));
        lines << QString::fromUtf8("[结束]");
        DataStoreFile file;
        QVERIFY(DataStoreFile::parse(gbkLines(lines), &file));
        const QStringList out = GbkText::splitLines(file.format(DataStoreFile::Pads::OneMore));
        QCOMPARE(out.at(5), QString::fromUtf8("00001:00004,土样,1个土样,1,,,,,含水率"));
        // OneMore pads are the character count plus one: "00004" gives 5+1 = 6 blanks and "土样"
        // gives 2+1 = 3 blanks.
        QCOMPARE(out.at(6), QString::fromUtf8("00002:      ,   ,,,,,,,"));
        QCOMPARE(out.at(11), QString::fromUtf8("00007:,,,,,,,,"));
        // An empty serial and an empty sample number still get 0+1 = 1 blank each.
        QCOMPARE(out.at(12), QString::fromUtf8("00008: , ,,,,,,,"));
    }

    void deletionNeedsSnapshot()
    {
        TempProgramFolder folder;
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        folder.put(Main, main);
        // A directory named Backup.HSL is in the way of the snapshot file, and the deletion must
        // then fail without touching main.
        QDir(folder.path()).mkpath(QStringLiteral("Backup.HSL/blocked"));
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        // Describes project A as main.KU's first catalogue line, at catalogue index 0.
        const CatalogueEntry a{0,
                               {QStringLiteral("00001"), QStringLiteral("A"),
                                QStringLiteral("2024-03-05"), QStringLiteral("2"),
                                QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                                QString::fromUtf8("原始")}};
        const TP::Result outcome = ProjectDeletion::deleteProject(TestKinds::kind(0), a, tp);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.message.isEmpty());
        QCOMPARE(folder.bytes(Main), main);

        QDir(folder.file(QStringLiteral("Backup.HSL"))).removeRecursively();
        // A snapshot file is present but main is damaged: the deletion fails and neither file
        // changes.
        folder.put(QStringLiteral("Backup.HSL"), main);
        folder.put(Main, QByteArray("damaged"));
        QVERIFY(!ProjectDeletion::deleteProject(TestKinds::kind(0), a, tp).ok);
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), main);
        QCOMPARE(folder.bytes(Main), QByteArray("damaged"));

        folder.put(Main, main);
        QFile::remove(folder.file(QStringLiteral("Backup.HSL")));
        // With Backup.HSL absent the deletion succeeds, and the snapshot holds main.KU as it was
        // before the deletion.
        QVERIFY(ProjectDeletion::deleteProject(TestKinds::kind(0), a, tp).ok);
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), main);
        QCOMPARE(folder.bytes(Main), fixture(QStringLiteral("expected-deletegc-0.KU")));
    }

#ifdef Q_OS_UNIX
    // A write that fails half way (the file size limit cuts it off) leaves the old file whole.
    void failedWriteKeepsOldFile()
    {
        TempProgramFolder folder;
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        folder.put(Main, main);
        folder.put(Temp, fixture(QStringLiteral("temp-A-S2.KU")));
        ScriptedPrompter prompter;
        prompter.answer(Prompter::Answer::Yes);
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);

        // Saves the current file size limit so it can be restored after the two calls.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit drops to 512 bytes, so raising it back to the saved value later
        // needs no privilege.
        small.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &small);
        const TP::Result merged = tp.Unite();
        const TP::Result deleted = tp.DeleteTu(0, 0);
        // The limit and the signal handler are restored before any check, since a failing QVERIFY
        // returns early.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!merged.ok);
        QVERIFY(!merged.message.isEmpty());
        QVERIFY(!deleted.ok);
        QCOMPARE(folder.bytes(Main), main);
        // Only Main and Temp may remain; a partly written file left behind would push this count
        // above 2.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }
#endif
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"
