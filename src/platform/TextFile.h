#pragma once

#include <QString>
#include <QStringList>

// Line files of the program: GBK text, every line ended by CR LF, rewritten whole and atomically.
class TextFile
{
public:
    // False (and why) when the file cannot be read; a missing file is such a failure.
    static bool readLines(const QString &path, QStringList *lines, QString *error = nullptr);
    // The same for a file that is never larger than limit bytes: a larger one is damaged, refused
    // with a message that says so, and read no further than one byte past the limit.
    static bool readLines(const QString &path, qint64 limit, QStringList *lines,
                          QString *error = nullptr);
    static bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);
    // The same for a file whose reader refuses one larger than limit bytes: longer lines are
    // refused before anything is written, and the old file stays.
    static bool writeLines(const QString &path, const QStringList &lines, qint64 limit,
                           QString *error = nullptr);
};
