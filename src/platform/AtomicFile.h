#pragma once

#include <QByteArray>
#include <QString>

// Writes that replace a file whole: the new content goes to a file beside the old one, is flushed
// to disk, and only then takes the old file's name. A failed write leaves the old file as it was.
class AtomicFile
{
public:
    // Creates or replaces path with bytes. On failure returns false and says why in error.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Copies source over target the same way; a cut-off copy never takes the target's name.
    static bool copy(const QString &source, const QString &target, QString *error = nullptr);
    // Reads a whole file; false (and why) when it cannot be read.
    static bool read(const QString &path, QByteArray *bytes, QString *error = nullptr);
    // Makes a folder and its parents; true when it exists afterwards.
    static bool makeFolder(const QString &path, QString *error = nullptr);
};
