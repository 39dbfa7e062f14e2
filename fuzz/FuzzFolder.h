#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary program folder for the file fuzz targets, installed as the program folder for the
// life of the process. The fuzz targets stop the process at the first broken property.
class FuzzFolder
{
public:
    FuzzFolder();
    QString file(const QString &relative) const;
    // Writes raw bytes, making folders as needed.
    void put(const QString &relative, const QByteArray &bytes) const;
    // The bytes of a file; nothing when it is missing.
    QByteArray bytes(const QString &relative) const;
    bool exists(const QString &relative) const;
    void remove(const QString &relative) const;

    // Reports a broken property with the target's name and stops the process.
    [[noreturn]] static void failure(const char *target, const char *what, const QString &detail);

private:
    QTemporaryDir m_dir;
};
