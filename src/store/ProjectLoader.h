#pragma once

#include "MLItem.h"
#include "SampleMark.h"

#include <QList>
#include <QString>

class SJTable;

// Loads the soil samples of one stored project, named by its catalogue entry, from a test data
// file into a sheet's table.
class ProjectLoader
{
public:
    struct Result
    {
        bool damaged = false;   // the file cannot be loaded: show message and end the program
        QString message;        // the damaged-file message
        bool fileFound = false; // false: no data file, nothing loaded, lineCount 1
        QString GongChengNo;    // for the project number box (when the file was found)
        QString Date;           // for the date box
        int lineCount = 1;      // stored groups + 1
        // Each loaded soil sample as the file names it (before the serials are renumbered).
        QList<SampleMark> samples;
    };

    // Loads GongChengML(mlIndex) from dataPath into table (which the caller has created and
    // numbered). dataFileName names the file in the damaged-file message. A damaged file leaves
    // the table as it was.
    static Result ReadFile(const QString &dataPath, const QString &dataFileName,
                           const QList<MLItem> &GongChengML, int mlIndex, SJTable &table);
};
