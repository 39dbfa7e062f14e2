#include "AutoSaveRecovery.h"

#include "AtomicFile.h"
#include "CheckedCopy.h"
#include "DataStoreFile.h"
#include "KindFiles.h"
#include "ProgramFolder.h"
#include "RegularFile.h"
#include "TestKinds.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString incomplete()
{
    return QString::fromUtf8("自动保存的文件不完整");
}

// True when the file ends with CR LF, as a copy written to its end does; only its last two bytes
// are read, so that a copy of any size (a sparse file of gigabytes) is judged at once.
bool endsWithLineEnd(const QString &path, QString *error)
{
    QFile file;
    if (!RegularFile::openForRead(file, path, QIODevice::ReadOnly, error))
        return false;
    const qint64 size = file.size();
    QByteArray tail;
    if (size >= 2 && file.seek(size - 2))
        tail = file.read(2);
    if (file.error() != QFileDevice::NoError) {
        *error = RegularFile::readProblem(path, file.errorString());
        return false;
    }
    if (tail != "\r\n") {
        *error = incomplete();
        return false;
    }
    return true;
}

} // namespace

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
    const QString path = autoSavePath(kind);
    if (!endsWithLineEnd(path, &result.message))
        return result;
    // The copy is read as the data store reads a data file, mapped and checked in place; the
    // bytes checked are the bytes that take the data file's place.
    const KindFiles files(TestKinds::kind(kind));
    DataStoreFile checked;
    QString error;
    if (!DataStoreFile::read(path, &checked, &error)) {
        result.message =
                checked.changedSource().isEmpty()
                        ? QString::fromUtf8("自动保存的文件不是完整的数据库：%1").arg(error)
                        : error;
        return result;
    }
    const QByteArrayView bytes = checked.original();
    if (!bytes.endsWith("\r\n")) {
        result.message = checked.changedSource().isEmpty() ? incomplete() : checked.changedSource();
        return result;
    }
    // The snapshot of the data file is taken once the recovered content is whole beside it, the
    // last one kept until the data file is replaced, so that a recovery that fails leaves the
    // snapshot as it was. One whose folder flush failed stops the recovery as any other failure:
    // the data file and the auto-save copy stay as they were.
    const TP::Snapshot takeSnapshot = files.snapshotStep(path, QString());
    AtomicFile::Kept previous;
    bool taken = false;
    const AtomicFile::BeforeReplace snapshot = [&](QString *why) {
        return takeSnapshot(checked, previous, why, &taken);
    };
    bool replaced = false;
    if (!CheckedCopy::write(
                files.dataFile(), bytes, [&] { return checked.changedSource(); }, &result.message,
                &replaced, snapshot)) {
        QString notPutBack;
        if (taken && !replaced && !previous.putBack(&notPutBack))
            result.message += QStringLiteral("\r\n") + notPutBack;
        return result;
    }
    // The data file now holds the recovered content; a leftover copy would ask again next time.
    // The recovery stands even when the copy cannot be removed: the question comes again, and a
    // second recovery takes the snapshot of the data file before it replaces it.
    QFile::remove(path);
    result.message.clear();
    result.ok = true;
    return result;
}
