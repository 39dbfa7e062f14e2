#pragma once

#include <QString>

#include <array>

// cfg/PX.set: six raw bytes, the parallel count last stored by each test kind's sheet, nothing
// else.
class PxFile
{
public:
    // A real file holds six bytes; one past the bound of the other settings files is no settings
    // file but a damaged one, and is neither read nor written.
    static constexpr qint64 MaxBytes = 64 * 1024;

    static QString path();
    static bool exists();

    // Loads the first six bytes into counts; a shorter file changes only the bytes it has. False
    // when there is no file, it cannot be read or it is larger than MaxBytes; counts are then
    // unchanged.
    static bool load(std::array<quint8, 6> *counts, QString *error = nullptr);
    // Replaces the file whole with the six bytes followed by whatever a longer file has after its
    // first six; creates cfg and the file when missing. A file that cannot be read or is larger
    // than MaxBytes is reported and left alone; on any failure the old file stays as it was.
    static bool save(const std::array<quint8, 6> &counts, QString *error = nullptr);
};
