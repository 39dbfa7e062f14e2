/*
 * Checks that each listed kind of file replacement survives a failure at any one of its steps.
 * writeKinds gives each writer its starting files, the file it replaces and the call;
 * failedStep_data crosses them with the five AtomicFile steps, with ENOSPC for a failed write and
 * EIO for the other steps. failedStep first runs the write in a fresh folder to learn the bytes a
 * sound write leaves, then repeats it in a second fresh folder with the chosen step failing, and
 * compares the folder before and after. fullDisk makes the same check for a project deletion on a
 * real four-megabyte tmpfs filled to its last byte, on Linux only.
 */
#include "AnotherFile.h"
#include "AtomicFile.h"
#include "AutoSaveRecovery.h"
#include "ConfigFile.h"
#include "DailyBackup.h"
#include "ProgramFolder.h"
#include "ProjectDeletion.h"
#include "ProjectStore.h"
#include "PxFile.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "SnapshotRestore.h"
#include "TP.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

// Registers the step enum so QTest can hold it in a data column and QFETCH can read it back in
// failedStep.
Q_DECLARE_METATYPE(AtomicFile::Step)

namespace {

// The name is relative to the tests' datafiles folder, as in fixture("main.KU").
QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

// Names within the program folder; Temp is the file a merge takes its projects from, through
// tp.TempPath.
const QString Data = QStringLiteral("WHSSJ.KU");
const QString Snapshot = QStringLiteral("Backup.HSL");
const QString Temp = QStringLiteral("Temp.KU");

// The map is taken by value, so the caller's copy stays whole; a name that is not in it is
// ignored.
QMap<QString, QByteArray> without(QMap<QString, QByteArray> files, const QStringList &names)
{
    for (const QString &name : names)
        files.remove(name);
    return files;
}

// A settings file of other values than the one the test writes.
ConfigFile settings(int model)
{
    // Blocks and texts are the same for any model, so settings(0), as written by the setup, and
    // settings(2), as written by the run, differ only in their models, which makes the sound write
    // change the file.
    ConfigFile config;
    for (ConfigFile::Block &block : config.balances) {
        block.positions = {0, 1, 1, 0, 0, 2, 0};
        block.texts = {QStringLiteral("1200"), QStringLiteral("1"),  QStringLiteral("8"),
                       QStringLiteral("2"),    QStringLiteral("80"), QString()};
    }
    config.models = {model, model, model};
    return config;
}

// Stores project number with its samples, sample i numbered sampleNo followed by i when there
// are more than one.
ProjectStore::Result storeProject(const QString &number, const QString &sampleNo, int samples = 1)
{
    // Numbered first, as a sheet's table is before it is filled.
    SJTable table;
    table.ToLineNumber();
    for (int g = 0; g < samples; ++g) {
        SJItem &item = table.at(g, 0);
        // With three samples and "S", the samples are S0, S1 and S2; a single sample keeps "S7"
        // unchanged.
        item.SampleNo = samples == 1 ? sampleNo : sampleNo + QString::number(g);
        item.BoxNo = QStringLiteral("H9");
        item.WetMass = QStringLiteral("13.01");
        item.DryMass = QStringLiteral("12.01");
    }
    ProjectStore::Request request;
    request.kind = &TestKinds::kind(0);
    request.GongChengNo = number;
    request.Date = QStringLiteral("2024-03-07");
    request.ParallelCount = QString::fromUtf8("2个土样");
    request.State = QString::fromUtf8("原始");
    request.table = &table;
    // One more than the samples, so 300 samples give 301.
    request.lineCount = samples + 1;
    // A fresh prompter and a fixed time and date format keep the stored line the same on every
    // run.
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    return ProjectStore::SaveAs(request, prompter, msgAnswer,
                                QDateTime(QDate(2024, 3, 7), QTime(9, 5, 7)),
                                QStringLiteral("yyyy-MM-dd"));
}

// A one-sample project numbered Q, the store most write kinds use.
ProjectStore::Result storeSample(const QString &sampleNo)
{
    return storeProject(QStringLiteral("Q"), sampleNo);
}

// Gives the file at name a second name, as a snapshot taken of a data file that was not rewritten
// after it is; a copy where the system gives no second name.
void secondName(const TempProgramFolder &folder, const QString &name, const QString &second)
{
    // Clears the second name first, because link refuses a name that already exists.
    QFile::remove(folder.file(second));
#ifdef Q_OS_UNIX
    // A hard link makes both names one file on disk, so replacing the data file by a rename leaves
    // the snapshot name on the old bytes.
    if (::link(QFile::encodeName(folder.file(name)).constData(),
               QFile::encodeName(folder.file(second)).constData()) == 0)
        return;
#endif
    // Where no link is made, a copy puts the same bytes under the second name.
    if (!QFile::copy(folder.file(name), folder.file(second)))
        qFatal("cannot give %s a second name", qPrintable(name));
}

// Project B of main.KU, as the catalogue shows it.
const CatalogueEntry &projectB()
{
    // Built once and kept for the whole run; its fields must match main.KU's catalogue line for B,
    // or the deletion would not find it.
    static const CatalogueEntry b{1,
                                  {QStringLiteral("00013"), QStringLiteral("B"),
                                   QStringLiteral("2024-03-06"), QStringLiteral("1"),
                                   QString::fromUtf8("1个土样"), QString::fromUtf8("含水率"),
                                   QString::fromUtf8("未知")}};
    return b;
}

// Each call gets its own TP over the folder's Data and Temp, with a new prompter; call chooses the
// operation.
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
    // Starts each row name, as in "settings file, rename".
    const char *name;
    QString target;
    std::function<void(const TempProgramFolder &)> setup;
    std::function<bool(const TempProgramFolder &, QString *error)> run;
    // Files left out when failedStep compares the whole folder before and after a failure.
    QStringList mayChange;
    // Set only for the data store, store and deletion kinds; failedStep expects ok from them after
    // a failed folder flush.
    bool doneWhenUnconfirmed = false;
};

