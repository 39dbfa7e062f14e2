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

bool KindFiles::takeSnapshot(QString *error) const
{
    return AtomicFile::linkOrCopy(dataFile(), snapshotFile(), error);
}

KindFiles::SnapshotResult KindFiles::snapshotBeforeRewrite(const QString &checkedFile) const
{
    DataStoreFile checked;
    return snapshotBeforeRewrite(checkedFile, &checked);
}

KindFiles::SnapshotResult KindFiles::snapshotBeforeRewrite(
        const QString &checkedFile, DataStoreFile *checked,
        const std::function<bool(const DataStoreFile &read)> &proceed) const
{
    SnapshotResult result;
    if (!DataStoreFile::read(checkedFile, checked, &result.message)) {
        result.damaged = true;
        return result;
    }
    if (proceed && !proceed(*checked)) {
        result.declined = true;
        return result;
    }
    const QString data = dataFile();
    if (QFileInfo(checkedFile).absoluteFilePath() == QFileInfo(data).absoluteFilePath()) {
        // The snapshot is the very file just checked under a second name: a rewrite replaces the
        // data file by a rename, so its bytes stay whole there. Where no second name can be made
        // the bytes read are written.
        result.ok = AtomicFile::writeLinked(snapshotFile(), checked->originalDescriptor(),
                                            checked->original(), &result.message);
        return result;
    }
    result.ok = !QFileInfo::exists(data) || takeSnapshot(&result.message);
    return result;
}
