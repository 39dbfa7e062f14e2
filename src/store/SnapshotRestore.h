#pragma once

#include <QString>

struct TestKindInfo;

// Puts a kind's data file back to its snapshot, the copy taken before the last merge or project
// deletion.
class SnapshotRestore
{
public:
    // True when the kind has a snapshot to restore.
    static bool available(const TestKindInfo &kind);
    // Replaces the data file (or creates it again) with the snapshot, atomically. False (and why)
    // when the snapshot is missing, the copy fails or another program writes over the snapshot
    // while it is copied; the data file is then as it was, except when only the flush of the
    // folder after the rename failed, which replaced (when given) reports as true: the data file
    // is restored, its lasting through a power cut in doubt.
    static bool restore(const TestKindInfo &kind, QString *error = nullptr,
                        bool *replaced = nullptr);
    static QString doneMessage();
};
