#include "CatalogueFiles.h"
#include "CatalogueReader.h"
#include "DataStoreFile.h"
#include "GbkText.h"
#include "ProjectSelection.h"
#include "PrompterClockFixture.h"
#include "SheetCommandsFixture.h"
#include "TestSupport.h"

#include <QMap>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString Data = QStringLiteral("WHSSJ.KU");
const QString Snapshot = QStringLiteral("Backup.HSL");
const QByteArray EarlierSnapshot = "the snapshot of an earlier store";

// A project of the test files, by the token the table names it with. The date names it, so that
// two projects of one number can be told apart; its samples are numbered "<name>-1", "<name>-2" ...
FixtureProject project(const QString &token)
{
    const QString number = token.left(2);
    const QString date = token == u"P2s" ? number : token;
    static const QMap<QString, QStringList> samples = {
            {QStringLiteral("P0"), {"P0-1"}},
            {QStringLiteral("P1"), {"P1-1", "P1-2"}},
            {QStringLiteral("P2"), {"P2-1", "P2-2"}},
            {QStringLiteral("P3"), {"P3-1"}},
            {QStringLiteral("P4"), {"P4-1", "P4-2", "P4-3"}},
            // Another machine's project P2: same number, another date.
            {QStringLiteral("P2x"), {"x-1", "x-2"}},
            // P2 with its two samples in the other order: the same catalogue line.
            {QStringLiteral("P2s"), {"P2-2", "P2-1"}},
            {QStringLiteral("Q1"), {"Q1-1"}},
            {QStringLiteral("Q2"), {"Q2-1", "Q2-2"}},
    };
    const QStringList sampleNos = samples.value(token);
    return {number, int(sampleNos.size()), u("原始"), date, sampleNos};
}

// A data file of the projects named, as the sheets write one.
QByteArray dataFile(const QString &tokens)
{
    QList<FixtureProject> list;
    for (const QString &token : tokens.split(QLatin1Char(' ')))
        list << project(token);
    return kindDataFile(u("含水率"), list);
}

// A project as it stands in a data file: its date, its samples, and "*" when its first sample's
// box number carries the sheet's edit.
QStringList describe(const QString &path)
{
    DataStoreFile file;
    QString why;
    if (!DataStoreFile::read(path, &file, &why))
        return {QStringLiteral("unreadable: ") + why};
    QStringList out;
    for (int p = 0; p < file.catalogue.size(); ++p) {
        QStringList samples;
        const int first = file.firstGroup(p);
        for (int s = 0; s < file.sampleCount(p); ++s)
            samples << file.record(first + s, 0).SampleNo;
        const bool edited =
                samples.isEmpty() ? false : file.record(first, 0).BoxNo.endsWith(u"NEW");
        out << file.catalogue.at(p).Date + QLatin1Char(':') + samples.join(QLatin1Char(',')) +
                        (edited ? QStringLiteral("*") : QString());
    }
    return out;
}

// What the table expects: a token per project; "P2*" the copy the sheet stored, "P2-" P2 without
// its second sample.
QStringList expected(const QString &tokens)
{
    QStringList out;
    for (QString token : tokens.split(QLatin1Char(' '))) {
        const bool edited = token.endsWith(u'*');
        const bool shortened = token.endsWith(u'-');
        if (edited || shortened)
            token.chop(1);
        const FixtureProject p = project(token);
        const QStringList samples = shortened ? p.sampleNos.first(1) : p.sampleNos;
        out << p.date + QLatin1Char(':') + samples.join(QLatin1Char(',')) +
                        (edited ? QStringLiteral("*") : QString());
    }
    return out;
}

// An outside change of the file P1 P2 P3 while the operator works on P2, and what each operation
// of the operator leaves.
struct OutsideChange
{
    const char *change;
    const char *after; // the file as the outside change leaves it
    const char *stored;
    bool storeTold; // the operator hears that something was not done
    const char *projectDeleted;
    bool projectTold;
    const char *sampleDeleted;
    bool sampleTold;
    const char *opened; // the project whose samples an opening of P2 loads; "": none
};

