#include "TextFile.h"

#include "AtomicFile.h"
#include "GbkText.h"

bool TextFile::readLines(const QString &path, QStringList *lines, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, &bytes, error))
        return false;
    *lines = GbkText::splitLines(bytes);
    return true;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return AtomicFile::write(path, GbkText::joinLines(lines), error);
}
