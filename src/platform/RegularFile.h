#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Opens the program's files for reading only when they are regular files. A named pipe put in a
// data file's place would block the open until some writer came, and a device or folder holds no
// file of ours: both are refused at once, without waiting, as files that cannot be read.
class RegularFile
{
public:
    // Opens path read-only into file (mode may add QIODevice::Unbuffered). False, with why in
    // error ("无法读取文件 <path>：<reason>"), when it is missing, unreadable or not a regular
    // file.
    static bool openForRead(QFile &file, const QString &path, QIODevice::OpenMode mode,
                            QString *error = nullptr);
    // The message for a file that cannot be read.
    static QString readProblem(const QString &path, const QString &reason);
};
