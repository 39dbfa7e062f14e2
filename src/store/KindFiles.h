#pragma once

#include <QString>

struct TestKindInfo;

// Where a kind's files lie in the program folder, and the snapshot taken of its data file before
// a merge or a project deletion. Every name comes from the kind table.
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

    // Copies the data file over the snapshot file, atomically. False (and why) when it cannot.
    bool takeSnapshot(QString *error = nullptr) const;

private:
    const TestKindInfo &m_kind;
};
