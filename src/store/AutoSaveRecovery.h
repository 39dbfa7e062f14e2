#pragma once

#include <QString>

// Recovery of a test kind's data file from the auto-save copy an abnormal end left behind.
class AutoSaveRecovery
{
public:
    struct Result
    {
        bool ok = false; // the data file holds the auto-saved content
        // What went wrong, for the operator; empty when recovered.
        QString message;
    };

    // Program folder + "AutoSave" + the kind's data file name.
    static QString autoSavePath(int kind);
    static bool hasAutoSave(int kind);

    // When the auto-save file reads as a complete data file (the data store's shape check), the
    // current data file (if any) is copied over the kind's snapshot, the auto-save content replaces
    // the data file atomically and the auto-save file is removed. Otherwise nothing changes and the
    // problem is returned.
    static Result recover(int kind);
};
