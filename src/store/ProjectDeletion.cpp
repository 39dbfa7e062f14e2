#include "ProjectDeletion.h"

#include "KindFiles.h"

TP::Outcome ProjectDeletion::deleteProject(const TestKindInfo &kind, int project, TP &tp)
{
    const KindFiles files(kind);
    TP::Outcome outcome;
    const KindFiles::SnapshotResult snapshot = files.snapshotBeforeRewrite(files.dataFile());
    if (!snapshot.ok) {
        outcome.error = snapshot.damaged ? snapshot.error
                                         : QString::fromUtf8("无法备份数据库，工程未删除：") +
                                                   snapshot.error;
        return outcome;
    }
    tp.MainPath = files.dataFile();
    return tp.DeleteGongCheng(project);
}