// A data store call's result: its error, or what it could not confirm when it was done.
bool reported(const TP::Result &outcome, QString *error)
{
    *error = outcome.ok ? outcome.unconfirmed : outcome.message;
    // The error is written in both cases: after a failed folder flush the call is ok, yet
    // failedStep still needs its unconfirmed text to be non-empty.
    return outcome.ok;
}

// The same mapping for the store's result.
bool reported(const ProjectStore::Result &result, QString *error)
{
    *error = result.ok ? result.unconfirmed : result.message;
    return result.ok;
}

// Shared by the project deletion kinds, which differ only in their setup and target.
bool deleteProjectB(const TempProgramFolder &folder, QString *error)
{
    return reported(dataStore(folder,
                              [](TP &tp) {
                                  return ProjectDeletion::deleteProject(TestKinds::kind(0),
                                                                        projectB(), tp);
                              }),
                    error);
}

// Built once, so the index that failedStep_data puts in the kind column picks the same entry in
// failedStep.
const QList<WriteKind> &writeKinds()
{
    static const QList<WriteKind> kinds = {
            {"AtomicFile::write",
             QStringLiteral("a.txt"),
             [](const TempProgramFolder &f) { f.put(QStringLiteral("a.txt"), "old\r\n"); },
             [](const TempProgramFolder &f, QString *error) {
                 // 100000 bytes of n in place of "old\r\n", so a sound write always changes the
                 // file.
                 return AtomicFile::write(f.file(QStringLiteral("a.txt")), QByteArray(100000, 'n'),
                                          error);
             },
             {}},
            {"AtomicFile::copy",
             QStringLiteral("b.bak"),
             [](const TempProgramFolder &f) {
                 f.put(QStringLiteral("b.bak"), "old backup");
                 // The source differs from the old backup, so a sound copy changes b.bak.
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
                 // The same files as the copy kind, for the writer that may link instead of
                 // copying.
                 return AtomicFile::linkOrCopy(f.file(QStringLiteral("a.KU")),
                                               f.file(QStringLiteral("b.bak")), error);
             },
             {}},
            {"settings file",
             QStringLiteral("cfg/Config.set"),
             [](const TempProgramFolder &f) {
                 // The old file holds model 0, and the run writes model 2.
                 f.put(QStringLiteral("cfg/Config.set"), gbkLines(settings(0).toLines()));
             },
             [](const TempProgramFolder &, QString *error) { return settings(2).write(error); },
             {}},
            {"balance model file",
             QStringLiteral("cfg/Another1.set"),
             [](const TempProgramFolder &f) {
                 // The old values differ from the ones the run writes, such as 2400 against 9600.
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
                 // The length is given as 10 so every byte stays as written; the saved bytes must
                 // differ from them.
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
                 // Deletes in place within main.KU; a failed folder flush counts as done.
                 return reported(dataStore(f, [](TP &tp) { return tp.DeleteGongCheng(0); }), error);
             },
             {},
             true},
            {"data store merge",
             Data,
             [](const TempProgramFolder &f) {
                 // The merge adds Temp's projects to main.KU.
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
                 // The snapshot starts from other bytes, so the write that gives it the data
                 // file's current bytes, as fullDisk checks, is the one that fails here.
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
             },
             deleteProjectB,
             {},
             true},
            {"project deletion",
             Data,
             [](const TempProgramFolder &f) {
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
             },
             deleteProjectB,
             {},
             true},
            {"project deletion, snapshot a second name of the data file",
             Data,
             [](const TempProgramFolder &f) {
                 // The snapshot shares the data file's bytes through a link, or a copy.
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 secondName(f, Data, Snapshot);
             },
             deleteProjectB,
             {},
             true},
            {"project deletion, no snapshot yet",
             Data,
             [](const TempProgramFolder &f) { f.put(Data, fixture(QStringLiteral("main.KU"))); },
             deleteProjectB,
             {},
             true},
            {"snapshot restore",
             Data,
             [](const TempProgramFolder &f) {
                 // The data file holds the deletion's result and the snapshot holds main.KU, so a
                 // restore changes the data file.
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
                 // A fixed date gives the target's dated name; the failures, joined by line ends,
                 // become the error, and only an empty list counts as success.
                 const QStringList failures = DailyBackup::BackupDataFiles(QDate(2024, 3, 5));
                 *error = failures.join(QLatin1Char('\n'));
                 return failures.isEmpty();
             },
             {}},
            {"store into a data file",
             Data,
             [](const TempProgramFolder &f) { f.put(Data, fixture(QStringLiteral("main.KU"))); },
             [](const TempProgramFolder &, QString *error) {
                 // A store into an existing main.KU.
                 return reported(storeSample(QStringLiteral("S7")), error);
             },
             {},
             true},
            {"snapshot before a store",
             Snapshot,
             [](const TempProgramFolder &f) {
                 // As with the deletion, the snapshot starts from bytes that the store changes.
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
             },
             [](const TempProgramFolder &, QString *error) {
                 return reported(storeSample(QStringLiteral("S7")), error);
             },
             {},
             true},
            {"store, snapshot a second name of the data file",
             Data,
             [](const TempProgramFolder &f) {
                 // The store must replace the data file without touching the old bytes under the
                 // snapshot name.
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 secondName(f, Data, Snapshot);
             },
             [](const TempProgramFolder &, QString *error) {
                 return reported(storeSample(QStringLiteral("S7")), error);
             },
             {},
             true},
            {"auto-save recovery",
             Data,
             [](const TempProgramFolder &f) {
                 // The auto-save copy holds a merge result, so recovery changes the data file.
                 f.put(Data, fixture(QStringLiteral("main.KU")));
                 f.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
                 f.put(QStringLiteral("AutoSaveWHSSJ.KU"),
                       fixture(QStringLiteral("expected-unite-C.KU")));
             },
             [](const TempProgramFolder &, QString *error) {
                 // The message is taken in both cases, so a failure is never reported with an
                 // empty error.
                 const AutoSaveRecovery::Result result = AutoSaveRecovery::recover(0);
                 *error = result.message;
                 return result.ok;
             },
             {}},
            {"first store of a kind",
             Data,
             [](const TempProgramFolder &) {},
             [](const TempProgramFolder &, QString *error) {
                 // With nothing set up the data file does not exist; after a failure it must still
                 // be absent.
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
    // Fixes the locale for every test, so texts and numbers are written the same way.
    void initTestCase() { pinCLocale(); }

    void failedStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::addColumn<int>("error");
        // The steps in the order a replacement takes them; the second value ends the row name.
        const std::pair<AtomicFile::Step, const char *> steps[] = {
                {AtomicFile::Step::Open, "open"},
                {AtomicFile::Step::Write, "write"},
                {AtomicFile::Step::Sync, "flush to disk"},
                {AtomicFile::Step::Rename, "rename"},
                {AtomicFile::Step::FolderSync, "folder flush"}};
        // One row for each kind and step, the kind's index stored in place of the entry itself.
        for (int k = 0; k < writeKinds().size(); ++k) {
            for (const auto &[step, name] : steps) {
                // A failed write reports a full disk, and the other steps an I/O error.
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
        // The same entry the data row was built from.
        const WriteKind &write = writeKinds().at(kind);

        // The write as it goes on a sound disk: it succeeds and changes its file.
        QByteArray written;
        QByteArray old;
        bool existed = false;
        {
            TempProgramFolder folder;
            write.setup(folder);
            // Whether the target existed is taken before the run, as the failing run needs the
            // same.
            existed = folder.exists(write.target);
            old = folder.bytes(write.target);
            QString why;
            QVERIFY2(write.run(folder, &why), qPrintable(why));
            written = folder.bytes(write.target);
            // Each setup starts from bytes that differ from the sound result; without that, an
            // unchanged file would prove nothing.
            QVERIFY(written != old);
            // A write that succeeded leaves nothing beside its file.
            for (const QString &name : folder.allFiles().keys())
                QVERIFY2(!AtomicFile::isLeftover(QFileInfo(name).fileName()), qPrintable(name));
        }

        // A second fresh folder with the same setup, so the failing run starts where the sound one
        // did.
        TempProgramFolder folder;
        write.setup(folder);
        const QMap<QString, QByteArray> before = folder.allFiles();
        QString why;
        bool ok = true;
        int failures = 0;
        {
            // The failure lives only in this block, so nothing is failed while the folder is read
            // back.
            const FailingWrite failing(step, folder.file(write.target), error);
            ok = write.run(folder, &why);
            failures = failing.failures();
        }
        // The failure must be injected exactly once; a count of zero would mean the chosen step
        // was never reached.
        QCOMPARE(failures, 1);
        // For example, "data store merge, folder flush" expects ok, while "settings file, folder
        // flush" and every earlier step expect a failure.
        QCOMPARE(ok, step == AtomicFile::Step::FolderSync && write.doneWhenUnconfirmed);
        // Even a write that is done after a failed flush must say why.
        QVERIFY(!why.isEmpty());
        const QMap<QString, QByteArray> after = folder.allFiles();
        for (const QString &name : after.keys())
            QVERIFY2(!AtomicFile::isLeftover(QFileInfo(name).fileName()), qPrintable(name));
        // The rename has already happened, so the old bytes are gone; only the new bytes are
        // checked.
        if (step == AtomicFile::Step::FolderSync) {
            // The new name is in place; only its lasting through a power cut is in doubt.
            QCOMPARE(folder.bytes(write.target), written);
            return;
        }
        // For any earlier step the target, whether it was there or absent, and every other file
        // are as they were.
        QCOMPARE(folder.exists(write.target), existed);
        QCOMPARE(folder.bytes(write.target), old);
        QCOMPARE(without(after, write.mayChange), without(before, write.mayChange));
    }

    // On a small file system filled up, a project deletion cannot write its new data file: it
    // says so, and the data file and its last snapshot are as they were, with nothing beside
    // them. With room again the same deletion goes through and the snapshot holds the file as it
    // was before it.
    void fullDisk()
    {
#ifdef Q_OS_LINUX
        // An empty temporary folder serves as the mount point.
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        const QByteArray where = QFile::encodeName(mountPoint.path());
        // The mount needs privileges that a test run may lack.
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=4m") != 0) {
            const int why = errno;
            // Only a missing right to mount skips the test; any other mount error fails it.
            if (why == EPERM || why == EACCES)
                QSKIP("mounting a small file system needs the right to mount, not given here");
            QFAIL(qPrintable(QStringLiteral("mount: %1").arg(qt_error_string(why))));
        }
        // The destructor runs on every way out, a failed QVERIFY included: it puts the program
        // folder back and detaches the mount.
        struct Unmount
        {
            QByteArray where;
            ~Unmount()
            {
                ProgramFolder::setPath(QString());
                ::umount2(where.constData(), MNT_DETACH);
            }
        } unmount{where};
        // From here on every file the program writes lands on the small file system.
        ProgramFolder::setPath(mountPoint.path());
        const QDir folder(mountPoint.path());
        // A data file of many pages with a small project after the large one, and a last
        // snapshot of one page: removing that snapshot would not make room for the new file.
        ProjectStore::Result stored = storeProject(QStringLiteral("L"), QStringLiteral("S"), 300);
        QVERIFY2(stored.ok, qPrintable(stored.message));
        // The small project comes after the large one; its stored line is what the deletion
        // removes.
        stored = storeSample(QStringLiteral("S7"));
        QVERIFY2(stored.ok, qPrintable(stored.message));
        const CatalogueEntry small{1, stored.storedLine};
        {
            // The snapshot is cut down to one line, so removing it frees little room.
            QFile older(folder.filePath(Snapshot));
            QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(older.write("an older snapshot\r\n") > 0);
        }
        // The rest of the file system taken up to its last byte.
        {
            // Unbuffered, so each short write shows at once; 64 kB blocks first, then single bytes
            // until nothing more fits.
            QFile filler(folder.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(64 * 1024, 'f');
            while (filler.write(block) == block.size()) {
            }
            while (filler.write("f", 1) == 1) {
            }
        }
        // Lists every file but the filler; a file that cannot be read counts as empty.
        const auto files = [&folder] {
            QMap<QString, QByteArray> all;
            for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
                if (name == u"filler")
                    continue;
                QFile file(folder.filePath(name));
                all.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            }
            return all;
        };
        const QMap<QString, QByteArray> before = files();
        // More than 16384 bytes, so the data file spans many 4096-byte pages while the snapshot
        // takes one.
        QVERIFY(before.value(Data).size() > 4 * 4096);

        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        TP::Result outcome = ProjectDeletion::deleteProject(TestKinds::kind(0), small, tp);
        QVERIFY(!outcome.ok);
        // The message must carry the system's text for a full disk.
        QVERIFY2(outcome.message.contains(qt_error_string(ENOSPC)), qPrintable(outcome.message));
        // Nothing changed and nothing was left beside the files.
        QCOMPARE(files(), before);

        // Emptying the filler gives back the room for the same deletion.
        QVERIFY(QFile::resize(folder.filePath(QStringLiteral("filler")), 0));
        outcome = ProjectDeletion::deleteProject(TestKinds::kind(0), small, tp);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.unconfirmed, QString());
        // Only the large project is left in the catalogue.
        QCOMPARE(outcome.catalogueSize, 1);
        const QMap<QString, QByteArray> after = files();
        // The same file names as before: the new file took the old name and left no other file.
        QCOMPARE(after.keys(), before.keys());
        // The snapshot now holds the data file as it was before the deletion.
        QCOMPARE(after.value(Snapshot), before.value(Data));
#else
        QSKIP("a small file system is mounted for this test on Linux only");
#endif
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
