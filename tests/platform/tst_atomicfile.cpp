#include "AtomicFile.h"
#include "FileBytes.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>

Q_DECLARE_METATYPE(AtomicFile::Step)

namespace {

QStringList names(const QString &folder)
{
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// The folder's names at the moment a write is about to rename its new file: what a write killed
// before its rename leaves.
QStringList namesBeforeRename(const QString &folder, const std::function<bool()> &write)
{
    QStringList seen;
    AtomicFile::setFault([&](AtomicFile::Step step, const QString &) {
        if (step == AtomicFile::Step::Rename)
            seen = names(folder);
        return 0;
    });
    const bool ok = write();
    AtomicFile::setFault({});
    if (!ok)
        qFatal("write failed");
    return seen;
}

// The file a name stands for: device and inode.
std::pair<quint64, quint64> fileOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

// The new file of a replacement: its name, what a killed write leaves, and removing that.
class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void newFileLiesBesideUnderALeftoverName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("data file") << QStringLiteral("WHSSJ.KU");
        QTest::newRow("hidden") << QStringLiteral(".x");
        QTest::newRow("chinese") << QString::fromUtf8("工程A2024年3月5日9_7_5.KU");
        // 255 bytes, the longest a name can be: the new file's name is cut to fit.
        QTest::newRow("longest name") << QString(84, QChar(0x571f)) + QStringLiteral(".KU");
        QTest::newRow("longest ascii") << QString(252, QLatin1Char('a')) + QStringLiteral(".KU");
    }
    void newFileLiesBesideUnderALeftoverName()
    {
        QFETCH(QString, name);
        QCOMPARE(QFile::encodeName(name).size() <= 255, true);
        TempProgramFolder folder;
        folder.put(QStringLiteral("keep.txt"), "k");
        for (const bool exists : {false, true}) {
            const QStringList seen = namesBeforeRename(
                    folder.path(), [&] { return AtomicFile::write(folder.file(name), "new\r\n"); });
            QStringList others = seen;
            others.removeAll(QStringLiteral("keep.txt"));
            if (exists)
                others.removeAll(name);
            QCOMPARE(others.size(), 1);
            QVERIFY2(AtomicFile::isLeftover(others.first()), qPrintable(others.first()));
            QVERIFY(QFile::encodeName(others.first()).size() <= 255);
            QCOMPARE(folder.bytes(name), QByteArray("new\r\n"));
            QStringList expected{name, QStringLiteral("keep.txt")};
            expected.sort();
            QCOMPARE(names(folder.path()), expected);
        }
    }

