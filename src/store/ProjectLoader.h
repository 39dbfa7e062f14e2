#pragma once

#include "MLItem.h"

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
    };

    // Loads GongChengML(mlIndex) from dataPath into table (which the caller has created and
    // numbered). dataFileName names the file in the damaged-file message. A damaged file leaves
    // the table as it was; a file that another program writes over while it is read is damaged
    // too, whatever the table then holds.
    static Result ReadFile(const QString &dataPath, const QString &dataFileName,
                           const QList<MLItem> &GongChengML, int mlIndex, SJTable &table);
};
