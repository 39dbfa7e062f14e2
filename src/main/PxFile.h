#pragma once

#include <QString>

#include <array>

// cfg/PX.set: six raw bytes, the parallel count last stored by each test kind's sheet, nothing
// else.
class PxFile
{
public:
    static QString path();

    // Loads the first six bytes into counts, reading nothing past them; a shorter file changes
    // only the bytes it has. False when there is no file or it cannot be read; counts are then
    // unchanged.
    static bool load(std::array<quint8, 6> *counts, QString *error = nullptr);
    // Writes the six bytes over the start of the file in place, on the disk before it returns,
    // and keeps whatever follows them untouched; creates cfg and the file when missing.
    static bool save(const std::array<quint8, 6> &counts, QString *error = nullptr);
};
