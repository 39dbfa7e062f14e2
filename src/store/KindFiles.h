#pragma once

#include <QString>

#include <functional>

class DataStoreFile;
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

    // Replaces the snapshot file, atomically, by a second name (a hard link) of the data file, or
    // a copy of it where the file system gives none. False (and why) when it cannot.
    bool takeSnapshot(QString *error = nullptr) const;

    struct SnapshotResult
    {
        bool ok = false;
        QString message;       // why no snapshot was taken (empty when declined)
        bool damaged = false;  // the checked file is no whole data file; nothing was copied
        bool declined = false; // the rewrite will not happen (proceed said so); nothing was copied
    };
    // The step before a data file is rewritten: checks that checkedFile reads as a whole data
    // file, so that a damaged file can never replace the last good snapshot, then takes this
    // kind's snapshot when the kind has a data file.
    SnapshotResult snapshotBeforeRewrite(const QString &checkedFile) const;
    // The same, handing back the checked file as it was read so that the rewrite need not read it
    // again; a snapshot of the checked file itself is that very file under a second name, or the
    // bytes read where the file system gives no second name. proceed, when given, is asked with
    // the file as read whether the rewrite will happen; when it says no, the last snapshot is kept
    // as it is.
    SnapshotResult
    snapshotBeforeRewrite(const QString &checkedFile, DataStoreFile *checked,
                          const std::function<bool(const DataStoreFile &read)> &proceed = {}) const;

private:
    const TestKindInfo &m_kind;
};
