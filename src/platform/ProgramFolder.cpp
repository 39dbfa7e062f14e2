#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString ProgramFolder::path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath();
}

void ProgramFolder::setPath(const QString &path)
{
    overridePath() = QDir::cleanPath(path);
}

QString ProgramFolder::file(const QString &relative)
{
    return path() + QLatin1Char('/') + relative;
}