const OutsideChange outsideChanges[] = {
        {"nothing", "P1 P2 P3", "P1 P3 P2*", false, "P1 P3", false, "P1 P2- P3", false, "P2"},
        {"P1 removed", "P2 P3", "P3 P2*", false, "P2 P3", true, "P2 P3", true, "P2"},
        {"P3 removed", "P1 P2", "P1 P2*", false, "P1", false, "P1 P2-", false, "P2"},
        {"P2 removed", "P1 P3", "P1 P3 P2*", true, "P1 P3", true, "P1 P3", true, ""},
        {"P0 added before", "P0 P1 P2 P3", "P0 P1 P3 P2*", false, "P0 P1 P2 P3", true,
         "P0 P1 P2 P3", true, "P2"},
        {"P4 added after", "P1 P2 P3 P4", "P1 P3 P4 P2*", false, "P1 P3 P4", false, "P1 P2- P3 P4",
         false, "P2"},
        {"reordered, P2 last", "P3 P1 P2", "P3 P1 P2*", false, "P3 P1 P2", true, "P3 P1 P2", true,
         "P2"},
        // P2 keeps its row, but its data pointer has changed with the project before it.
        {"reordered, P2 in its row", "P3 P2 P1", "P3 P1 P2*", false, "P3 P2 P1", true, "P3 P2 P1",
         true, "P2"},
        {"another machine's file", "Q1 Q2", "Q1 Q2 P2*", true, "Q1 Q2", true, "Q1 Q2", true, ""},
        {"another P2 in its row", "P1 P2x P3", "P1 P2x P3 P2*", true, "P1 P2x P3", true,
         "P1 P2x P3", true, ""},
        {"P2's samples reordered", "P1 P2s P3", "P1 P3 P2*", false, "P1 P3", false, "P1 P2s P3",
         true, "P2s"},
        // A copy of P2's line and samples: the one in P2's row is P2.
        {"P2 twice, once in its row", "P1 P2 P2", "P1 P2 P2*", false, "P1 P2", false, "P1 P2- P2",
         false, "P2"},
        // Neither copy is where P2 was read, and either could be P2.
        {"P2 twice, neither in its row", "P0 P1 P2 P2", "P0 P1 P2 P2 P2*", true, "P0 P1 P2 P2",
         true, "P0 P1 P2 P2", true, ""},
};

} // namespace

