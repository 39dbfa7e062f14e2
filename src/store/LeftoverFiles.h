#pragma once

#include <QStringList>

// The new files that writes killed before their rename left in the folders the program writes
// its data files, snapshots, settings, daily backups and save-history copies in.
class LeftoverFiles
{
public:
    // The folders, below the program folder.
    static QStringList folders();
    // Removes the leftovers from those folders; returns the paths removed. Call it at start, before
    // any write; a leftover that cannot be removed stays until a later start.
    static QStringList remove();
};
