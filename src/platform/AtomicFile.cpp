#include "AtomicFile.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <cstring>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

AtomicFile::Fault &installedFault()
{
    static AtomicFile::Fault fault;
    return fault;
}

// The error number a step is made to fail with, 0 when it runs.
int injected(AtomicFile::Step step, const QString &target)
{
    const AtomicFile::Fault &fault = installedFault();
    return fault ? fault(step, target) : 0;
}

// What an error number of the C library means.
QString errorText(int number)
{
#ifdef Q_OS_WIN
    // Qt reads a number on Windows as a system error code, which numbers errors otherwise.
    char text[256] = {};
    if (::strerror_s(text, sizeof text, number) != 0)
        return QStringLiteral("error %1").arg(number);
    return QString::fromLocal8Bit(text);
#else
    return qt_error_string(number);
#endif
}

#ifdef Q_OS_WIN
// What an error code of the Windows API means.
QString systemErrorText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length =
            ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = length != 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                                 : QStringLiteral("error %1").arg(code);
    ::LocalFree(text);
    return result;
}

// A path as the wide-character calls of Windows take it.
std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
#endif

const QLatin1StringView LeftoverMark(".writing-");
constexpr qsizetype LeftoverDigits = 8;
// The longest file name the file systems take: 255 bytes on Linux, 255 UTF-16 units on Windows.
constexpr qsizetype NameLimit = 255;

qsizetype nameLength(const QString &fileName)
{
#ifdef Q_OS_WIN
    return fileName.size();
#else
    return QFile::encodeName(fileName).size();
#endif
}

// A new file's name beside fileName; a long name is cut so the whole stays within the limit.
QString newFileName(const QString &fileName)
{
    const QString suffix =
            LeftoverMark + QString::number(QRandomGenerator::global()->generate(), 16)
                                   .rightJustified(LeftoverDigits, QLatin1Char('0'));
    QString stem = fileName;
    while (!stem.isEmpty() && nameLength(stem + suffix) > NameLimit)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + suffix;
}

// The file a write replaces: a symbolic link is followed so the link stays a link.
QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

