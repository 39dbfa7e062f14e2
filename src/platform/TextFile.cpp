#include "TextFile.h"

#include "AtomicFile.h"
#include "FileHead.h"
#include "GbkText.h"

bool TextFile::readLines(const QString &path, QStringList *lines, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, &bytes, error))
        return false;
    *lines = GbkText::splitLines(bytes);
    return true;
}

bool TextFile::readLines(const QString &path, qint64 limit, QStringList *lines, QString *error)
{
    QByteArray bytes;
    if (!FileHead::readWhole(path, limit, &bytes, error))
        return false;
    *lines = GbkText::splitLines(bytes);
    return true;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return AtomicFile::write(path, GbkText::joinLines(lines), error);
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, qint64 limit,
                          QString *error)
{
    const QByteArray bytes = GbkText::joinLines(lines);
    if (bytes.size() > limit) {
        if (error)
            *error = QStringLiteral("文件 %1 没有保存：内容过长，大于 %2 字节。")
                             .arg(path)
                             .arg(limit);
        return false;
    }
    return AtomicFile::write(path, bytes, error);
}
