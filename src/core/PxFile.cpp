#include "PxFile.h"

#include "AtomicFile.h"
#include "FileHead.h"
#include "ProgramFolder.h"

#include <QFileInfo>

QString PxFile::path()
{
    return ProgramFolder::file(QStringLiteral("cfg/PX.set"));
}

bool PxFile::exists()
{
    return QFileInfo::exists(path());
}

bool PxFile::load(std::array<quint8, 6> *counts, QString *error)
{
    QByteArray bytes;
    if (!FileHead::readWhole(path(), MaxBytes, &bytes, error))
        return false;
    for (qsizetype i = 0; i < bytes.size() && i < 6; ++i)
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
    // The bytes after the six are kept as they are, so they are read from the file now, just
    // before it is replaced.
    if (exists()) {
        QByteArray old;
        if (!FileHead::readWhole(path(), MaxBytes, &old, error))
            return false;
        if (old.size() > 6)
            bytes += old.sliced(6);
    }
    return AtomicFile::write(path(), bytes, error);
}
