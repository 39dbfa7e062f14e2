#include "SnapshotRestore.h"

#include "CheckedCopy.h"
#include "FileBytes.h"
#include "KindFiles.h"

#include <QFileInfo>

bool SnapshotRestore::available(const TestKindInfo &kind)
{
    return QFileInfo(KindFiles(kind).snapshotFile()).isFile();
}

bool SnapshotRestore::restore(const TestKindInfo &kind, QString *error, bool *replaced)
{
    const KindFiles files(kind);
    const QString snapshot = files.snapshotFile();
    // The snapshot is read mapped and copied as it stands; one that another program writes over
    // while it is copied does not take the data file's place.
    FileBytes bytes;
    if (!FileBytes::read(snapshot, &bytes, error))
        return false;
    return CheckedCopy::write(
            files.dataFile(), bytes.view(),
            [&] { return bytes.intact() ? QString() : FileBytes::changedMessage(snapshot); }, error,
            replaced);
}

QString SnapshotRestore::doneMessage()
{
    return QString::fromUtf8("数据已恢复");
}
