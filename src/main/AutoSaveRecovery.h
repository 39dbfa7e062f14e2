#pragma once

#include <QString>
#include <QStringList>

// Recovery of a test kind's data file from the auto-save copy an abnormal end left behind.
class AutoSaveRecovery
{
public:
    struct Result
    {
        bool recovered = false;
        // What went wrong, for the operator; empty when recovered.
        QString problem;
    };

    // Program folder + "AutoSave" + the kind's data file name.
    static QString autoSavePath(int kind);
    static bool hasAutoSave(int kind);

    // When the auto-save file reads as a complete data file, the current data file (if any) is
    // copied over the kind's snapshot, the auto-save content replaces the data file atomically and
    // the auto-save file is removed. Otherwise nothing changes and the problem is returned.
    static Result recover(int kind);

    // Why lines are not a complete test data file: the three markers in order with the end marker
    // last, six data lines per sample, catalogue pointers and counts that cover the data section
    // exactly. Empty when they are one.
    static QString shapeProblem(const QStringList &lines);
};
