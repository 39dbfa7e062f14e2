#include "ProjectDeletion.h"

#include "CatalogueEntry.h"
#include "DataStoreFile.h"
#include "KindFiles.h"

#include <utility>

TP::Result ProjectDeletion::deleteProject(const TestKindInfo &kind, const CatalogueEntry &project,
                                          TP &tp)
{
    const KindFiles files(kind);
    TP::Result outcome;
    // The data file is read once, for its check, its snapshot and the deletion. A deletion that
    // will not happen replaces no snapshot: the last one may be the operator's way back.
    DataStoreFile file;
    const KindFiles::SnapshotResult snapshot = files.snapshotBeforeRewrite(
            files.dataFile(), &file, [&project](const DataStoreFile &read) {
                return project.findIn(read.catalogue, false) >= 0;
            });
    if (!snapshot.ok && !snapshot.declined) {
        outcome.message = snapshot.damaged ? snapshot.message
                                           : QString::fromUtf8("无法备份数据库，工程未删除：") +
                                                     snapshot.message;
        return outcome;
    }
    // A declined deletion fails the same check there and writes nothing.
    tp.MainPath = files.dataFile();
    return tp.DeleteGongChengRead(std::move(file), project);
}
