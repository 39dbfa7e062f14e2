#pragma once

#include <QByteArray>
#include <QString>

// The first bytes of a file, read without reading the rest of it, so a file of any size costs
// only the bytes the program uses.
class FileHead
{
public:
    // Reads at most count bytes from the start of the file; false (and why) when it cannot be
    // read, a missing file included.
    static bool read(const QString &path, qint64 count, QByteArray *bytes,
                     QString *error = nullptr);
    // Reads the whole of a file that is never larger than limit bytes. A larger one is damaged:
    // refused with a message that says so, and read no further than one byte past the limit.
    static bool readWhole(const QString &path, qint64 limit, QByteArray *bytes,
                          QString *error = nullptr);
};
