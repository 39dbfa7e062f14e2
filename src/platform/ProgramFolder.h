#pragma once

#include <QString>

// The folder the program keeps its files in: the executable's folder, replaceable for tests.
class ProgramFolder
{
public:
    static QString path();
    static void setPath(const QString &path);
    // A file or folder below the program folder; parts are separated by "/".
    static QString file(const QString &relative);
};
