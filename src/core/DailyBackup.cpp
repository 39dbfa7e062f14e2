/*
 * Builds each kind's dated backup path and makes the start-up copies. It creates the Backup folder
 * first, then goes through the kinds in backupOrder, making each kind's folder and copying its
 * data file to a name keyed by kind and day. Each failure is added as text to the returned list,
 * and the loop moves on to the next kind.
 */
#include "DailyBackup.h"

#include "AtomicFile.h"
#include "ProgramFolder.h"
#include "TestKinds.h"

#include <QFileInfo>

QString DailyBackup::backupPath(int kind, const QDate &day)
{
    const TestKindInfo &info = TestKinds::kind(kind);
    // The folder and prefix come from the kind's table entry, and the day is written as
    // yyyy-MM-dd, so a kind's backups sort by date.
    return ProgramFolder::file(info.backupFolder() + QLatin1Char('/') + info.backupPrefix +
                               day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak"));
}

QStringList DailyBackup::BackupDataFiles(const QDate &today)
{
    QStringList failures;
    QString error;
    if (!AtomicFile::makeFolder(ProgramFolder::file(QStringLiteral("Backup")), &error))
        failures << error;
    for (int kind : TestKinds::backupOrder()) {
        const TestKindInfo &info = TestKinds::kind(kind);
        if (!AtomicFile::makeFolder(ProgramFolder::file(info.backupFolder()), &error)) {
            failures << error;
            continue;
        }
        const QString data = ProgramFolder::file(info.dataFile());
        const QString backup = backupPath(kind, today);
        // A kind with no data file has nothing to copy, and today's backup is never overwritten,
        // so a second start on the same day copies nothing.
        if (!QFileInfo(data).isFile() || QFileInfo::exists(backup))
            continue;
        // The copy takes the backup's name only when it is whole.
        if (!AtomicFile::copy(data, backup, &error))
            failures << error;
    }
    return failures;
}