    void copyLeavesTheSameName()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), QByteArray(200 * 1024, 'a'));
        const QStringList seen = namesBeforeRename(folder.path(), [&] {
            return AtomicFile::copy(folder.file(QStringLiteral("a.KU")),
                                    folder.file(QStringLiteral("b.bak")));
        });
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.first(), QStringLiteral("a.KU"));
        QVERIFY(seen.last().startsWith(QStringLiteral("b.bak.writing-")));
        QVERIFY(AtomicFile::isLeftover(seen.last()));
    }

    void leftoverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        QTest::newRow("data file") << "WHSSJ.KU.writing-0123abcd" << true;
        QTest::newRow("settings file") << "Config.set.writing-ffffffff" << true;
        QTest::newRow("the plain file") << "WHSSJ.KU" << false;
        QTest::newRow("seven digits") << "WHSSJ.KU.writing-0123abc" << false;
        QTest::newRow("nine digits") << "WHSSJ.KU.writing-0123abcde" << false;
        QTest::newRow("capital hex") << "WHSSJ.KU.writing-0123ABCD" << false;
        QTest::newRow("not hex") << "WHSSJ.KU.writing-0123abcg" << false;
        QTest::newRow("no name before") << ".writing-0123abcd" << false;
        QTest::newRow("other mark") << "WHSSJ.KU.written-0123abcd" << false;
        QTest::newRow("random suffix of another writer") << "WHSSJ.KU.aB3dEf" << false;
        QTest::newRow("word of six letters") << "WHSSJ.KU.backup" << false;
        QTest::newRow("something after") << "a.writing-0123abcd.txt" << false;
    }
    void leftoverNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        QCOMPARE(AtomicFile::isLeftover(name), leftover);
    }

    // Only plain files of the leftover form in the folder itself go; a folder or a link of that
    // name and files below the folder stay.
    void removesOnlyLeftovers()
    {
        TempProgramFolder folder;
        const QStringList leftovers = {QStringLiteral("WHSSJ.KU.writing-00000001"),
                                       QStringLiteral(".h.writing-abcdef01")};
        const QStringList kept = {QStringLiteral("WHSSJ.KU"), QStringLiteral("WHSSJ.KU.aB3dEf"),
                                  QStringLiteral("WHSSJ.KU.writing-1234567"),
                                  QStringLiteral("notes.writing-0123ABCD")};
        for (const QString &name : leftovers + kept)
            folder.put(name, "x");
        folder.put(QStringLiteral("sub/a.writing-12345678"), "below");
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("d.writing-12345678")));
        QVERIFY(QFile::link(folder.file(QStringLiteral("WHSSJ.KU")),
                            folder.file(QStringLiteral("l.writing-12345678"))));

        QStringList removed = AtomicFile::removeLeftovers(folder.path());
        removed.sort();
        QStringList expected;
        for (const QString &name : leftovers)
            expected << folder.file(name);
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString &name : leftovers)
            QVERIFY(!folder.exists(name));
        for (const QString &name : kept)
            QCOMPARE(folder.bytes(name), QByteArray("x"));
        QCOMPARE(folder.bytes(QStringLiteral("sub/a.writing-12345678")), QByteArray("below"));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("d.writing-12345678"))).isDir());
        QVERIFY(QFileInfo(folder.file(QStringLiteral("l.writing-12345678"))).isSymLink());
        QVERIFY(AtomicFile::removeLeftovers(folder.file(QStringLiteral("missing"))).isEmpty());
    }

    // A failed write removes its new file: nothing is left for the next start to find.
    void failedWriteLeavesNoNewFile_data()
    {
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::newRow("write") << AtomicFile::Step::Write;
        QTest::newRow("flush to disk") << AtomicFile::Step::Sync;
        QTest::newRow("rename") << AtomicFile::Step::Rename;
    }
    void failedWriteLeavesNoNewFile()
    {
        QFETCH(AtomicFile::Step, step);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), "old");
        QString error;
        {
            const FailingWrite failing(step, folder.file(QStringLiteral("a.KU")), EIO);
            QVERIFY(!AtomicFile::write(folder.file(QStringLiteral("a.KU")), "new", &error));
            QCOMPARE(failing.failures(), 1);
        }
        QVERIFY(error.contains(QStringLiteral("a.KU")));
        QVERIFY(error.contains(qt_error_string(EIO)));
        QCOMPARE(names(folder.path()), QStringList{QStringLiteral("a.KU")});
        QCOMPARE(folder.bytes(QStringLiteral("a.KU")), QByteArray("old"));
    }

    // A streamed write: the pieces in their order make the file; no piece makes an empty file.
    void streamedPiecesMakeTheFile_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::newRow("three pieces") << QByteArrayList{"ab", "", "cd"};
        QTest::newRow("one piece") << QByteArrayList{"abcd"};
        QTest::newRow("no piece") << QByteArrayList{};
    }
    void streamedPiecesMakeTheFile()
    {
        QFETCH(QByteArrayList, pieces);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), "old");
        QString error;
        QVERIFY2(AtomicFile::writeStreamed(
                         folder.file(QStringLiteral("a.KU")),
                         [&pieces](const AtomicFile::Put &put) {
                             for (const QByteArray &piece : std::as_const(pieces)) {
                                 if (!put(piece))
                                     return false;
                             }
                             return true;
                         },
                         &error),
                 qPrintable(error));
        QCOMPARE(folder.bytes(QStringLiteral("a.KU")), pieces.join());
        QCOMPARE(names(folder.path()), QStringList{QStringLiteral("a.KU")});
    }

    // A streamed write that fails, at a piece or because its producer gives up, leaves the old
    // file as it was and no new file; a failed piece stops the producer.
    void failedStreamedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("diskFails");
        QTest::addColumn<int>("piecesTried");
        QTest::newRow("disk fails at the first of three pieces") << 3 << true << 1;
        QTest::newRow("disk fails with no piece") << 0 << true << 0;
        QTest::newRow("producer gives up after two pieces") << 2 << false << 2;
    }
    void failedStreamedWriteLeavesTheOldFile()
    {
        QFETCH(int, pieces);
        QFETCH(bool, diskFails);
        QFETCH(int, piecesTried);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), "old");
        const QString path = folder.file(QStringLiteral("a.KU"));
        std::unique_ptr<FailingWrite> failing;
        if (diskFails)
            failing = std::make_unique<FailingWrite>(AtomicFile::Step::Write, path, ENOSPC);
        int tried = 0;
        QString error;
        const bool ok = AtomicFile::writeStreamed(
                path,
                [&](const AtomicFile::Put &put) {
                    for (int i = 0; i < pieces; ++i) {
                        ++tried;
                        if (!put(QByteArray(1000, 'x')))
                            return false;
                    }
                    return diskFails;
                },
                &error);
        QVERIFY(!ok);
        QCOMPARE(tried, piecesTried);
        if (failing) {
            QCOMPARE(failing->failures(), 1);
            QVERIFY(error.contains(qt_error_string(ENOSPC)));
        }
        QVERIFY(error.contains(QStringLiteral("a.KU")));
        QCOMPARE(names(folder.path()), QStringList{QStringLiteral("a.KU")});
        QCOMPARE(folder.bytes(QStringLiteral("a.KU")), QByteArray("old"));
    }

    // A snapshot of a file just read is that very file under a second name, put in place as every
    // write is; a later replacement of the file read leaves the snapshot's bytes as they were.
    void secondNameOfTheFileRead()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "as read");
        folder.put(QStringLiteral("Backup.HSL"), "older snapshot");
        const QString data = folder.file(QStringLiteral("WHSSJ.KU"));
        const QString snapshot = folder.file(QStringLiteral("Backup.HSL"));
        FileBytes read;
        QVERIFY(FileBytes::read(data, &read));
        QVERIFY(read.descriptor() >= 0);
        const QStringList renamed = namesBeforeRename(folder.path(), [&] {
            return AtomicFile::writeLinked(snapshot, read.descriptor(), read.view());
        });
        QCOMPARE(renamed.size(), 3);
        QCOMPARE(fileOf(snapshot), fileOf(data));
        QVERIFY(AtomicFile::write(data, "rewritten"));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("as read"));
        QCOMPARE(names(folder.path()), (QStringList{"Backup.HSL", "WHSSJ.KU"}));
    }

    // Bytes read into memory have no file to name again: they are written.
    void bytesWithoutAFileAreWritten()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "data");
        const QString snapshot = folder.file(QStringLiteral("Backup.HSL"));
        QVERIFY(AtomicFile::writeLinked(snapshot, -1, QByteArrayView("data")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("data"));
        QVERIFY(fileOf(snapshot) != fileOf(folder.file(QStringLiteral("WHSSJ.KU"))));
    }

    // A file named by its path: a second name where the file system gives one, a copy where it
    // does not (another file system), an error for a file that is not there.
    void linkOrCopy()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "data");
        const QString snapshot = folder.file(QStringLiteral("Backup.HSL"));
        QVERIFY(AtomicFile::linkOrCopy(folder.file(QStringLiteral("WHSSJ.KU")), snapshot));
        QCOMPARE(fileOf(snapshot), fileOf(folder.file(QStringLiteral("WHSSJ.KU"))));

        QString error;
        QVERIFY(!AtomicFile::linkOrCopy(folder.file(QStringLiteral("missing.KU")), snapshot,
                                        &error));
        QVERIFY(error.contains(QStringLiteral("missing.KU")));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("data"));

        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/linkorcopy-XXXXXX"));
        if (!elsewhere.isValid() || fileOf(elsewhere.path()).first == fileOf(folder.path()).first)
            QSKIP("no second file system at hand");
        const QString source = elsewhere.filePath(QStringLiteral("WHSSJ.KU"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("other file system");
        file.close();
        QVERIFY(AtomicFile::linkOrCopy(source, snapshot));
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")), QByteArray("other file system"));
        QCOMPARE(names(folder.path()), (QStringList{"Backup.HSL", "WHSSJ.KU"}));
    }

    // Whether the new content took the file's name tells a failed folder flush, which comes after
    // the rename, from every other failure: the write is reported as failed either way.
    void replacedTellsAnUnconfirmedFlush_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("step"); // -1: no fault
        const std::pair<int, const char *> steps[] = {
                {-1, "no fault"},
                {int(AtomicFile::Step::Open), "open"},
                {int(AtomicFile::Step::Write), "write"},
                {int(AtomicFile::Step::Sync), "sync"},
                {int(AtomicFile::Step::Rename), "rename"},
                {int(AtomicFile::Step::FolderSync), "folder flush"}};
        for (const char *call : {"write", "writeStreamed", "copy", "writeLinked",
                                 "writeLinked without a file", "linkOrCopy"}) {
            for (const auto &[step, name] : steps)
                QTest::addRow("%s, %s", call, name) << QString::fromLatin1(call) << step;
        }
    }
    void replacedTellsAnUnconfirmedFlush()
    {
        QFETCH(QString, call);
        QFETCH(int, step);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), "old");
        folder.put(QStringLiteral("b.KU"), "new");
        const QString target = folder.file(QStringLiteral("a.KU"));
        std::unique_ptr<FailingWrite> fault;
        if (step >= 0)
            fault = std::make_unique<FailingWrite>(AtomicFile::Step(step), target, EIO);
        QString error;
        bool replaced = !(step < 0 || step == int(AtomicFile::Step::FolderSync));
        bool ok = false;
        if (call == u"write") {
            ok = AtomicFile::write(target, "new", &error, &replaced);
        } else if (call == u"writeStreamed") {
            ok = AtomicFile::writeStreamed(
                    target, [](const AtomicFile::Put &put) { return put("new"); }, &error,
                    &replaced);
        } else if (call == u"copy") {
            ok = AtomicFile::copy(folder.file(QStringLiteral("b.KU")), target, &error, &replaced);
        } else if (call == u"writeLinked") {
            FileBytes read;
            QVERIFY(FileBytes::read(folder.file(QStringLiteral("b.KU")), &read));
            ok = AtomicFile::writeLinked(target, read.descriptor(), read.view(), &error, &replaced);
        } else if (call == u"writeLinked without a file") {
            ok = AtomicFile::writeLinked(target, -1, "new", &error, &replaced);
        } else {
            ok = AtomicFile::linkOrCopy(folder.file(QStringLiteral("b.KU")), target, &error,
                                        &replaced);
        }
        fault.reset();
        const bool inPlace = step < 0 || step == int(AtomicFile::Step::FolderSync);
        QCOMPARE(ok, step < 0);
        QCOMPARE(replaced, inPlace);
        QCOMPARE(error.isEmpty(), step < 0);
        QCOMPARE(folder.bytes(QStringLiteral("a.KU")), inPlace ? QByteArray("new") : "old");
        QCOMPARE(names(folder.path()),
                 (QStringList{QStringLiteral("a.KU"), QStringLiteral("b.KU")}));
    }

    // A snapshot taken again of a data file it is already a second name of (a rewrite after it
    // failed): the rename of one name over another of the same file does nothing, and the new
    // name must not stay beside them.
    void secondNameTakenAgain_data()
    {
        QTest::addColumn<bool>("byDescriptor");
        QTest::newRow("file read") << true;
        QTest::newRow("file named") << false;
    }
    void secondNameTakenAgain()
    {
        QFETCH(bool, byDescriptor);
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "data");
        const QString data = folder.file(QStringLiteral("WHSSJ.KU"));
        const QString snapshot = folder.file(QStringLiteral("Backup.HSL"));
        QVERIFY(AtomicFile::linkOrCopy(data, snapshot));
        QCOMPARE(fileOf(snapshot), fileOf(data));
        bool replaced = false;
        if (byDescriptor) {
            FileBytes read;
            QVERIFY(FileBytes::read(data, &read));
            QVERIFY(AtomicFile::writeLinked(snapshot, read.descriptor(), read.view(), nullptr,
                                            &replaced));
        } else {
            QVERIFY(AtomicFile::linkOrCopy(data, snapshot, nullptr, &replaced));
        }
        QVERIFY(replaced);
        QCOMPARE(fileOf(snapshot), fileOf(data));
        QCOMPARE(names(folder.path()), (QStringList{"Backup.HSL", "WHSSJ.KU"}));
    }

    // The step before the rename runs once the new content is whole on the disk beside the old
    // file, which still has its name; when it fails, the write fails with its words, the new file
    // goes and the old one stays.
    void stepBeforeTheRename_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("stepFails");
        QTest::newRow("write") << false << false;
        QTest::newRow("write, step fails") << false << true;
        QTest::newRow("streamed") << true << false;
        QTest::newRow("streamed, step fails") << true << true;
    }
    void stepBeforeTheRename()
    {
        QFETCH(bool, streamed);
        QFETCH(bool, stepFails);
        TempProgramFolder folder;
        folder.put(QStringLiteral("a.KU"), "old");
        const QString target = folder.file(QStringLiteral("a.KU"));
        QStringList seen;
        QByteArray besideBytes;
        QByteArray targetBytes;
        const AtomicFile::BeforeReplace step = [&](QString *error) {
            seen = names(folder.path());
            for (const QString &name : std::as_const(seen)) {
                if (AtomicFile::isLeftover(name))
                    besideBytes = folder.bytes(name);
            }
            targetBytes = folder.bytes(QStringLiteral("a.KU"));
            if (stepFails)
                *error = QStringLiteral("the step's own words");
            return !stepFails;
        };
        QString error;
        bool replaced = true;
        const bool ok =
                streamed ? AtomicFile::writeStreamed(
                                   target,
                                   [](const AtomicFile::Put &put) { return put("ne") && put("w"); },
                                   &error, &replaced, step)
                         : AtomicFile::write(target, "new", &error, &replaced, step);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(besideBytes, QByteArray("new"));
        QCOMPARE(targetBytes, QByteArray("old"));
        QCOMPARE(ok, !stepFails);
        QCOMPARE(replaced, !stepFails);
        QCOMPARE(error, stepFails ? QStringLiteral("the step's own words") : QString());
        QCOMPARE(folder.bytes(QStringLiteral("a.KU")), stepFails ? "old" : QByteArray("new"));
        QCOMPARE(names(folder.path()), QStringList{QStringLiteral("a.KU")});
    }

    // A file kept before another write replaces it is put back byte for byte, or removed again
    // when there was none; let go, the kept name goes and the file stays as it is now. Nothing is
    // left beside it either way.
    void keptFile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("putBack");
        QTest::newRow("put back") << true << true;
        QTest::newRow("let go") << true << false;
        QTest::newRow("none, put back") << false << true;
        QTest::newRow("none, let go") << false << false;
    }
    void keptFile()
    {
        QFETCH(bool, existed);
        QFETCH(bool, putBack);
        TempProgramFolder folder;
        if (existed)
            folder.put(QStringLiteral("Backup.HSL"), "last snapshot");
        const QString path = folder.file(QStringLiteral("Backup.HSL"));
        {
            AtomicFile::Kept kept;
            QVERIFY(kept.keep(path));
            QVERIFY(AtomicFile::write(path, "new snapshot"));
            if (putBack) {
                QString error;
                QVERIFY2(kept.putBack(&error), qPrintable(error));
            } else {
                kept.letGo();
            }
        }
        const bool old = putBack;
        if (old && !existed) {
            QVERIFY(names(folder.path()).isEmpty());
            return;
        }
        QCOMPARE(folder.bytes(QStringLiteral("Backup.HSL")),
                 old ? QByteArray("last snapshot") : QByteArray("new snapshot"));
        QCOMPARE(names(folder.path()), QStringList{QStringLiteral("Backup.HSL")});
    }

    // A file reached through a link is replaced where it lies, the link stays, and the new file
    // keeps the old one's permissions.
    void linkAndPermissionsStay()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("real/WHSSJ.KU"), "old");
        const QString real = folder.file(QStringLiteral("real/WHSSJ.KU"));
        QVERIFY(QFile::setPermissions(real,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(real, folder.file(QStringLiteral("WHSSJ.KU"))));
        QVERIFY(AtomicFile::write(folder.file(QStringLiteral("WHSSJ.KU")), "new"));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("WHSSJ.KU"))).isSymLink());
        QCOMPARE(folder.bytes(QStringLiteral("real/WHSSJ.KU")), QByteArray("new"));
        const QFile::Permissions ownerGroupOther(0x7077);
        QCOMPARE(QFile::permissions(real) & ownerGroupOther,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
