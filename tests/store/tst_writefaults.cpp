#include "AnotherFile.h"
#include "AtomicFile.h"
#include "ConfigFile.h"
#include "DailyBackup.h"
#include "ProjectDeletion.h"
#include "ProjectStore.h"
#include "PxFile.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "SnapshotRestore.h"
#include "TP.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QMap>
#include <QTest>

#include <cerrno>
#include <functional>

Q_DECLARE_METATYPE(AtomicFile::Step)

namespace {

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

const QString Data = QStringLiteral("WHSSJ.KU");
const QString Snapshot = QStringLiteral("Backup.HSL");
const QString Temp = QStringLiteral("Temp.KU");

QMap<QString, QByteArray> without(QMap<QString, QByteArray> files, const QStringList &names)
{
    for (const QString &name : names)
        files.remove(name);
    return files;
}

// A settings file of other values than the one the test writes.
ConfigFile settings(int model)
{
    ConfigFile config;
    for (ConfigFile::Block &block : config.balances) {
        block.positions = {0, 1, 1, 0, 0, 2, 0};
        block.texts = {QStringLiteral("1200"), QStringLiteral("1"),  QStringLiteral("8"),
                       QStringLiteral("2"),    QStringLiteral("80"), QString()};
    }
    config.models = {model, model, model};
    return config;
}

ProjectStore::Result storeSample(const QString &sampleNo)
{
    SJTable table;
    table.ToLineNumber();
    SJItem &item = table.at(0, 0);
    item.SampleNo = sampleNo;
    item.BoxNo = QStringLiteral("H9");
    item.WetMass = QStringLiteral("13.01");
    item.DryMass = QStringLiteral("12.01");
    ProjectStore::Request request;
    request.kind = &TestKinds::kind(0);
    request.GongChengNo = QStringLiteral("Q");
    request.Date = QStringLiteral("2024-03-07");
    request.ParallelCount = QString::fromUtf8("2个土样");
    request.State = QString::fromUtf8("原始");
    request.table = &table;
    request.lineCount = 2;
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    return ProjectStore::SaveAs(request, prompter, msgAnswer,
                                QDateTime(QDate(2024, 3, 7), QTime(9, 5, 7)),
                                QStringLiteral("yyyy-MM-dd"));
}

TP::Result dataStore(const TempProgramFolder &folder, const std::function<TP::Result(TP &)> &call)
{
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    TP tp(prompter, msgAnswer);
    tp.MainPath = folder.file(Data);
    tp.TempPath = folder.file(Temp);
    tp.IsUnCover = true;
    return call(tp);
}

// One kind of write the program makes: the files it starts from, the file it replaces, the call,
// the files the call may change before it reaches the failing write, and whether a failed flush of
// the folder after the rename counts as done (the call then says why in error all the same).
struct WriteKind
{
    const char *name;
    QString target;
    std::function<void(const TempProgramFolder &)> setup;
    std::function<bool(const TempProgramFolder &, QString *error)> run;
    QStringList mayChange;
    bool doneWhenUnconfirmed = false;
};

// A data store call's result: its error, or what it could not confirm when it was done.
bool reported(const TP::Result &outcome, QString *error)
{
    *error = outcome.ok ? outcome.unconfirmed : outcome.message;
    return outcome.ok;
}

bool reported(const ProjectStore::Result &result, QString *error)
{
    *error = result.ok ? result.unconfirmed : result.message;
    return result.ok;
}

const QList<WriteKind> &writeKinds()
{
    static const QList<WriteKind> kinds = {
            {"AtomicFile::write",
             QStringLiteral("a.txt"),
             [](const TempProgramFolder &f) { f.put(QStringLiteral("a.txt"), "old\r\n"); },
             [](const TempProgramFolder &f, QString *error) {
                 return AtomicFile::write(f.file(QStringLiteral("a.txt")), QByteArray(100000, 'n'),
                                          error);
             },
             {}},
            {"AtomicFile::copy",
             QStringLiteral("b.bak"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("b.bak"), "old backup");
                 f.put(QStringLiteral("a.KU"), QByteArray(300 * 1024, 'x'));
             },
             [](const TempProgramFolder &f, QString *error) {
                 return AtomicFile::copy(f.file(QStringLiteral("a.KU")),
                                         f.file(QStringLiteral("b.bak")), error);
             },
             {}},
            {"AtomicFile::linkOrCopy",
             QStringLiteral("b.bak"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("b.bak"), "old backup");
                 f.put(QStringLiteral("a.KU"), QByteArray(300 * 1024, 'x'));
             },
             [](const TempProgramFolder &f, QString *error) {
                 return AtomicFile::linkOrCopy(f.file(QStringLiteral("a.KU")),
                                               f.file(QStringLiteral("b.bak")), error);
             },
             {}},
            {"settings file",
             QStringLiteral("cfg/Config.set"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("cfg/Config.set"), gbkLines(settings(0).toLines()));
             },
             [](const TempProgramFolder &, QString *error) { return settings(2).write(error); },
             {}},
            {"balance model file",
             QStringLiteral("cfg/Another1.set"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("cfg/Another1.set"),
                       gbkLines({"2400", "1", "8", "2", "80", " 1 ", " 0 ", " 0 ", " 1 ", " 0 "}));
             },
             [](const TempProgramFolder &, QString *error) {
                 AnotherFile model;
                 model.texts = {QStringLiteral("9600"), QStringLiteral("1"), QStringLiteral("7"),
                                QStringLiteral("3"), QStringLiteral("81")};
                 return model.write(1, error);
             },
             {}},
            {"parallel counts file",
             QStringLiteral("cfg/PX.set"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("cfg/PX.set"),
                       QByteArray("\x01\x02\x03\x04\x05\x05KEEP", 10));
             },
             [](const TempProgramFolder &, QString *error) {
                 return PxFile::save({0, 1, 2, 3, 4, 5}, error);
             },
             {}},
            {"data store rewrite",
             Data,
             [](const TempProgramFolder &f) { f.put(Data, fixture(QStringLiteral("main.KU"))); },
             [](const TempProgramFolder &f, QString *error) {
                 return reported(dataStore(f, [](TP &tp) { return tp.DeleteGongCheng(0); }), error);
             },
             {},
             true},
            {"data store merge",
             Data,
             [](const TempProgramFolder &f) {
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Temp, fixture(QStringLiteral("temp-C-S2.KU")));
             },
             [](const TempProgramFolder &f, QString *error) {
                 return reported(dataStore(f, [](TP &tp) { return tp.Unite(); }), error);
             },
             {},
             true},
            {"snapshot before a project deletion",
             Snapshot,
             [](const TempProgramFolder &f) {
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
             },
             [](const TempProgramFolder &f, QString *error) {
                 const CatalogueEntry b{1,
                                        {QStringLiteral("00013"), QStringLiteral("B"),
                                         QStringLiteral("2024-03-06"), QStringLiteral("1"),
                                         QString::fromUtf8("1个土样"), QString::fromUtf8("含水率"),
                                         QString::fromUtf8("未知")}};
                 return reported(dataStore(f,
                                           [&b](TP &tp) {
                                               return ProjectDeletion::deleteProject(
                                                       TestKinds::kind(0), b, tp);
                                           }),
                                 error);
             },
             {}},
            {"snapshot restore",
             Data,
             [](const TempProgramFolder &f) {
                 f.put(Data, fixture(QStringLiteral("expected-deletegc-0.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("main.KU")));
             },
             [](const TempProgramFolder &, QString *error) {
                 return SnapshotRestore::restore(TestKinds::kind(0), error);
             },
             {}},
            {"daily backup",
             QStringLiteral("Backup/WHSSJ/HS-2024-03-05.bak"),
             [](const TempProgramFolder &f) { f.put(Data, fixture(QStringLiteral("main.KU"))); },
             [](const TempProgramFolder &, QString *error) {
                 const QStringList failures = DailyBackup::BackupDataFiles(QDate(2024, 3, 5));
                 *error = failures.join(QLatin1Char('\n'));
                 return failures.isEmpty();
             },
             {}},
            {"store into a data file",
             Data,
             [](const TempProgramFolder &f) { f.put(Data, fixture(QStringLiteral("main.KU"))); },
             [](const TempProgramFolder &, QString *error) {
                 return reported(storeSample(QStringLiteral("S7")), error);
             },
             // The snapshot is taken before the merge writes the data file.
             {Snapshot},
             true},
            {"first store of a kind",
             Data,
             [](const TempProgramFolder &) {},
             [](const TempProgramFolder &, QString *error) {
                 return reported(storeSample(QStringLiteral("S7")), error);
             },
             {},
             true},
    };
    return kinds;
}

} // namespace

