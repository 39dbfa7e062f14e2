#pragma once

#include <QString>

// The folder the program keeps its files in: the executable's folder, replaceable for tests.
// Below the windows only the path helper of each kind of file reads it (KindFiles for a kind's
// data, snapshot and save-history files; ConfigFile, AnotherFile, PxFile, DailyBackup,
// AutoSaveRecovery, LeftoverFiles, Workstation, FileLauncher for theirs), and other logic takes
// its paths from them; new code that needs the folder itself takes it as a parameter.
class ProgramFolder
{
public:
    static QString path();
    static void setPath(const QString &path);
    // A file or folder below the program folder; parts are separated by "/".
    static QString file(const QString &relative);
};
