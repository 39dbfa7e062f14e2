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
    return AtomicFile::copy(dataFile(), snapshotFile(), error);
}

KindFiles::SnapshotResult KindFiles::snapshotBeforeRewrite(const QString &checkedFile) const
{
    SnapshotResult result;
    DataStoreFile current;
    if (!DataStoreFile::read(checkedFile, &current, &result.error)) {
        result.damaged = true;
        return result;
    }
    result.ok = !QFileInfo::exists(dataFile()) || takeSnapshot(&result.error);
    return result;
}
