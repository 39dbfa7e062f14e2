#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    // commit() does not notice a flush that wrote only part of the buffer (a full disk, a size
    // limit), so the buffer is flushed and checked first.
    if (!file.flush()) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    // commit() flushes to disk before it renames the new file over the old one.
    if (!file.commit()) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::copy(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取文件 %1：%2").arg(source, in.errorString()));
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            setError(error, QStringLiteral("无法读取文件 %1：%2").arg(source, in.errorString()));
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            setError(error, QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
            out.cancelWriting();
            return false;
        }
    }
    if (!out.flush()) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        setError(error, QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::read(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::makeFolder(const QString &path, QString *error)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    setError(error, QStringLiteral("无法创建文件夹 %1").arg(path));
    return false;
}
