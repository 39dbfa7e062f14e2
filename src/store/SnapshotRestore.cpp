#include "SnapshotRestore.h"

#include "AtomicFile.h"
#include "KindFiles.h"

#include <QFileInfo>

bool SnapshotRestore::available(const TestKindInfo &kind)
{
    return QFileInfo(KindFiles(kind).snapshotFile()).isFile();
}

bool SnapshotRestore::restore(const TestKindInfo &kind, QString *error, bool *replaced)
{
    const KindFiles files(kind);
    return AtomicFile::copy(files.snapshotFile(), files.dataFile(), error, replaced);
}

QString SnapshotRestore::doneMessage()
{
    return QString::fromUtf8("数据已恢复");
}