#ifdef Q_OS_WIN
bool writeAll(HANDLE handle, const char *data, qint64 size)
{
    while (size > 0) {
        DWORD n = 0;
        if (!::WriteFile(handle, data, DWORD(std::min<qint64>(size, qint64(1) << 30)), &n, nullptr))
            return false;
        // A write that takes nothing would be tried for ever; it means the disk is full.
        if (n == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
#else
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing would be tried for ever; it means the disk is full.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Flushes a folder's entries to the disk; 0 or the error number.
int syncFolder(const QString &folder)
{
    const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = 0;
    // A file system that cannot flush a folder (EINVAL) keeps nothing there to flush.
    if (::fsync(fd) != 0 && errno != EINVAL)
        result = errno;
    ::close(fd);
    return result;
}
#endif

// The new file of one write, beside the file it replaces; removed again unless it takes that
// file's name.
class NewFile
{
public:
    explicit NewFile(const QString &target)
        : m_given(target)
        , m_target(resolvedTarget(target))
    {}
    ~NewFile() { discard(); }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool open(QString *error)
    {
        if (!openStep(error))
            return false;
        const QFileInfo existing(m_target);
        const QString folder = existing.absolutePath();
#ifdef Q_OS_WIN
        for (int attempt = 0; attempt < 64 && m_handle == INVALID_HANDLE_VALUE; ++attempt) {
            const QString path = folder + QLatin1Char('/') + newFileName(existing.fileName());
            // Nobody else may open the new file while it is written. It takes the permissions its
            // folder hands down, as every file made there does.
            const HANDLE handle = ::CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                m_handle = handle;
                m_path = path;
            } else if (const DWORD code = ::GetLastError(); code != ERROR_FILE_EXISTS) {
                return failSystem(code, error);
            }
        }
        if (m_handle == INVALID_HANDLE_VALUE)
            return fail(EEXIST, error);
#else
        for (int attempt = 0; attempt < 64 && m_fd < 0; ++attempt) {
            const QString path = folder + QLatin1Char('/') + newFileName(existing.fileName());
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_fd = fd;
                m_path = path;
            } else if (errno != EEXIST) {
                return fail(errno, error);
            }
        }
        if (m_fd < 0)
            return fail(EEXIST, error);
        // The new file keeps the permissions of the old one. Where it cannot (a file system
        // without them) it keeps the default ones; its content is what matters.
        struct stat old = {};
        if (::stat(QFile::encodeName(m_target).constData(), &old) == 0)
            (void)::fchmod(m_fd, old.st_mode & 07777);
#endif
        return true;
    }

#ifndef Q_OS_WIN
    // In place of open and write: the new file is a second name (a hard link) of the file open as
    // descriptor, made as the Write step. False with unsupported set, and nothing made, where the
    // file system gives no second name; /proc names exactly the open file, whatever has become of
    // its path since.
    bool link(int descriptor, QString *error, bool *unsupported)
    {
        *unsupported = false;
        if (!openStep(error))
            return false;
        if (const int fault = injected(AtomicFile::Step::Write, m_given))
            return fail(fault, error);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
        const QFileInfo existing(m_target);
        const QString folder = existing.absolutePath();
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString path = folder + QLatin1Char('/') + newFileName(existing.fileName());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_path = path;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        *unsupported = true;
        return false;
    }
#endif

    bool write(const char *data, qint64 size, QString *error)
    {
#ifdef Q_OS_WIN
        if (const int fault = injected(AtomicFile::Step::Write, m_given)) {
            // As a disk that fills up half way. What it writes is discarded with the file.
            (void)writeAll(m_handle, data, size / 2);
            return fail(fault, error);
        }
        if (!writeAll(m_handle, data, size))
            return failSystem(::GetLastError(), error);
#else
        if (const int fault = injected(AtomicFile::Step::Write, m_given)) {
            // As a disk that fills up half way. What it writes is discarded with the file.
            (void)writeAll(m_fd, data, size / 2);
            return fail(fault, error);
        }
        if (!writeAll(m_fd, data, size))
            return fail(errno, error);
        m_written += size;
#ifdef Q_OS_LINUX
        // The disk starts on what is written while the rest is still being made, so that the
        // flush at the end waits for little. Only a request: a failure shows at the flush.
        constexpr qint64 Ahead = qint64(1) << 20;
        if (m_written - m_started >= Ahead) {
            (void)::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
            m_started = m_written;
        }
#endif
#endif
        return true;
    }

    // True once the new file has taken the old file's name.
    bool replaced() const
    {
        return m_replaced;
    }

    // Flushes the new file to the disk, gives it the old file's name and flushes the folder.
    bool commit(QString *error)
    {
#ifdef Q_OS_WIN
        int number = injected(AtomicFile::Step::Sync, m_given);
        if (number != 0)
            return fail(number, error);
        if (!::FlushFileBuffers(m_handle))
            return failSystem(::GetLastError(), error);
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle))
            return failSystem(::GetLastError(), error);
        number = injected(AtomicFile::Step::Rename, m_given);
        if (number != 0)
            return fail(number, error);
        // With MOVEFILE_WRITE_THROUGH the call returns only once the new name is on the disk, so
        // Windows needs no flush of the folder afterwards.
        if (!::MoveFileExW(nativePath(m_path).c_str(), nativePath(m_target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return failSystem(::GetLastError(), error);
        m_path.clear();
        m_replaced = true;
        number = injected(AtomicFile::Step::FolderSync, m_given);
#else
        // A second name of a file has no bytes of its own to flush: they are the file's, flushed
        // when it was written.
        int number = injected(AtomicFile::Step::Sync, m_given);
        if (number == 0 && m_fd >= 0 && ::fsync(m_fd) != 0)
            number = errno;
        if (number != 0)
            return fail(number, error);
        const int fd = m_fd;
        m_fd = -1;
        // Some file systems report a failed write only when the file is closed.
        if (fd >= 0 && ::close(fd) != 0)
            return fail(errno, error);
        number = injected(AtomicFile::Step::Rename, m_given);
        if (number == 0 && ::rename(QFile::encodeName(m_path).constData(),
                                    QFile::encodeName(m_target).constData()) != 0)
            number = errno;
        if (number != 0)
            return fail(number, error);
        m_path.clear();
        m_replaced = true;
        number = injected(AtomicFile::Step::FolderSync, m_given);
        if (number == 0)
            number = syncFolder(QFileInfo(m_target).absolutePath());
#endif
        if (number != 0) {
            setError(error, QStringLiteral("文件 %1 已写入，但无法确认它已存入磁盘：%2")
                                    .arg(m_given, errorText(number)));
            return false;
        }
        return true;
    }

    // Fails with an error number of the C library.
    bool fail(int number, QString *error)
    {
        return failBecause(errorText(number), error);
    }

#ifdef Q_OS_WIN
    // Fails with an error code of the Windows API.
    bool failSystem(DWORD code, QString *error)
    {
        return failBecause(systemErrorText(code), error);
    }
#endif

private:
    // The checks of the file replaced and the Open step's fault.
    bool openStep(QString *error)
    {
        const QFileInfo existing(m_target);
        if (existing.isDir())
            return fail(EISDIR, error);
        // A file the operator made read-only is not replaced behind its back.
        if (existing.exists() && !existing.isWritable())
            return fail(EACCES, error);
        if (const int fault = injected(AtomicFile::Step::Open, m_given))
            return fail(fault, error);
        return true;
    }

    bool failBecause(const QString &why, QString *error)
    {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(m_given, why));
        discard();
        return false;
    }

    void discard()
    {
#ifdef Q_OS_WIN
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        if (!m_path.isEmpty())
            ::DeleteFileW(nativePath(m_path).c_str());
#else
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_path.isEmpty())
            ::unlink(QFile::encodeName(m_path).constData());
#endif
        m_path.clear();
    }

    QString m_given;  // the path as the caller named it, for messages and the fault function
    QString m_target; // the file that is replaced
    QString m_path;   // the new file while it has a name of its own
    bool m_replaced = false;
#ifdef Q_OS_WIN
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_fd = -1;
    qint64 m_written = 0; // bytes written to the new file
    qint64 m_started = 0; // of them, those the disk was asked to start on
#endif
};

