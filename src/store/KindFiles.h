#pragma once

#include "TP.h"

#include <QString>

struct TestKindInfo;

// Where a kind's files lie in the program folder, and the snapshot taken of its data file by a
// merge or a project deletion. Every name comes from the kind table.
class KindFiles
{
public:
    explicit KindFiles(const TestKindInfo &kind);

    const TestKindInfo &kind() const { return m_kind; }
    QString dataFile() const;
    QString snapshotFile() const;
    QString saveHistoryFolder() const;
    // The one-project working file of a store, shared by all kinds.
    static QString tempFile();

    // Replaces the snapshot file, atomically, by a second name (a hard link) of the data file, or
    // a copy of it where the file system gives none. False (and why) when it cannot; replaced as
    // AtomicFile's writes set it.
    bool takeSnapshot(QString *error = nullptr, bool *replaced = nullptr) const;

    // The snapshot step of a rewrite of the file rewritten, taken once the rewrite's new file is
    // whole beside it (TP::snapshot). When rewritten is this kind's data file, the snapshot is
    // that very file as the rewrite read it under a second name, or the bytes read where the file
    // system gives no second name; otherwise it is taken of this kind's data file, when there is
    // one. The words of a failure follow refusal, which says what was not done.
    TP::Snapshot snapshotStep(const QString &rewritten, const QString &refusal) const;

private:
    const TestKindInfo &m_kind;
};