// Each step of each kind of write made to fail as a failing disk would: the failure is reported,
// the file it was to replace is byte for byte as it was, and no new file is left beside it. A
// failed flush of the folder after the rename leaves the new file in place: the data store and the
// store count it as done and say that it is unconfirmed, the other writers report it as failed.
class TestWriteFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void failedStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::addColumn<int>("error");
        const std::pair<AtomicFile::Step, const char *> steps[] = {
                {AtomicFile::Step::Open, "open"},
                {AtomicFile::Step::Write, "write"},
                {AtomicFile::Step::Sync, "flush to disk"},
                {AtomicFile::Step::Rename, "rename"},
                {AtomicFile::Step::FolderSync, "folder flush"}};
        for (int k = 0; k < writeKinds().size(); ++k) {
            for (const auto &[step, name] : steps) {
                QTest::addRow("%s, %s", writeKinds().at(k).name, name)
                        << k << step << (step == AtomicFile::Step::Write ? ENOSPC : EIO);
            }
        }
    }

    void failedStep()
    {
        QFETCH(int, kind);
        QFETCH(AtomicFile::Step, step);
        QFETCH(int, error);
        const WriteKind &write = writeKinds().at(kind);

        // The write as it goes on a sound disk: it succeeds and changes its file.
        QByteArray written;
        QByteArray old;
        bool existed = false;
        {
            TempProgramFolder folder;
            write.setup(folder);
            existed = folder.exists(write.target);
            old = folder.bytes(write.target);
            QString why;
            QVERIFY2(write.run(folder, &why), qPrintable(why));
            written = folder.bytes(write.target);
            QVERIFY(written != old);
        }

        TempProgramFolder folder;
        write.setup(folder);
        const QMap<QString, QByteArray> before = folder.allFiles();
        QString why;
        bool ok = true;
        int failures = 0;
        {
            const FailingWrite failing(step, folder.file(write.target), error);
            ok = write.run(folder, &why);
            failures = failing.failures();
        }
        QCOMPARE(failures, 1);
        QCOMPARE(ok, step == AtomicFile::Step::FolderSync && write.doneWhenUnconfirmed);
        QVERIFY(!why.isEmpty());
        const QMap<QString, QByteArray> after = folder.allFiles();
        for (const QString &name : after.keys())
            QVERIFY2(!AtomicFile::isLeftover(QFileInfo(name).fileName()), qPrintable(name));
        if (step == AtomicFile::Step::FolderSync) {
            // The new name is in place; only its lasting through a power cut is in doubt.
            QCOMPARE(folder.bytes(write.target), written);
            return;
        }
        QCOMPARE(folder.exists(write.target), existed);
        QCOMPARE(folder.bytes(write.target), old);
        QCOMPARE(without(after, write.mayChange), without(before, write.mayChange));
    }
};

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
