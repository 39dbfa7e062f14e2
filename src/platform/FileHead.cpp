#include "FileHead.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString writeProblem(const QString &path, const QString &why)
{
    return QStringLiteral("无法写入文件 %1：%2").arg(path, why);
}

// Asks the system to put the file's written bytes on the disk.
bool flushToDisk(QFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// A new file's name lives in its folder, which is flushed so that the name survives a power cut.
bool flushFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
#else
    // Windows keeps a folder's entries with the file system's own journal.
    Q_UNUSED(folder);
    return true;
#endif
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

bool FileHead::write(const QString &path, const QByteArray &bytes, QString *error)
{
    const bool created = !QFileInfo::exists(path);
    QFile file(path);
    // ReadWrite without Truncate keeps the bytes after the written ones.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        setError(error, writeProblem(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, writeProblem(path, file.errorString()));
        return false;
    }
    if (!flushToDisk(file)) {
        setError(error, writeProblem(path, QStringLiteral("数据未能写入磁盘")));
        return false;
    }
    file.close();
    if (created && !flushFolder(QFileInfo(path).absolutePath())) {
        setError(error, writeProblem(path, QStringLiteral("文件夹未能写入磁盘")));
        return false;
    }
    return true;
}
