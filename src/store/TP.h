#pragma once

#include "CatalogueEntry.h"
#include "DataStoreFile.h"
#include "SampleMark.h"

#include <QString>

class Prompter;

// The data store: deletes soil samples and projects from a test data file and merges the
// projects of a one-project file into it. Every call reads the whole file, checks its shape,
// changes the records in memory and replaces the file once; a call that fails leaves the file
// byte for byte as it was and says why.
class TP
{
public:
    // The codes MsgAnswer receives for the answers to the merge's questions.
    static constexpr qint32 AnswerYes = 6;
    static constexpr qint32 AnswerNo = 7;

    struct Outcome
    {
        bool ok = false;
        QString error;         // why the call failed; the file is unchanged then
        int catalogueSize = 0; // projects in the file after the call
        int questions = 0;     // duplicate questions the merge asked
        int deleted = 0;       // stored samples the merge gave up
        // The project or sample a host named is no longer where it saw it: nothing was changed.
        bool changedOutside = false;
        // A merge that was to replace a stored copy found none: the new projects were appended
        // all the same and nothing was removed.
        bool supersededMissing = false;
        // The file was replaced, but its flush to the disk could not be confirmed: why.
        QString unconfirmed;
        // The catalogue line of the file's last project after the call: after a merge, the
        // project appended last.
        MLItem lastLine;
    };

    // msgAnswer receives the answer to each question of the merge (or AnswerNo for each duplicate
    // when IsUnCover is set).
    TP(Prompter &prompter, qint32 &msgAnswer);

    QString MainPath;
    QString TempPath;
    bool IsUnCover = false;

    // Deletes sample s of project p; a project's only sample takes the project with it, and a
    // project of no samples is deleted whatever s is. An index outside the project fails.
    Outcome DeleteTu(int p, int s);
    // Deletes project p with all its samples.
    Outcome DeleteGongCheng(int p);
    // Appends every project of TempPath to MainPath. Unless IsUnCover, each stored sample of a
    // project with the same number that has the key (sample number, parallel count, kind) of a
    // new sample is asked about; those the operator gives up are deleted in the same write.
    Outcome Unite();
    // Unite, and in the same write removes project superseded (a position in MainPath before the
    // merge): the stored copy of a project that is stored again.
    Outcome UniteReplacing(int superseded);

    // Unite (superseded < 0) or UniteReplacing on main, the file at MainPath as the caller has
    // just read it: a store reads the data file once for its snapshot and its merge.
    Outcome UniteRead(DataStoreFile main, int superseded);
    // The merge of a project stored again: UniteRead that removes the stored copy superseded
    // names, where the host last saw it or, when it has moved, the one project elsewhere that is
    // that copy. When there is none, nothing else is removed and supersededMissing is set.
    Outcome UniteRead(DataStoreFile main, const CatalogueEntry &superseded);
    // DeleteGongCheng on main, read likewise.
    Outcome DeleteGongChengRead(DataStoreFile main, int p);
    // DeleteGongChengRead on the project a host chose, when its line still stands where the host
    // saw it; otherwise nothing changes and changedOutside is set.
    Outcome DeleteGongChengRead(DataStoreFile main, const CatalogueEntry &project);
    // DeleteTu on the project a host saw, when its line still stands where the host saw it and its
    // sample s is still the sample marked; otherwise nothing changes and changedOutside is set.
    Outcome DeleteTu(const CatalogueEntry &project, int s, const SampleMark &sample);

    // The question asked for a duplicate sample.
    static QString duplicateQuestion(const QString &projectNo, const QString &sampleNo);

private:
    bool readMain(DataStoreFile *file, Outcome *outcome) const;
    // Reads MainPath and checks that it holds project p.
    bool readProject(DataStoreFile *file, int p, Outcome *outcome) const;
    static bool holdsProject(const DataStoreFile &file, int p, Outcome *outcome);
    // Removes sample s of project p as DeleteTu does, and writes the file.
    Outcome removeSample(DataStoreFile &file, int p, int s, Outcome outcome) const;
    // Sets changedOutside and says so.
    static Outcome changedSince();
    // Writes the file and completes the outcome.
    Outcome finish(const DataStoreFile &file, DataStoreFile::Pads pads, Outcome outcome) const;

    Prompter &m_prompter;
    qint32 &m_msgAnswer;
};
