#include "LeftoverFiles.h"

#include "AtomicFile.h"
#include "KindFiles.h"
#include "ProgramFolder.h"
#include "TestKinds.h"

QStringList LeftoverFiles::folders()
{
    QStringList list = {ProgramFolder::path(), ProgramFolder::file(QStringLiteral("cfg"))};
    for (const TestKindInfo &kind : TestKinds::kinds()) {
        list << ProgramFolder::file(kind.backupFolder()) << KindFiles(kind).saveHistoryFolder();
    }
    list.removeDuplicates();
    return list;
}

QStringList LeftoverFiles::remove()
{
    QStringList removed;
    for (const QString &folder : folders())
        removed += AtomicFile::removeLeftovers(folder);
    return removed;
}
