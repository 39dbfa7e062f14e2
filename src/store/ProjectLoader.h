#pragma once

#include "CatalogueEntry.h"
#include "MLItem.h"
#include "SampleMark.h"

#include <QList>
#include <QString>

class SJTable;

// Loads the soil samples of one stored project, named by its catalogue entry, from a test data
// file into a sheet's table. The project is looked for by its catalogue line in the file as it is
// read now, so that a file changed since the catalogue was read (by another program, a restore, a
// copy from another machine) never has another project's samples loaded under its number.
class ProjectLoader
{
public:
    enum class Status {
        Loaded,  // the table holds the project as the file holds it now
        Missing, // no data file: nothing loaded, lineCount 1
        // The file no longer holds the project: its line is neither where the catalogue was read
        // nor, data pointer aside, on exactly one other catalogue line. Nothing was loaded.
        Changed,
        Damaged, // the file cannot be loaded: show message and end the program
    };

    struct Result
    {
        Status status = Status::Damaged;
        QString message;     // the damaged-file message
        QString GongChengNo; // for the project number box (when loaded)
        QString Date;        // for the date box
        int lineCount = 1;   // stored groups + 1
        // Each loaded soil sample as the file names it (before the serials are renumbered).
        QList<SampleMark> samples;
        // The project loaded, as the file holds it now: its position and its catalogue line (as
        // the project list reads lines); and the number of catalogue lines of the file.
        CatalogueEntry project;
        int projects = 0;
    };

    // Loads GongChengML(mlIndex) from dataPath into table (which the caller has created and
    // numbered): the project of the same catalogue line at mlIndex, or else the one project
    // elsewhere in the catalogue of the same line but for its data pointer, from its own data
    // pointer. dataFileName names the file in the damaged-file message. A damaged file, a file
    // that no longer holds the project, and a file that another program writes over while it is
    // read (damaged too) leave the table as it was.
    static Result ReadFile(const QString &dataPath, const QString &dataFileName,
                           const QList<MLItem> &GongChengML, int mlIndex, SJTable &table);
};
