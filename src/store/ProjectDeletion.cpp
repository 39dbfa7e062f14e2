#include "ProjectDeletion.h"

#include "CatalogueEntry.h"
#include "DataStoreFile.h"
#include "KindFiles.h"

#include <utility>

TP::Result ProjectDeletion::deleteProject(const TestKindInfo &kind, const CatalogueEntry &project,
                                          TP &tp)
{
    const KindFiles files(kind);
    // The data file is read once, for its check, its snapshot and the deletion. A damaged file
    // reaches neither the deletion nor the snapshot; a deletion that will not happen (the project
    // is no longer there) writes nothing and replaces no snapshot: the last one may be the
    // operator's way back.
    DataStoreFile file;
    TP::Result outcome;
    if (!DataStoreFile::read(files.dataFile(), &file, &outcome.message))
        return outcome;
    tp.MainPath = files.dataFile();
    tp.snapshot =
            files.snapshotStep(files.dataFile(), QString::fromUtf8("无法备份数据库，工程未删除："));
    outcome = tp.DeleteGongChengRead(std::move(file), project);
    // The caller's control takes no snapshot for whatever it does next.
    tp.snapshot = {};
    return outcome;
}
