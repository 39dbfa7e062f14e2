#include "ProjectDeletion.h"

#include "DataStoreFile.h"
#include "KindFiles.h"

TP::Outcome ProjectDeletion::deleteProject(const TestKindInfo &kind, int project, TP &tp)
{
    const KindFiles files(kind);
    TP::Outcome outcome;
    // A damaged data file is refused before it can replace the last good snapshot.
    DataStoreFile current;
    if (!DataStoreFile::read(files.dataFile(), &current, &outcome.error))
        return outcome;
    QString why;
    if (!files.takeSnapshot(&why)) {
        outcome.error = QString::fromUtf8("无法备份数据库，工程未删除：") + why;
        return outcome;
    }
    tp.MainPath = files.dataFile();
    return tp.DeleteGongCheng(project);
}