// Says whether the new content took the file's name, when the caller asked.
bool tellReplaced(const NewFile &file, bool written, bool *replaced)
{
    if (replaced)
        *replaced = file.replaced();
    return written;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error, bool *replaced)
{
    NewFile file(path);
    const bool written = file.open(error) && file.write(bytes.constData(), bytes.size(), error) &&
                         file.commit(error);
    return tellReplaced(file, written, replaced);
}

bool AtomicFile::writeStreamed(const QString &path,
                               const std::function<bool(const Put &put)> &produce, QString *error,
                               bool *replaced)
{
    if (replaced)
        *replaced = false;
    NewFile file(path);
    if (!file.open(error))
        return false;
    bool failed = false;
    bool wrote = false;
    const Put put = [&](QByteArrayView bytes) {
        if (failed)
            return false;
        wrote = true;
        failed = !file.write(bytes.data(), bytes.size(), error);
        return !failed;
    };
    const bool produced = produce(put);
    if (failed)
        return false;
    if (!produced)
        return file.fail(ECANCELED, error);
    // A file of no bytes takes its write step all the same, as write takes it.
    if (!wrote && !file.write(nullptr, 0, error))
        return false;
    return tellReplaced(file, file.commit(error), replaced);
}

namespace {

// Copies the file open as in, named source, over target.
bool copyFrom(QFile &in, const QString &source, const QString &target, QString *error,
              bool *replaced)
{
    NewFile out(target);
    if (!out.open(error))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            setError(error, RegularFile::readProblem(source, in.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(buffer, n, error))
            return false;
    }
    return tellReplaced(out, out.commit(error), replaced);
}

} // namespace

bool AtomicFile::copy(const QString &source, const QString &target, QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
    QFile in;
    return RegularFile::openForRead(in, source, QIODevice::ReadOnly, error) &&
           copyFrom(in, source, target, error, replaced);
}

bool AtomicFile::writeLinked(const QString &target, int descriptor, QByteArrayView bytes,
                             QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
#ifndef Q_OS_WIN
    if (descriptor >= 0) {
        NewFile file(target);
        bool unsupported = false;
        if (file.link(descriptor, error, &unsupported))
            return tellReplaced(file, file.commit(error), replaced);
        if (!unsupported)
            return false;
    }
#else
    (void)descriptor;
#endif
    NewFile file(target);
    const bool written =
            file.open(error) && file.write(bytes.data(), bytes.size(), error) && file.commit(error);
    return tellReplaced(file, written, replaced);
}

bool AtomicFile::linkOrCopy(const QString &source, const QString &target, QString *error,
                            bool *replaced)
{
    if (replaced)
        *replaced = false;
    QFile in;
    if (!RegularFile::openForRead(in, source, QIODevice::ReadOnly, error))
        return false;
#ifndef Q_OS_WIN
    NewFile file(target);
    bool unsupported = false;
    if (file.link(in.handle(), error, &unsupported))
        return tellReplaced(file, file.commit(error), replaced);
    if (!unsupported)
        return false;
#endif
    return copyFrom(in, source, target, error, replaced);
}

bool AtomicFile::read(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file;
    if (!RegularFile::openForRead(file, path, QIODevice::ReadOnly, error))
        return false;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, RegularFile::readProblem(path, file.errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::makeFolder(const QString &path, QString *error)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    setError(error, QStringLiteral("无法创建文件夹 %1").arg(path));
    return false;
}

bool AtomicFile::isLeftover(const QString &fileName)
{
    const qsizetype mark = fileName.size() - LeftoverDigits - LeftoverMark.size();
    if (mark < 1 || !QStringView(fileName).sliced(mark).startsWith(LeftoverMark))
        return false;
    for (const QChar c : QStringView(fileName).last(LeftoverDigits)) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f'))
            return false;
    }
    return true;
}

QStringList AtomicFile::removeLeftovers(const QString &folder)
{
    QStringList removed;
    // Only plain files: a link or a folder of that name is never one of ours.
    const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (isLeftover(entry.fileName()) && QFile::remove(entry.filePath()))
            removed << entry.filePath();
    }
    return removed;
}

void AtomicFile::setFault(Fault fault)
{
    installedFault() = std::move(fault);
}
