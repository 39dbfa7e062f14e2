#pragma once

#include <QString>
#include <QStringList>

class HeHaoTable;
class Prompter;
class SJTable;

// Passes the density groups that carry a water-content box number on to the water-content data
// file WHSSJ.KU: each becomes a water-content soil sample of one specimen, gathered in one project
// under the density project's number and date, merged through Temp.KU.
namespace HanShuiTransfer {

struct Project
{
    QStringList lines; // the whole one-project file, without line ends
    int samples = 0;   // groups passed on
};

// The one-project file of groups 0 .. lineCount - 2 that give a box number, in group order; empty
// lines and no samples when none does. Rows holding the placeholder are emptied in heHao first.
Project projectFile(const SJTable &table, int lineCount, HeHaoTable &heHao,
                    const QString &GongChengNo, const QString &Date);

struct Result
{
    bool ok = false;
    QString message; // why the water-content file was not changed
    // The water-content file holds the samples, but its flush to the disk could not be
    // confirmed: why.
    QString unconfirmed;
    int samples = 0;
    int questions = 0; // duplicate questions the merge asked
};

// The transfer at the end of a density store. With no group to pass on nothing is written. Else
// the file goes to Temp.KU; when WHSSJ.KU exists it is copied over its snapshot Backup.HSL and
// the project is merged into it (isNew: a new density project, whose samples are asked about
// when WHSSJ.KU holds them under the same project number), else Temp.KU becomes WHSSJ.KU.
// Temp.KU is removed afterwards. A failure leaves WHSSJ.KU as it was.
Result SaveAsHanShui(const SJTable &table, int lineCount, HeHaoTable &heHao,
                     const QString &GongChengNo, const QString &Date, bool isNew,
                     Prompter &prompter, qint32 &msgAnswer);

} // namespace HanShuiTransfer
