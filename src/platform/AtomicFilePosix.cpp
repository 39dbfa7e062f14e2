#include "AtomicFilePlatform.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFilePlatform {

namespace {

// Says why the last call of the C library failed.
bool failed(QString *why)
{
    if (why)
        *why = errorText(errno);
    return false;
}

} // namespace

qsizetype nameLength(const QString &fileName)
{
    return QFile::encodeName(fileName).size();
}

QString errorText(int number)
{
    return qt_error_string(number);
}

Created createNew(const QString &path, const QString &replaced, Handle *handle, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return Created::NameTaken;
        failed(why);
        return Created::Failed;
    }
    *handle = fd;
    // The new file keeps the permissions of the old one. Where it cannot (a file system without
    // them) it keeps the default ones; its content is what matters.
    struct stat old = {};
    if (::stat(QFile::encodeName(replaced).constData(), &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777);
    return Created::Yes;
}

bool writeAll(Handle handle, const char *data, qint64 size, QString *why)
{
    const int fd = int(handle);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(why);
        }
        // A write that takes nothing would be tried for ever; it means the disk is full.
        if (n == 0) {
            errno = ENOSPC;
            return failed(why);
        }
        data += n;
        size -= n;
    }
    return true;
}

void startWriting(Handle handle, qint64 from, qint64 size)
{
#ifdef Q_OS_LINUX
    (void)::sync_file_range(int(handle), from, size, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)from;
    (void)size;
#endif
}

bool flush(Handle handle, QString *why)
{
    return ::fsync(int(handle)) == 0 || failed(why);
}

bool close(Handle handle, QString *why)
{
    // Some file systems report a failed write only when the file is closed.
    return ::close(int(handle)) == 0 || failed(why);
}

bool renameOver(const QString &from, const QString &to, QString *why)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) != 0)
        return failed(why);
    // When both names are of one file (a snapshot taken again of a data file it is already a
    // second name of), rename does nothing and succeeds: to already names the file, and the name
    // from is removed here so that it does not stay beside it.
    struct stat left = {};
    struct stat named = {};
    if (::lstat(source.constData(), &left) == 0 && ::lstat(target.constData(), &named) == 0 &&
        left.st_dev == named.st_dev && left.st_ino == named.st_ino &&
        ::unlink(source.constData()) != 0)
        return failed(why);
    return true;
}

bool flushFolder(const QString &folder, QString *why)
{
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(why);
    bool flushed = true;
    // A file system that cannot flush a folder (EINVAL) keeps nothing there to flush.
    if (::fsync(fd) != 0 && errno != EINVAL)
        flushed = failed(why);
    ::close(fd);
    return flushed;
}

void remove(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

bool linksOpenFiles()
{
    return true;
}

Linked link(int descriptor, const QString &path)
{
    // /proc names exactly the open file, whatever has become of its path since.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return Linked::Yes;
    return errno == EEXIST ? Linked::NameTaken : Linked::Unsupported;
}

} // namespace AtomicFilePlatform
