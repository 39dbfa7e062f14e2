#include "KindFiles.h"

#include "AtomicFile.h"
#include "DataStoreFile.h"
#include "ProgramFolder.h"
#include "TestDataFile.h"
#include "TestKinds.h"

#include <QFileInfo>

KindFiles::KindFiles(const TestKindInfo &kind)
    : m_kind(kind)
{}

QString KindFiles::dataFile() const
{
    return ProgramFolder::file(m_kind.dataFile());
}

QString KindFiles::snapshotFile() const
{
    return ProgramFolder::file(m_kind.snapshotFile);
}

QString KindFiles::saveHistoryFolder() const
{
    return ProgramFolder::file(m_kind.saveHistoryDir);
}

QString KindFiles::tempFile()
{
    return ProgramFolder::file(TestDataFile::tempFileName());
}

bool KindFiles::takeSnapshot(QString *error, bool *replaced) const
{
    return AtomicFile::linkOrCopy(dataFile(), snapshotFile(), error, replaced);
}

TP::Snapshot KindFiles::snapshotStep(const QString &rewritten, const QString &refusal) const
{
    const bool ownFile =
            QFileInfo(rewritten).absoluteFilePath() == QFileInfo(dataFile()).absoluteFilePath();
    return [files = *this, ownFile, refusal](const DataStoreFile &read, AtomicFile::Kept &previous,
                                             QString *error, bool *replaced) {
        *replaced = false;
        // Without a second name the last snapshot cannot be put back should the rewrite fail
        // after this step; the snapshot is taken all the same.
        (void)previous.keep(files.snapshotFile());
        bool taken = false;
        if (ownFile) {
            // The snapshot is the very file the rewrite read under a second name: the rewrite
            // replaces the data file by a rename, so its bytes stay whole there. Where no second
            // name can be made the bytes read are written.
            taken = AtomicFile::writeLinked(files.snapshotFile(), read.originalDescriptor(),
                                            read.original(), error, replaced);
        } else {
            taken = !QFileInfo::exists(files.dataFile()) || files.takeSnapshot(error, replaced);
        }
        if (!taken && !*replaced && error)
            *error = refusal + *error;
        return taken;
    };
}