// Another program, a restore or a copy from another machine changes the data file between the
// sheet's load or the project selection window's reading and a rewrite: a store replaces its
// earlier copy only where it finds it, a deletion deletes only what it was shown, and the operator
// hears when nothing was done. Every project the file held stays there once.
class TestOutsideChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_seams.initTestCase(); }

    void cleanupTestCase() { m_seams.cleanupTestCase(); }

    void init()
    {
        m_prompter.clear();
        m_folder = std::make_unique<TempProgramFolder>();
        m_folder->put(Data, dataFile(QStringLiteral("P1 P2 P3")));
        m_folder->put(Snapshot, EarlierSnapshot);
    }

    void cleanup()
    {
        m_folder.reset();
        QCOMPARE(m_prompter.unexpected(), 0);
    }

    // The operator works on P2, the second of P1, P2, P3; the file changes before the rewrite.
    void rewriteAfterAnOutsideChange_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("after"); // the file as the outside change leaves it
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("told"); // the operator hears that something was not done
        for (const OutsideChange &c : outsideChanges) {
            QTest::addRow("%s, store", c.change) << "store" << c.after << c.stored << c.storeTold;
            QTest::addRow("%s, project deletion", c.change)
                    << "project deletion" << c.after << c.projectDeleted << c.projectTold;
            QTest::addRow("%s, sample deletion", c.change)
                    << "sample deletion" << c.after << c.sampleDeleted << c.sampleTold;
        }
    }

    void rewriteAfterAnOutsideChange()
    {
        QFETCH(QString, op);
        QFETCH(QString, after);
        QFETCH(QString, result);
        QFETCH(bool, told);
        const QList<MLItem> shown =
                CatalogueReader::ReadFile(m_folder->file(Data), u("含水率"), Data).entries;
        QCOMPARE(shown.size(), 3);
        const QByteArray changed = dataFile(after);

        QStringList boxes;
        if (op == u"store") {
            Sheet sheet;
            QVERIFY(sheet.openStored(shown, 1, false));
            sheet.fixture.type(1, QStringLiteral("NEW"));
            sheet.state().AskExitAfterStore = false;
            m_folder->put(Data, changed);
            m_prompter.answer(Prompter::Answer::Ok);
            m_prompter.answer(Prompter::Answer::Ok);
            if (told)
                m_prompter.answer(Prompter::Answer::Ok);
            QVERIFY(sheet.commands->store());
            boxes = {u("入库可能需要较长时间，请耐心等待。"), u("已入库")};
            if (told)
                boxes << u("数据库中找不到本工程原来的数据，没有删除其他工程。");
            // The sheet's position follows the file as the store wrote it.
            QCOMPARE(sheet.state().GongChengIndex, expected(result).size() - 1);
            QCOMPARE(sheet.state().GongChengCount, expected(result).size());
            QCOMPARE(m_folder->bytes(Snapshot), changed);
        } else if (op == u"project deletion") {
            m_prompter.answer(Prompter::Answer::Yes);
            m_prompter.answer(Prompter::Answer::Yes);
            if (told)
                m_prompter.answer(Prompter::Answer::Ok);
            QCOMPARE(deleteSecondRow([&] { m_folder->put(Data, changed); }),
                     told ? ProjectSelection::Deletion::Changed
                          : ProjectSelection::Deletion::Deleted);
            boxes = {u("是否确定删除此工程？"),
                     u("此工程删除后将不可恢复，是否确定要删除此工程？")};
            if (told)
                boxes << u("工程目录已改变，没有删除工程。请重新选择要删除的工程。");
            // The snapshot is taken only before a deletion that happens.
            QCOMPARE(m_folder->bytes(Snapshot), told ? EarlierSnapshot : changed);
        } else {
            Sheet sheet;
            QVERIFY(sheet.openStored(shown, 1, true));
            sheet.model().gotFocus(SheetField::cellField(30));
            QCOMPARE(sheet.state().TuIndex, 1);
            m_folder->put(Data, changed);
            m_prompter.answer(Prompter::Answer::Yes);
            m_prompter.answer(Prompter::Answer::Yes);
            if (told)
                m_prompter.answer(Prompter::Answer::Ok);
            sheet.commands->deleteSample();
            boxes = {u("是否确定删除此土样？"),
                     u("此土样删除后将不可恢复，是否确定要删除此土样？")};
            if (told)
                boxes << u("数据库已被改变，此土样未删除。请关闭后重新打开本工程。");
            // A sample that was not deleted leaves the sheet open as it was.
            QCOMPARE(sheet.closes, told ? 0 : 1);
            QCOMPARE(sheet.selections, told ? 0 : 1);
            QCOMPARE(m_folder->bytes(Snapshot), EarlierSnapshot);
        }
        QCOMPARE(m_prompter.askedTexts(), boxes);
        QCOMPARE(m_prompter.asked().last().title, u("提示"));
        QCOMPARE(describe(m_folder->file(Data)), expected(result));
        if (told && op != u"store")
            QCOMPARE(m_folder->bytes(Data), changed);
    }

    // The operator opens P2 from the grid read from P1 P2 P3; the file changes before the sheet
    // loads. The sheet loads P2's own samples, found by its catalogue line, and a store or a
    // sample deletion then changes P2 where the load found it; or it loads nothing, says that the
    // catalogue has changed, and no file changes.
    void openAfterAnOutsideChange_data()
    {
        QTest::addColumn<QString>("then"); // what the operator does on the opened sheet
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("result"); // the file after it
        for (const OutsideChange &c : outsideChanges) {
            const QString opened = QString::fromLatin1(c.opened);
            QStringList stored = QString::fromLatin1(c.after).split(QLatin1Char(' '));
            QStringList shortened = stored;
            if (!opened.isEmpty()) {
                const qsizetype at = stored.indexOf(opened);
                stored.removeAt(at);
                stored << opened + QLatin1Char('*');
                shortened[at] = opened + QLatin1Char('-');
            }
            QTest::addRow("%s, store", c.change)
                    << "store" << c.after << opened << stored.join(QLatin1Char(' '));
            QTest::addRow("%s, sample deletion", c.change)
                    << "sample deletion" << c.after << opened << shortened.join(QLatin1Char(' '));
        }
    }

    void openAfterAnOutsideChange()
    {
        QFETCH(QString, then);
        QFETCH(QString, after);
        QFETCH(QString, opened);
        QFETCH(QString, result);
        const QList<MLItem> shown =
                CatalogueReader::ReadFile(m_folder->file(Data), u("含水率"), Data).entries;
        QCOMPARE(shown.size(), 3);
        const QByteArray changed = dataFile(after);
        m_folder->put(Data, changed);

        Sheet sheet;
        const bool deletion = then == u"sample deletion";
        if (opened.isEmpty()) {
            m_prompter.answer(Prompter::Answer::Ok);
            QCOMPARE(sheet.loadStored(shown, 1, deletion),
                     SheetCommands::Loading::CatalogueChanged);
            QCOMPARE(m_prompter.askedTexts(),
                     QStringList{u("工程目录已改变，没有打开工程。请重新选择要打开的工程。")});
            QCOMPARE(m_prompter.asked().last().title, u("提示"));
            QCOMPARE(sheet.ends, 0);
            QVERIFY(!sheet.commands->Timer2()->isActive());
            QCOMPARE(sheet.commands->storedSamples(), 0);
            for (int g = 0; g < 3; ++g)
                QVERIFY(sheet.model().table().at(g, 0).SampleNo.isEmpty());
            QCOMPARE(m_folder->bytes(Data), changed);
            QCOMPARE(m_folder->bytes(Snapshot), EarlierSnapshot);
            return;
        }

        QCOMPARE(sheet.loadStored(shown, 1, deletion), SheetCommands::Loading::Loaded);
        QVERIFY(m_prompter.asked().isEmpty());
        const FixtureProject own = project(opened);
        QCOMPARE(sheet.commands->storedSamples(), own.samples);
        QStringList loaded;
        for (int g = 0; g < sheet.model().LineCount; ++g)
            loaded << sheet.model().table().at(g, 0).SampleNo;
        QCOMPARE(loaded.first(own.samples), own.sampleNos);
        QVERIFY(loaded.last().isEmpty() || deletion);
        QCOMPARE(sheet.model().GCBHText(), own.number);
        QCOMPARE(sheet.model().DateText(), own.date);
        // The sheet's position follows the file as the load found it.
        const QStringList tokens = after.split(QLatin1Char(' '));
        QCOMPARE(sheet.state().GongChengIndex, tokens.indexOf(opened));
        QCOMPARE(sheet.state().GongChengCount, tokens.size());

        QStringList boxes;
        if (deletion) {
            sheet.model().gotFocus(SheetField::cellField(30));
            QCOMPARE(sheet.state().TuIndex, 1);
            m_prompter.answer(Prompter::Answer::Yes);
            m_prompter.answer(Prompter::Answer::Yes);
            sheet.commands->deleteSample();
            boxes = {u("是否确定删除此土样？"),
                     u("此土样删除后将不可恢复，是否确定要删除此土样？")};
            QCOMPARE(sheet.closes, 1);
            QCOMPARE(m_folder->bytes(Snapshot), EarlierSnapshot);
        } else {
            sheet.fixture.type(1, QStringLiteral("NEW"));
            sheet.state().AskExitAfterStore = false;
            m_prompter.answer(Prompter::Answer::Ok);
            m_prompter.answer(Prompter::Answer::Ok);
            QVERIFY(sheet.commands->store());
            boxes = {u("入库可能需要较长时间，请耐心等待。"), u("已入库")};
            QCOMPARE(m_folder->bytes(Snapshot), changed);
        }
        QCOMPARE(m_prompter.askedTexts(), boxes);
        QCOMPARE(describe(m_folder->file(Data)), expected(result));
    }

    // The flush of the folder fails after the new data file has taken its name: the project is
    // stored, the operator hears that its reaching the disk is unconfirmed, and the sheet follows
    // the file as it is. A second store replaces that copy and no other project.
    void storeAfterAnUnconfirmedFlush()
    {
        const QList<MLItem> shown =
                CatalogueReader::ReadFile(m_folder->file(Data), u("含水率"), Data).entries;
        Sheet sheet;
        QVERIFY(sheet.openStored(shown, 0, false));
        sheet.fixture.type(1, QStringLiteral("NEW"));
        sheet.state().AskExitAfterStore = false;
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        {
            const FailingWrite fault(AtomicFile::Step::FolderSync, m_folder->file(Data), EIO);
            QVERIFY(sheet.commands->store());
            QCOMPARE(fault.failures(), 1);
        }
        QCOMPARE(m_prompter.asked().size(), 3);
        QCOMPARE(m_prompter.asked().at(1).text, u("已入库"));
        const Prompter::Message &unconfirmed = m_prompter.asked().at(2);
        QCOMPARE(unconfirmed.title, u("提示"));
        QCOMPARE(unconfirmed.icon, Prompter::Icon::Warning);
        QVERIFY2(unconfirmed.text.startsWith(u("工程已入库，但无法确认数据已存入磁盘：\r\n")),
                 qPrintable(unconfirmed.text));
        QVERIFY(unconfirmed.text.contains(qt_error_string(EIO)));
        QCOMPARE(describe(m_folder->file(Data)), expected(QStringLiteral("P2 P3 P1*")));
        QCOMPARE(sheet.state().GongChengIndex, 2);
        QCOMPARE(sheet.state().GongChengCount, 3);
        QVERIFY(!sheet.state().IsModify);
        QVERIFY(!sheet.state().IsNewGongCheng);
        QVERIFY(!sheet.model().IsDirty());

        sheet.fixture.type(1, QStringLiteral("NEW"));
        m_prompter.clear();
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet.commands->store());
        QCOMPARE(m_prompter.askedTexts(),
                 (QStringList{u("入库可能需要较长时间，请耐心等待。"), u("已入库")}));
        QCOMPARE(describe(m_folder->file(Data)), expected(QStringLiteral("P2 P3 P1*")));
        QVERIFY(m_folder->bytes(Data).contains(",H1NEWNEW,"));
    }

    // A deletion whose folder flush fails after the rename has deleted: the operator hears that
    // it is unconfirmed, and the windows go on as after any deletion.
    void deletionsAfterAnUnconfirmedFlush_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("note");
        QTest::newRow("project deletion") << "project deletion"
                                          << "P1 P3"
                                          << "工程已删除，但无法确认数据已存入磁盘：\r\n";
        QTest::newRow("sample deletion") << "sample deletion"
                                         << "P1 P2- P3"
                                         << "土样已删除，但无法确认数据已存入磁盘：\r\n";
    }
    void deletionsAfterAnUnconfirmedFlush()
    {
        QFETCH(QString, op);
        QFETCH(QString, result);
        QFETCH(QString, note);
        const QList<MLItem> shown =
                CatalogueReader::ReadFile(m_folder->file(Data), u("含水率"), Data).entries;
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Yes);
        m_prompter.answer(Prompter::Answer::Ok);
        const FailingWrite fault(AtomicFile::Step::FolderSync, m_folder->file(Data), EIO);
        if (op == u"project deletion") {
            QCOMPARE(deleteSecondRow([] {}), ProjectSelection::Deletion::Deleted);
        } else {
            Sheet sheet;
            QVERIFY(sheet.openStored(shown, 1, true));
            sheet.model().gotFocus(SheetField::cellField(30));
            sheet.commands->deleteSample();
            QCOMPARE(sheet.closes, 1);
        }
        QCOMPARE(fault.failures(), 1);
        QCOMPARE(m_prompter.asked().size(), 3);
        const Prompter::Message &told = m_prompter.asked().last();
        QCOMPARE(told.title, u("提示"));
        QCOMPARE(told.icon, Prompter::Icon::Warning);
        QVERIFY2(told.text.startsWith(note), qPrintable(told.text));
        QCOMPARE(describe(m_folder->file(Data)), expected(result));
    }

private:
    // The project selection window of the water-content kind reads the catalogue; then between
    // runs, and the operator deletes the project of the grid's second row.
    ProjectSelection::Deletion deleteSecondRow(const std::function<void()> &between)
    {
        TongYongBianLiang state;
        state.reset();
        state.TestKind = u("含水率");
        ProjectSelection selection(state, m_prompter);
        selection.startLoad();
        selection.ReadFile();
        if (selection.ShowML().size() != 3)
            return ProjectSelection::Deletion::NotDone;
        between();
        return selection.deleteProject(2);
    }

    PrompterClockFixture m_seams;
    ScriptedPrompter &m_prompter = m_seams.prompter;
    FixedClock &m_clock = m_seams.clock;
    std::unique_ptr<TempProgramFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestOutsideChanges)
#include "tst_outsidechanges.moc"
