#pragma once

#include <QByteArray>
#include <QString>

// The first bytes of a file, read and written without reading or rewriting the rest of it, so a
// file of any size costs only the bytes the program uses.
class FileHead
{
public:
    // Reads at most count bytes from the start of the file; false (and why) when it cannot be
    // read, a missing file included.
    static bool read(const QString &path, qint64 count, QByteArray *bytes,
                     QString *error = nullptr);
    // Writes bytes over the start of the file and keeps every byte after them, creating the file
    // when it is missing; done only when the bytes are on the disk. A failure is reported.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};
