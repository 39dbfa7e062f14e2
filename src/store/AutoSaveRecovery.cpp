#include "AutoSaveRecovery.h"

#include "AtomicFile.h"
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
    const KindFiles::SnapshotResult snapshot = files.snapshotBeforeRewrite(autoSavePath(kind));
    if (!snapshot.ok) {
        result.message = snapshot.damaged ? QString::fromUtf8("自动保存的文件不是完整的数据库：%1")
                                                    .arg(snapshot.message)
                                          : snapshot.message;
        return result;
    }
    if (!AtomicFile::write(files.dataFile(), bytes, &error)) {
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
