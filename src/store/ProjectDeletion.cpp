#include "ProjectDeletion.h"

#include "DataStoreFile.h"
#include "KindFiles.h"

#include <utility>

TP::Outcome ProjectDeletion::deleteProject(const TestKindInfo &kind, int project, TP &tp)
{
    const KindFiles files(kind);
    TP::Outcome outcome;
    // The data file is read once, for its check, its snapshot and the deletion.
    DataStoreFile file;
    const KindFiles::SnapshotResult snapshot = files.snapshotBeforeRewrite(files.dataFile(), &file);
    if (!snapshot.ok) {
        outcome.error = snapshot.damaged ? snapshot.error
                                         : QString::fromUtf8("无法备份数据库，工程未删除：") +
                                                   snapshot.error;
        return outcome;
    }
    tp.MainPath = files.dataFile();
    return tp.DeleteGongChengRead(std::move(file), project);
}
