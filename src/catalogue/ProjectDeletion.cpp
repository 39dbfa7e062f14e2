/*
 * Takes the kind's snapshot before anything is deleted; if that fails the project stays and the
 * reason is returned, otherwise TP deletes it from the kind's data file.
 */
#include "ProjectDeletion.h"

#include "KindFiles.h"

TP::Outcome ProjectDeletion::deleteProject(const TestKindInfo &kind, int project, TP &tp)
{
    const KindFiles files(kind);
    QString why;
    if (!files.takeSnapshot(&why)) {
        TP::Outcome outcome;
        outcome.error = QString::fromUtf8("无法备份数据库，工程未删除：") + why;
        return outcome;
    }
    tp.MainPath = files.dataFile();
    return tp.DeleteGongCheng(project);
}
