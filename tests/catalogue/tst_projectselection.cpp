#include "CatalogueFiles.h"
#include "ProjectSelection.h"
#include "ScriptedPrompter.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Answer = Prompter::Answer;
} // namespace

// The selection window's rules without its widgets: the catalogue it reads, the modes it sets,
// the access word and the deletion of a project.
class TestProjectSelection : public QObject
{
    Q_OBJECT

private:
    TongYongBianLiang &state() { return TongYongBianLiang::instance(); }

    // Runs the load steps for a kind and gives the entries the grid would show.
    QList<MLItem> load(ProjectSelection &selection)
    {
        selection.startLoad();
        selection.ReadFile();
        const QList<MLItem> shown = selection.ShowML();
        selection.endLoad();
        return shown;
    }

    ScriptedPrompter m_prompter;

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        state().reset();
        m_prompter.clear();
    }

    void cleanup() { QCOMPARE(m_prompter.unexpected(), 0); }

    void kindFiles_data()
    {
        QTest::addColumn<int>("kind");
        for (const TestKindInfo &k : TestKinds::kinds())
            QTest::newRow(qPrintable(k.dataFileBase)) << k.number;
    }

    // Every kind reads its own data file into GongChengML; the others are not looked at.
    void kindFiles()
    {
        QFETCH(int, kind);
        TempProgramFolder folder;
        const TestKindInfo &info = TestKinds::kind(kind);
        for (const TestKindInfo &other : TestKinds::kinds()) {
            const int projects = other.number == kind ? 3 : 1;
            QList<FixtureProject> list;
            for (int p = 0; p < projects; ++p)
                list << FixtureProject{QStringLiteral("%1-%2").arg(other.dataFileBase).arg(p), 2};
            folder.put(other.dataFile(), kindDataFile(other.testKind, list));
        }
        state().TestKind = info.testKind;
        ProjectSelection selection(state(), m_prompter);
        const QList<MLItem> shown = load(selection);
        QCOMPARE(selection.DataFileBase, info.dataFileBase);
        QCOMPARE(state().DataPath, folder.file(info.dataFile()));
        QCOMPARE(shown.size(), 3);
        QCOMPARE(state().GongChengML, shown);
        QCOMPARE(shown.at(2).GongChengNo, info.dataFileBase + QStringLiteral("-2"));
        QCOMPARE(shown.at(2).DataPointer, QStringLiteral("00025"));
        QCOMPARE(shown.at(2).TestKind, info.testKind);
        QVERIFY(selection.RestoreMainOnClose);
        QVERIFY(selection.EnableKindsOnClose);
        QVERIFY(!selection.NoCatalogue);
        QVERIFY(m_prompter.asked().isEmpty());
    }

    void readings_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("restoreMain");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<int>("entries"); // GongChengML afterwards; -1: the earlier entries
        const QString empty = u("液限(含水率)库文件为空！");
        QTest::newRow("read") << kindDataFile(u("液限(含水率)"), {{"A"}, {"B"}}) << QString()
                              << QString() << true << true << 2;
        QTest::newRow("missing") << QByteArray() << u("提示") << empty << false << false << -1;
        QTest::newRow("empty catalogue deleted")
                << emptyCatalogueFile() << u("提示") << empty << true << false << -1;
        QTest::newRow("damaged: kept, nothing shown")
                << gbkLines({u("d"), u("[目录]"), u("00001:A,00001,d,1,1个土样"), u("d"),
                             u("[数据]"), u("[结束]")})
                << u("错误")
                << u("数据库WYXSJ.KU已被破坏，要想恢复之前数据，请恢复备份数据库，否则请与供应商"
                     "联系。")
                << true << true << 0;
    }

    // What each reading leaves: the message, the main window's fate on close, the file and the
    // shared catalogue (a reading that finds no catalogue keeps the earlier entries).
    void readings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, restoreMain);
        QFETCH(bool, fileKept);
        QFETCH(int, entries);
        TempProgramFolder folder;
        if (!bytes.isEmpty())
            folder.put(QStringLiteral("WYXSJ.KU"), bytes);
        state().TestKind = u("液限(含水率)");
        const QList<MLItem> earlier(5);
        state().GongChengML = earlier;
        ProjectSelection selection(state(), m_prompter);
        if (!message.isEmpty())
            m_prompter.answer(Answer::Ok);
        const QList<MLItem> shown = load(selection);

        if (message.isEmpty()) {
            QVERIFY(m_prompter.asked().isEmpty());
        } else {
            QCOMPARE(m_prompter.asked().size(), 1);
            QCOMPARE(m_prompter.asked().first().title, title);
            QCOMPARE(m_prompter.asked().first().text, message);
            QCOMPARE(m_prompter.asked().first().buttons, Prompter::Buttons::Ok);
            QCOMPARE(m_prompter.asked().first().icon, Prompter::Icon::None);
        }
        QCOMPARE(selection.NoCatalogue, !message.isEmpty());
        QCOMPARE(selection.RestoreMainOnClose, restoreMain);
        QVERIFY(selection.EnableKindsOnClose);
        QCOMPARE(folder.exists(QStringLiteral("WYXSJ.KU")), fileKept);
        if (fileKept)
            QCOMPARE(folder.bytes(QStringLiteral("WYXSJ.KU")), bytes);
        if (entries < 0) {
            QCOMPARE(state().GongChengML, earlier);
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(state().GongChengML.size(), entries);
            QCOMPARE(shown.size(), entries);
        }
    }

    // A text that names no kind leaves the data file as it was.
    void unknownKindKeepsDataPath()
    {
        TempProgramFolder folder;
        state().TestKind = u("含水率");
        ProjectSelection selection(state(), m_prompter);
        selection.startLoad();
        const QString path = state().DataPath;
        state().TestKind = u("含水");
        selection.startLoad();
        QCOMPARE(state().DataPath, path);
        QCOMPARE(selection.DataFileBase, QStringLiteral("WHSSJ"));
        QCOMPARE(selection.Begin(true), ProjectSelection::Start::Nothing);
    }

    void opening_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("answer"); // -1: nothing asked
        QTest::addColumn<int>("opening");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("projectState");
        using O = ProjectSelection::Opening;
        QTest::newRow("continue") << "2" << int(Answer::Yes) << int(O::Open) << false << "原始";
        QTest::newRow("modify") << "2" << int(Answer::No) << int(O::Open) << true << "修改";
        QTest::newRow("cancel") << "2" << int(Answer::Cancel) << int(O::Cancelled) << true
                                << "earlier";
        QTest::newRow("2999 modifies unasked") << "2999" << -1 << int(O::Open) << true << "修改";
        QTest::newRow("2998 asks") << "2998" << int(Answer::Yes) << int(O::Open) << false << "原始";
        QTest::newRow("3000 asks") << "3000" << int(Answer::Yes) << int(O::Open) << false << "原始";
        QTest::newRow("2999 with blanks") << " 2999" << -1 << int(O::Open) << true << "修改";
    }

    // Opening a project sets the mode for the sheet; the count 2999 modifies without a question.
    void opening()
    {
        QFETCH(QString, count);
        QFETCH(int, answer);
        QFETCH(int, opening);
        QFETCH(bool, modify);
        QFETCH(QString, projectState);
        state().TestKind = u("密度");
        state().IsNewGongCheng = true;
        state().IsModify = true;
        state().IsCancelCaiYang = true;
        state().GongChengState = u("earlier");
        ProjectSelection selection(state(), m_prompter);
        selection.EnableKindsOnClose = true;
        if (answer >= 0)
            m_prompter.answer(Answer(answer));

        QCOMPARE(int(selection.openProject(2, 4, u("密度"), count)), opening);
        QCOMPARE(state().MLIndex, 1);
        QCOMPARE(state().GongChengIndex, 1);
        QCOMPARE(state().GongChengCount, 3);
        QVERIFY(!state().IsNewGongCheng);
        QCOMPARE(state().IsModify, modify);
        QCOMPARE(state().GongChengState, projectState);
        const bool open = opening == int(ProjectSelection::Opening::Open);
        QCOMPARE(state().IsCancelCaiYang, !open);
        QCOMPARE(selection.EnableKindsOnClose, !open);
        if (answer < 0) {
            QVERIFY(m_prompter.asked().isEmpty());
        } else {
            QCOMPARE(m_prompter.asked().size(), 1);
            QCOMPARE(m_prompter.asked().first().text, u("是否继续采样?"));
            QCOMPARE(m_prompter.asked().first().buttons, Prompter::Buttons::YesNoCancel);
        }
        // An existing project opens whatever the balance's status.
        if (open)
            QCOMPARE(selection.Begin(false), ProjectSelection::Start::Open);
    }

    // A row of another kind (or the heading row) names the kind twice and changes no mode.
    void openingAnotherKind()
    {
        state().TestKind = u("比重");
        state().IsNewGongCheng = true;
        ProjectSelection selection(state(), m_prompter);
        m_prompter.answer(Answer::Ok);
        QCOMPARE(selection.openProject(0, 1, u("实验类型"), u("土样个数")),
                 ProjectSelection::Opening::Refused);
        QCOMPARE(m_prompter.asked().size(), 1);
        QCOMPARE(m_prompter.asked().first().text, u("您选择的不是比重库，请选择比重库。"));
        QCOMPARE(m_prompter.asked().first().title, u("提示"));
        QCOMPARE(state().MLIndex, -1);
        QCOMPARE(state().GongChengCount, 0);
        QVERIFY(state().IsNewGongCheng);
    }

    void newProject()
    {
        state().TestKind = u("含水率");
        state().MLIndex = 7;
        state().IsModify = true;
        ProjectSelection selection(state(), m_prompter);
        selection.RestoreMainOnClose = true;
        selection.EnableKindsOnClose = true;
        selection.newProject(3, 4);
        QVERIFY(state().IsNewGongCheng);
        QVERIFY(!state().IsModify);
        QCOMPARE(state().GongChengState, u("原始"));
        QCOMPARE(state().GongChengIndex, 2);
        QCOMPARE(state().GongChengCount, 3);
        QCOMPARE(state().MLIndex, 7);
        QVERIFY(!selection.RestoreMainOnClose);
        QVERIFY(!selection.EnableKindsOnClose);
    }

    void accessWord_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no cfg/Workstation.ini
        QTest::addColumn<QString>("typed");  // "\b" is Backspace
        QTest::addColumn<bool>("granted");
        const QByteArray own("[Access]\nWord=KaiMen\n");
        QTest::newRow("default word") << QByteArray() << "tamo" << true;
        QTest::newRow("default word in capitals") << QByteArray() << "TaMO" << true;
        QTest::newRow("nothing typed") << QByteArray() << "" << false;
        QTest::newRow("a character before") << QByteArray() << "xtamo" << false;
        QTest::newRow("removed by Backspace still counts") << QByteArray() << "x\btamo" << false;
        QTest::newRow("Backspace itself is not kept") << QByteArray() << "ta\bmo" << true;
        QTest::newRow("own word") << own << "kaimen" << true;
        QTest::newRow("own word as written") << own << "KaiMen" << true;
        QTest::newRow("default word no longer counts") << own << "tamo" << false;
        QTest::newRow("empty word is the default")
                << QByteArray("[Access]\nWord=\n") << "tamo" << true;
    }

    // A new project without a connected balance opens only after the access word.
    void accessWord()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, typed);
        QFETCH(bool, granted);
        TempProgramFolder folder;
        if (!ini.isEmpty())
            folder.put(QStringLiteral("cfg/Workstation.ini"), ini);
        state().TestKind = u("塑限(含水率)");
        ProjectSelection selection(state(), m_prompter);
        for (const QChar c : typed) {
            QCOMPARE(selection.keyTyped(c),
                     c == QChar(8) ? ProjectSelection::Key::Ignored : ProjectSelection::Key::Kept);
        }
        QCOMPARE(selection.accessWordTyped(), granted);

        selection.newProject(0, 1);
        if (!granted)
            m_prompter.answer(Answer::Ok);
        QCOMPARE(selection.Begin(false),
                 granted ? ProjectSelection::Start::Open : ProjectSelection::Start::Refused);
        QCOMPARE(selection.EnableKindsOnClose, !granted);
        if (!granted) {
            QCOMPARE(m_prompter.asked().size(), 1);
            QCOMPARE(m_prompter.asked().first().text, u("选择的天平未联机！"));
            QCOMPARE(m_prompter.asked().first().title, u("提示"));
            // The word is never part of what the operator is shown.
            QVERIFY(!m_prompter.asked().first().text.contains(u("tamo"), Qt::CaseInsensitive));
        }
        // A connected balance needs no word.
        QCOMPARE(selection.Begin(true), ProjectSelection::Start::Open);
        QCOMPARE(selection.keyTyped(QChar(13)), ProjectSelection::Key::Enter);
        QCOMPARE(selection.TypedKeys, QString(typed).remove(QChar(8)));
    }

    void deletion_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // -1: not asked
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes, yes") << int(Answer::Yes) << int(Answer::Yes) << true;
        QTest::newRow("no") << int(Answer::No) << -1 << false;
        QTest::newRow("yes, no") << int(Answer::Yes) << int(Answer::No) << false;
    }

    // Two questions; after two Yes the snapshot holds the file as it was and the project is gone.
    void deletion()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, deleted);
        TempProgramFolder folder;
        const QByteArray before = datafileFixture(QStringLiteral("main.KU"));
        folder.put(QStringLiteral("WHSSJ.KU"), before);
        folder.put(QStringLiteral("Backup.HSL"), QByteArray("older snapshot"));
        state().TestKind = u("含水率");
        ProjectSelection selection(state(), m_prompter);
        load(selection);
        m_prompter.answer(Answer(first));
        if (second >= 0)
            m_prompter.answer(Answer(second));

        QCOMPARE(selection.deleteProject(2), deleted ? ProjectSelection::Deletion::Deleted
                                                     : ProjectSelection::Deletion::NotDone);
        const QList<Prompter::Message> &asked = m_prompter.asked();
        QCOMPARE(asked.size(), second >= 0 ? 2 : 1);
        QCOMPARE(asked.at(0).text, u("是否确定删除此工程？"));
        QCOMPARE(asked.at(0).buttons, Prompter::Buttons::YesNo);
        QCOMPARE(asked.at(0).icon, Prompter::Icon::None);
        QCOMPARE(asked.at(0).defaultAnswer, Answer::Yes);
        if (second >= 0) {
            QCOMPARE(asked.at(1).text, u("此工程删除后将不可恢复，是否确定要删除此工程？"));
            QCOMPARE(asked.at(1).buttons, Prompter::Buttons::YesNo);
            QCOMPARE(asked.at(1).icon, Prompter::Icon::Warning);
            QCOMPARE(asked.at(1).defaultAnswer, Answer::No);
        }
        QCOMPARE(state().MsgAnswer, deleted ? 6 : 7);
        if (deleted) {
            QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), before);
            QCOMPARE(folder.bytes(QStringLiteral("WHSSJ.KU")),
                     datafileFixture(QStringLiteral("expected-deletegc-1.KU")));
        } else {
            QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("older snapshot"));
            QCOMPARE(folder.bytes(QStringLiteral("WHSSJ.KU")), before);
        }
    }

    // A deletion whose snapshot cannot be made does not go ahead and says why.
    void deletionWithoutSnapshot()
    {
        TempProgramFolder folder;
        const QByteArray before = datafileFixture(QStringLiteral("main.KU"));
        folder.put(QStringLiteral("WHSSJ.KU"), before);
        // A folder where the snapshot file should be: no file can take its name.
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("Backup.HSL/inside"))));
        state().TestKind = u("含水率");
        ProjectSelection selection(state(), m_prompter);
        load(selection);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Ok);

        QCOMPARE(selection.deleteProject(1), ProjectSelection::Deletion::Failed);
        QCOMPARE(m_prompter.asked().size(), 3);
        const Prompter::Message &told = m_prompter.asked().last();
        QCOMPARE(told.title, u("错误"));
        QCOMPARE(told.buttons, Prompter::Buttons::Ok);
        QVERIFY2(told.text.startsWith(u("无法备份数据库，工程未删除：")), qPrintable(told.text));
        QCOMPARE(folder.bytes(QStringLiteral("WHSSJ.KU")), before);
        QVERIFY(QFileInfo(folder.file(QStringLiteral("Backup.HSL"))).isDir());
    }

    // A damaged data file is never copied over the snapshot and loses nothing.
    void deletionOfDamagedFile()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), datafileFixture(QStringLiteral("main.KU")));
        state().TestKind = u("含水率");
        ProjectSelection selection(state(), m_prompter);
        load(selection);
        folder.put(QStringLiteral("WHSSJ.KU"),
                   gbkLines({u("d"), u("[目录]"), u("00001:A,00001,d,1,1个土样,含水率"), u("d"),
                             u("[数据]")}));
        folder.put(QStringLiteral("Backup.HSL"), QByteArray("good snapshot"));
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Yes);
        m_prompter.answer(Answer::Ok);
        QCOMPARE(selection.deleteProject(1), ProjectSelection::Deletion::Failed);
        QCOMPARE(m_prompter.asked().last().title, u("错误"));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("good snapshot"));
        QVERIFY(folder.exists(QStringLiteral("WHSSJ.KU")));
    }

    // Nothing is asked without a project row.
    void deletionWithoutRow()
    {
        TempProgramFolder folder;
        state().TestKind = u("含水率");
        ProjectSelection selection(state(), m_prompter);
        m_prompter.answer(Answer::Ok);
        load(selection);
        m_prompter.answer(Answer::Ok);
        QCOMPARE(selection.deleteProject(0), ProjectSelection::Deletion::NotDone);
        QCOMPARE(m_prompter.asked().size(), 2);
        QCOMPARE(m_prompter.asked().last().text, u("请选择一个工程"));
    }
};

QTEST_GUILESS_MAIN(TestProjectSelection)
#include "tst_projectselection.moc"
