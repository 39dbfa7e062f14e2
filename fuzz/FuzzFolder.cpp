/*
 * Gives the fuzz targets a throwaway folder, in shared memory when possible, installed as the
 * program folder, with helpers that write, read, test and delete files named relative to it. A
 * folder that cannot be made, or a file that cannot be fully written, ends the process through
 * failure.
 */
#include "FuzzFolder.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {
// A folder in memory where there is one: the targets write files for every input.
QString tempRoot()
{
    const QString shm = QStringLiteral("/dev/shm");
    // Shared memory is used only when it is a writable directory; QTemporaryDir replaces XXXXXX
    // with random characters.
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable())
        return shm + QStringLiteral("/fuzz-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX");
}
} // namespace

FuzzFolder::FuzzFolder()
    : m_dir(tempRoot())
{
    if (!m_dir.isValid())
        failure("folder", "no temporary folder", m_dir.errorString());
    ProgramFolder::setPath(m_dir.path());
}

QString FuzzFolder::file(const QString &relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

void FuzzFolder::put(const QString &relative, const QByteArray &bytes) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write fails like a failed open, so no target runs on a truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        failure("folder", "cannot write", path);
}

QByteArray FuzzFolder::bytes(const QString &relative) const
{
    QFile f(file(relative));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool FuzzFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(file(relative));
}

void FuzzFolder::remove(const QString &relative) const
{
    QFile::remove(file(relative));
}

void FuzzFolder::failure(const char *target, const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s fuzz: %s: %s\n", target, what, qPrintable(detail));
    // Aborting rather than returning lets libFuzzer treat the input as a crash.
    std::abort();
}
