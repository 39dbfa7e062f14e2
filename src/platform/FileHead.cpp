#include "FileHead.h"

#include "RegularFile.h"

#include <QFile>

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool FileHead::read(const QString &path, qint64 count, QByteArray *bytes, QString *error)
{
    QFile file;
    // Unbuffered: only the asked bytes are read, not a buffer's worth.
    if (!RegularFile::openForRead(file, path, QIODevice::Unbuffered, error))
        return false;
    QByteArray head(count, Qt::Uninitialized);
    qint64 got = 0;
    // A plain file gives what it has in one read; a device or pipe may give less each time.
    while (got < count) {
        const qint64 n = file.read(head.data() + got, count - got);
        if (n < 0) {
            setError(error, RegularFile::readProblem(path, file.errorString()));
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    head.truncate(got);
    *bytes = head;
    return true;
}

bool FileHead::readWhole(const QString &path, qint64 limit, QByteArray *bytes, QString *error)
{
    QByteArray whole;
    if (!read(path, limit + 1, &whole, error))
        return false;
    if (whole.size() > limit) {
        setError(error, QStringLiteral("文件 %1 已损坏：大于 %2 字节，没有读取，文件保持不变。")
                                .arg(path)
                                .arg(limit));
        return false;
    }
    *bytes = whole;
    return true;
}
