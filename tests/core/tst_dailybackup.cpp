/*
 * Tests DailyBackup::BackupDataFiles. For a given date it creates a Backup folder for each of the
 * six kinds and copies each existing .KU data file there under a dated name. It returns a list of
 * failures that is empty on success. The tests cover a first run, repeated runs on the same day
 * and on the next day, and a kind whose folder cannot be made.
 */
#include "DailyBackup.h"
#include "TestSupport.h"

#include <QDir>
#include <QTest>

namespace {
// Each backup name takes the two letters between W and SJ, so WHSSJ.KU is copied to
// Backup/WHSSJ/HS-<date>.bak.
const QStringList kindFolders = {"WHSSJ", "WYXSJ", "WSXSJ", "WMDSJ", "WBZSJ", "WLHSJ"};
}

// The day's backup copies of the data files made at start-up.
class TestDailyBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void firstStartMakesFoldersAndCopiesExistingFiles()
    {
        TempProgramFolder folder;
        folder.put("WHSSJ.KU", "water\r\n");
        folder.put("WLHSJ.KU", "combined\r\n");
        QVERIFY(DailyBackup::BackupDataFiles(QDate(2024, 3, 5)).isEmpty());
        for (const QString &kind : kindFolders)
            QVERIFY2(QDir(folder.file("Backup/" + kind)).exists(), qPrintable(kind));
        QCOMPARE(folder.bytes("Backup/WHSSJ/HS-2024-03-05.bak"), QByteArray("water\r\n"));
        QCOMPARE(folder.bytes("Backup/WLHSJ/HL-2024-03-05.bak"), QByteArray("combined\r\n"));
        // A kind without a data file still gets its folder but no copy.
        QCOMPARE(QDir(folder.file("Backup/WMDSJ")).entryList(QDir::Files), QStringList());
        // Hidden files are listed too, so no temporary file may be left beside the copy.
        QCOMPARE(QDir(folder.file("Backup/WHSSJ")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"HS-2024-03-05.bak"});
    }

    void sameDayNeverReplacesNewDayAdds()
    {
        TempProgramFolder folder;
        folder.put("WMDSJ.KU", "first\r\n");
        DailyBackup::BackupDataFiles(QDate(2024, 12, 31));
        folder.put("WMDSJ.KU", "changed\r\n");
        // A second run on the same date keeps the first copy even though the data file has changed
        // since.
        DailyBackup::BackupDataFiles(QDate(2024, 12, 31));
        QCOMPARE(folder.bytes("Backup/WMDSJ/MD-2024-12-31.bak"), QByteArray("first\r\n"));
        DailyBackup::BackupDataFiles(QDate(2025, 1, 1));
        QCOMPARE(folder.bytes("Backup/WMDSJ/MD-2025-01-01.bak"), QByteArray("changed\r\n"));
        QCOMPARE(folder.bytes("Backup/WMDSJ/MD-2024-12-31.bak"), QByteArray("first\r\n"));
    }

    void failureOfOneKindDoesNotStopOthers()
    {
        TempProgramFolder folder;
        // A plain file where the WHSSJ folder belongs makes that kind fail. The failure text names
        // the kind, the BZ copy is still made, and the source file is left as it was.
        folder.put("Backup/WHSSJ", "a file where the folder should be");
        folder.put("WHSSJ.KU", "w\r\n");
        folder.put("WBZSJ.KU", "b\r\n");
        const QStringList failures = DailyBackup::BackupDataFiles(QDate(2024, 3, 5));
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.first().contains("WHSSJ"));
        QCOMPARE(folder.bytes("Backup/WBZSJ/BZ-2024-03-05.bak"), QByteArray("b\r\n"));
        QCOMPARE(folder.bytes("WHSSJ.KU"), QByteArray("w\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestDailyBackup)
#include "tst_dailybackup.moc"
