#pragma once

#include "CatalogueEntry.h"
#include "DataStoreFile.h"
#include "SampleMark.h"

#include <QString>

#include <functional>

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

    // What a call did, in the shape every operation of the program reports: ok, false until the
    // operation has succeeded, and message, why it failed; a note that a result which succeeded
    // may carry has a field of its own named for what it says (unconfirmed), and a reader with
    // more outcomes than succeeded and failed names them in a status enum in place of ok, its
    // text still in message.
    struct Result
    {
        bool ok = false;
        QString message;       // why the call failed; the file is unchanged then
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

    // The snapshot of the file a rewrite replaces, given that file as the call read it. It is
    // taken once the rewrite's new file is whole on the disk beside MainPath and before that file
    // takes MainPath's name, so that a changed file always has its snapshot; it keeps the last
    // snapshot in previous, which is put back when the rename fails after it, so that a call that
    // fails leaves the last snapshot as it was. It reports as AtomicFile's writes do: a failure
    // stops the rewrite and is the call's message; one whose snapshot took its name (replaced)
    // and only its folder flush failed lets the rewrite go on and is said in unconfirmed. Empty:
    // no snapshot is taken.
    using Snapshot = std::function<bool(const DataStoreFile &read, AtomicFile::Kept &previous,
                                        QString *error, bool *replaced)>;
    Snapshot snapshot;

    // Deletes sample s of project p; a project's only sample takes the project with it, and a
    // project of no samples is deleted whatever s is. An index outside the project fails.
    Result DeleteTu(int p, int s);
    // Deletes project p with all its samples.
    Result DeleteGongCheng(int p);
    // Appends every project of TempPath to MainPath. Unless IsUnCover, each stored sample of a
    // project with the same number that has the key (sample number, parallel count, kind) of a
    // new sample is asked about; those the operator gives up are deleted in the same write.
    Result Unite();
    // Unite, and in the same write removes project superseded (a position in MainPath before the
    // merge): the stored copy of a project that is stored again.
    Result UniteReplacing(int superseded);

    // Unite (superseded < 0) or UniteReplacing on main, the file at MainPath as the caller has
    // just read it: a store reads the data file once for its snapshot and its merge.
    Result UniteRead(DataStoreFile main, int superseded);
    // The merge of a project stored again: UniteRead that removes the stored copy superseded
    // names, where the host last saw it or, when it has moved, the one project elsewhere that is
    // that copy. When there is none, nothing else is removed and supersededMissing is set.
    Result UniteRead(DataStoreFile main, const CatalogueEntry &superseded);
    // DeleteGongCheng on main, read likewise.
    Result DeleteGongChengRead(DataStoreFile main, int p);
    // DeleteGongChengRead on the project a host chose, when its line still stands where the host
    // saw it; otherwise nothing changes and changedOutside is set.
    Result DeleteGongChengRead(DataStoreFile main, const CatalogueEntry &project);
    // DeleteTu on the project a host saw, when its line still stands where the host saw it and its
    // sample s is still the sample marked; otherwise nothing changes and changedOutside is set.
    Result DeleteTu(const CatalogueEntry &project, int s, const SampleMark &sample);

    // The question asked for a duplicate sample.
    static QString duplicateQuestion(const QString &projectNo, const QString &sampleNo);

private:
    bool readMain(DataStoreFile *file, Result *outcome) const;
    // Reads MainPath and checks that it holds project p.
    bool readProject(DataStoreFile *file, int p, Result *outcome) const;
    static bool holdsProject(const DataStoreFile &file, int p, Result *outcome);
    // Removes sample s of project p as DeleteTu does, and writes the file.
    Result removeSample(DataStoreFile &file, int p, int s, Result outcome) const;
    // Sets changedOutside and says so.
    static Result changedSince();
    // Writes the file and completes the result.
    Result finish(const DataStoreFile &file, DataStoreFile::Pads pads, Result outcome) const;

    Prompter &m_prompter;
    qint32 &m_msgAnswer;
};
