#pragma once

#include <QString>
#include <QStringList>

// Line files of the program: GBK text, every line ended by CR LF, rewritten whole and atomically.
class TextFile
{
public:
    // False (and why) when the file cannot be read; a missing file is such a failure.
    static bool readLines(const QString &path, QStringList *lines, QString *error = nullptr);
    static bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);
};
