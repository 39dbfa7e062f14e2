#pragma once

#include <QDate>
#include <QStringList>

// The day's copy of every test data file, made at start-up: Backup/<data file base>/<prefix>
// yyyy-MM-dd.bak, one a kind and day, never replaced and never deleted.
class DailyBackup
{
public:
    // Makes Backup and the six kind folders, then copies each existing data file that has no copy
    // of today yet. Returns what could not be done; a failure never stops the other kinds.
    static QStringList BackupDataFiles(const QDate &today);
    static QString backupPath(int kind, const QDate &day);
};
