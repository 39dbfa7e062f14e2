#pragma once

#include <QString>
#include <QtGlobal>

// The operating system's steps of an AtomicFile write, one source file per platform:
// AtomicFilePosix.cpp and AtomicFileWindows.cpp. A step that fails returns false and puts the
// system's words for why into why, when given.
namespace AtomicFilePlatform {

// A new file open for writing: a descriptor, or a Windows handle held as a number.
using Handle = qintptr;
// No file open; Windows' INVALID_HANDLE_VALUE is -1 as well.
constexpr Handle NoHandle = -1;

// The length of a file name in what the file system counts against its limit of 255: bytes on
// Linux, UTF-16 units on Windows.
qsizetype nameLength(const QString &fileName);
// What an error number of the C library means.
QString errorText(int number);

enum class Created { Yes, NameTaken, Failed };
// Creates path as a new file, open for writing, that no other program may open meanwhile;
// NameTaken when a file of that name exists. Where the platform gives files permissions of their
// own, the new file gets those of replaced.
Created createNew(const QString &path, const QString &replaced, Handle *handle, QString *why);
// Writes all size bytes of data.
bool writeAll(Handle handle, const char *data, qint64 size, QString *why);
// Asks the disk to start on the size bytes written from offset from on, while the rest is still
// being made; only a request, whose failure shows at the flush. Nothing where there is no such
// request.
void startWriting(Handle handle, qint64 from, qint64 size);
// Flushes the bytes written to the disk.
bool flush(Handle handle, QString *why);
bool close(Handle handle, QString *why);
// Gives the file at from the name to, in place of the file that has it.
bool renameOver(const QString &from, const QString &to, QString *why);
// Flushes a folder's entries to the disk, so that a new name in it survives a power cut.
bool flushFolder(const QString &folder, QString *why);
// Removes a file, when it can.
void remove(const QString &path);

// True where a file open as a descriptor can be given a second name (a hard link).
bool linksOpenFiles();
enum class Linked { Yes, NameTaken, Unsupported };
// Gives the file open as descriptor the second name path; Unsupported, and nothing made, where
// the file system gives it none.
Linked link(int descriptor, const QString &path);

} // namespace AtomicFilePlatform
