#pragma once

#include "MLItem.h"

#include <QList>
#include <QString>

// Reads the catalogue of a kind's test data file: the lines from the start of the file up to
// "[数据]", one project per catalogue line. The data section is only searched for marker lines.
class CatalogueReader
{
public:
    enum class Status {
        Read,         // entries holds the catalogue (possibly of no project: never deleted then)
        Missing,      // no data file
        EmptyDeleted, // the catalogue held no project and the file was deleted
        Damaged,      // the catalogue cannot be read or a marker repeats; the file is left as it is
    };

    struct Reading
    {
        Status status = Status::Missing;
        QList<MLItem> entries;
        QString message; // what to tell the operator, empty after a normal reading
    };

    // testKind names the kind in the empty-file message; dataFileName the file in the damaged one.
    static Reading ReadFile(const QString &dataPath, const QString &testKind,
                            const QString &dataFileName);
    // Parses one catalogue line as the project list shows it (fields untrimmed, the kind and the
    // state trimmed when the line has a state). False when it has fewer than five ",".
    static bool parseLine(const QString &line, MLItem *item);
    // Puts a reading into the shared catalogue: a reading replaces it whole, a missing or deleted
    // file keeps it, a damaged one empties it.
    static void ShowML(const Reading &reading, QList<MLItem> &GongChengML);

    static QString emptyMessage(const QString &testKind);
};
