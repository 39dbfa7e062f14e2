#include "AutoSaveRecovery.h"

#include "AtomicFile.h"
#include "DataStoreFile.h"
#include "KindFiles.h"
#include "ProgramFolder.h"
#include "TestKinds.h"

#include <QFile>
#include <QFileInfo>

QString AutoSaveRecovery::autoSavePath(int kind)
{
    return ProgramFolder::file(TestKinds::kind(kind).autoSaveFile());
}

bool AutoSaveRecovery::hasAutoSave(int kind)
{
    return QFileInfo(autoSavePath(kind)).isFile();
}

AutoSaveRecovery::Result AutoSaveRecovery::recover(int kind)
{
    Result result;
    QByteArray bytes;
    QString error;
    if (!AtomicFile::read(autoSavePath(kind), &bytes, &error)) {
        result.message = error;
        return result;
    }
    if (!bytes.endsWith("\r\n")) {
        result.message = QString::fromUtf8("自动保存的文件不完整");
        return result;
    }
    const KindFiles files(TestKinds::kind(kind));
    DataStoreFile checked;
    if (!DataStoreFile::read(autoSavePath(kind), &checked, &error)) {
        result.message = QString::fromUtf8("自动保存的文件不是完整的数据库：%1").arg(error);
        return result;
    }
    // The snapshot of the data file is taken once the recovered content is whole beside it, the
    // last one kept until the data file is replaced, so that a recovery that fails leaves the
    // snapshot as it was. One whose folder flush failed stops the recovery as any other failure:
    // the data file and the auto-save copy stay as they were.
    const QString data = files.dataFile();
    AtomicFile::Kept previous;
    bool taken = false;
    const AtomicFile::BeforeReplace snapshot = [&files, &data, &previous, &taken](QString *why) {
        if (!QFileInfo::exists(data))
            return true;
        (void)previous.keep(files.snapshotFile());
        return files.takeSnapshot(why, &taken);
    };
    bool replaced = false;
    if (!AtomicFile::write(data, bytes, &error, &replaced, snapshot)) {
        if (taken && !replaced)
            previous.putBack();
        result.message = error;
        return result;
    }
    // The data file now holds the recovered content; a leftover copy would ask again next time.
    // The recovery stands even when the copy cannot be removed: the question comes again, and a
    // second recovery takes the snapshot of the data file before it replaces it.
    QFile::remove(autoSavePath(kind));
    result.ok = true;
    return result;
}
