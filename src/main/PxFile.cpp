#include "PxFile.h"

#include "AtomicFile.h"
#include "FileHead.h"
#include "ProgramFolder.h"

QString PxFile::path()
{
    return ProgramFolder::file(QStringLiteral("cfg/PX.set"));
}

bool PxFile::load(std::array<quint8, 6> *counts, QString *error)
{
    QByteArray bytes;
    if (!FileHead::read(path(), 6, &bytes, error))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        (*counts)[i] = static_cast<quint8>(bytes.at(i));
    return true;
}

bool PxFile::save(const std::array<quint8, 6> &counts, QString *error)
{
    if (!AtomicFile::makeFolder(ProgramFolder::file(QStringLiteral("cfg")), error))
        return false;
    QByteArray bytes(6, '\0');
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<char>(counts[i]);
    // Six bytes at the start of a file lie in one sector of the disk, so writing them in place is
    // as safe as a replacement, and a longer file's later bytes are never copied.
    return FileHead::write(path(), bytes, error);
}
