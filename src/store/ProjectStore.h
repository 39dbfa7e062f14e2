#pragma once

#include "CatalogueEntry.h"
#include "SampleMark.h"
#include "TP.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class Prompter;
class SJTable;
struct TestKindInfo;

// Stores the project of an open sheet into its kind's test data file: writes the working file
// Temp.KU, takes the snapshot and merges (or makes the working file the data file when the kind
// has none), replaces the stored copy of a project stored again, leaves a save-history copy and
// removes the working file.
class ProjectStore
{
public:
    struct Request
    {
        const TestKindInfo *kind = nullptr;
        QString GongChengNo;   // project number box
        QString Date;          // date box
        QString ParallelCount; // parallel-count list text
        QString State;         // GongChengState
        const SJTable *table = nullptr;
        int lineCount = 0;          // groups in use including the empty input group
        bool dropEmpty = false;     // "保存时去掉空数据"
        bool IsNewGongCheng = true; // false: the project was opened or stored before
        // When not new: the stored copy this store replaces, as the sheet last loaded or stored it
        // (GongChengIndex and its catalogue line).
        CatalogueEntry storedCopy;
    };

    struct Result
    {
        bool ok = false;
        QString message;          // why nothing was stored; the data file is as it was
        int GongChengIndex = 0;   // position of the stored project in the catalogue
        int GongChengCount = 0;   // projects in the catalogue
        int sampleCount = 0;      // soil samples written
        int questions = 0;        // duplicate questions asked by the merge
        QString saveHistoryCopy;  // path of the copy made, empty when it failed
        QString saveHistoryError; // why the copy failed (the store counts as done all the same)
        // The stored copy to replace was not in the data file: nothing was removed.
        bool supersededMissing = false;
        // The data file holds the project, but its flush to the disk could not be confirmed: why.
        QString unconfirmed;
        MLItem storedLine;         // the stored project's catalogue line as written
        QList<SampleMark> samples; // its soil samples as written
    };

    // A project of more than SJTable::MaxSamples samples is refused before any file is written:
    // the loader could not open it again. now and longDateFormat name the save-history copy.
    static Result SaveAs(const Request &request, Prompter &prompter, qint32 &msgAnswer,
                         const QDateTime &now, const QString &longDateFormat);
    // The same at clock's now, with the workstation's long date format.
    static Result SaveAs(const Request &request, Prompter &prompter, qint32 &msgAnswer,
                         const Clock &clock);

    // The merge step of a store, also used to pass density samples to the water-content file:
    // writes lines (a whole one-project file) to Temp.KU and merges it into target's data file,
    // after copying snapshotOf's data file to its snapshot, or makes it target's data file when
    // there is none. isNew asks about duplicates; superseded, when given, is the stored copy the
    // merge replaces. Temp.KU is left for the caller, who removes it.
    static Result mergeWorkingFile(const QStringList &lines, const TestKindInfo &target,
                                   const TestKindInfo &snapshotOf, bool isNew,
                                   const std::optional<CatalogueEntry> &superseded,
                                   Prompter &prompter, qint32 &msgAnswer);

    // Removes the working file Temp.KU, before a store writes it and after the merge.
    static void removeWorkingFile();

    // Why a project of sampleCount samples is not stored.
    static QString tooManySamples(int sampleCount);

private:
    // mergeWorkingFile on the working file's bytes.
    static Result mergeWorkingBytes(const QByteArray &bytes, const TestKindInfo &target,
                                    const TestKindInfo &snapshotOf, bool isNew,
                                    const std::optional<CatalogueEntry> &superseded,
                                    Prompter &prompter, qint32 &msgAnswer);

public:
    // Project number + long date + hour "_" second "_" minute ".KU", made safe as one file name:
    // "/", "\" and control characters become "_", as does a leading ".", and the name is cut to
    // 255 bytes.
    static QString saveHistoryName(const QString &projectNo, const QDateTime &now,
                                   const QString &longDateFormat);
};
