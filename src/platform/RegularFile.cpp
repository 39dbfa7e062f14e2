#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString notRegular()
{
    return QStringLiteral("它不是普通文件");
}
} // namespace

QString RegularFile::readProblem(const QString &path, const QString &reason)
{
    return QStringLiteral("无法读取文件 %1：%2").arg(path, reason);
}

bool RegularFile::openForRead(QFile &file, const QString &path, QIODevice::OpenMode mode,
                              QString *error)
{
    auto fail = [&path, error](const QString &reason) {
        if (error)
            *error = readProblem(path, reason);
        return false;
    };
    mode |= QIODevice::ReadOnly;
#ifdef Q_OS_WIN
    // Windows has no named pipes or devices among a folder's files.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return fail(notRegular());
    file.setFileName(path);
    if (!file.open(mode))
        return fail(file.errorString());
    return true;
#else
    // O_NONBLOCK makes the open of a named pipe return at once instead of waiting for a writer;
    // the type is then read from the opened file itself, so a file swapped in between is seen.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int problem = errno;
        ::close(fd);
        return fail(S_ISREG(st.st_mode) ? QString::fromLocal8Bit(std::strerror(problem))
                                        : notRegular());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int problem = errno;
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(problem)));
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
#endif
}
