#include "AtomicFilePlatform.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <string>

#include <qt_windows.h>

namespace AtomicFilePlatform {

namespace {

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

// Says why a call of the Windows API failed with code.
bool failedWith(DWORD code, QString *why)
{
    if (why)
        *why = systemErrorText(code);
    return false;
}

// Says why the last call of the Windows API failed.
bool failed(QString *why)
{
    return failedWith(::GetLastError(), why);
}

// A path as the wide-character calls of Windows take it.
std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE windowsHandle(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

qsizetype nameLength(const QString &fileName)
{
    return fileName.size();
}

QString errorText(int number)
{
    // Qt reads a number on Windows as a system error code, which numbers errors otherwise.
    char text[256] = {};
    if (::strerror_s(text, sizeof text, number) != 0)
        return QStringLiteral("error %1").arg(number);
    return QString::fromLocal8Bit(text);
}

Created createNew(const QString &path, const QString &replaced, Handle *handle, QString *why)
{
    // Nobody else may open the new file while it is written. It takes the permissions its folder
    // hands down, as every file made there does, not those of replaced.
    (void)replaced;
    const HANDLE created = ::CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
        *handle = reinterpret_cast<Handle>(created);
        return Created::Yes;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS)
        return Created::NameTaken;
    failedWith(code, why);
    return Created::Failed;
}

bool writeAll(Handle handle, const char *data, qint64 size, QString *why)
{
    while (size > 0) {
        DWORD n = 0;
        if (!::WriteFile(windowsHandle(handle), data,
                         DWORD(std::min<qint64>(size, qint64(1) << 30)), &n, nullptr))
            return failed(why);
        // A write that takes nothing would be tried for ever; it means the disk is full.
        if (n == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return failed(why);
        }
        data += n;
        size -= n;
    }
    return true;
}

void startWriting(Handle handle, qint64 from, qint64 size)
{
    (void)handle;
    (void)from;
    (void)size;
}

bool flush(Handle handle, QString *why)
{
    return ::FlushFileBuffers(windowsHandle(handle)) || failed(why);
}

bool close(Handle handle, QString *why)
{
    return ::CloseHandle(windowsHandle(handle)) || failed(why);
}

bool renameOver(const QString &from, const QString &to, QString *why)
{
    // With MOVEFILE_WRITE_THROUGH the call returns only once the new name is on the disk, so
    // Windows needs no flush of the folder afterwards.
    return ::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed(why);
}

bool flushFolder(const QString &folder, QString *why)
{
    // The rename wrote the new name through to the disk.
    (void)folder;
    (void)why;
    return true;
}

void remove(const QString &path)
{
    ::DeleteFileW(nativePath(path).c_str());
}

bool linksOpenFiles()
{
    return false;
}

Linked link(int descriptor, const QString &path)
{
    (void)descriptor;
    (void)path;
    return Linked::Unsupported;
}

} // namespace AtomicFilePlatform
