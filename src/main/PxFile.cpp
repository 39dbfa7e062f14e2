#include "PxFile.h"

#include "AtomicFile.h"
#include "ProgramFolder.h"

#include <QFileInfo>

QString PxFile::path()
{
    return ProgramFolder::file(QStringLiteral("cfg/PX.set"));
}

bool PxFile::load(std::array<quint8, 6> *counts, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path(), &bytes, error))
        return false;
    for (qsizetype i = 0; i < 6 && i < bytes.size(); ++i)
        (*counts)[i] = static_cast<quint8>(bytes.at(i));
    return true;
}

bool PxFile::save(const std::array<quint8, 6> &counts, QString *error)
{
    if (!AtomicFile::makeFolder(ProgramFolder::file(QStringLiteral("cfg")), error))
        return false;
    QByteArray bytes;
    if (QFileInfo::exists(path()) && !AtomicFile::read(path(), &bytes, error))
        return false;
    if (bytes.size() < 6)
        bytes.resize(6);
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<char>(counts[i]);
    return AtomicFile::write(path(), bytes, error);
}
