#include "ProjectStore.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "DataStoreFile.h"
#include "GbkText.h"
#include "KindFiles.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TextRoutines.h"
#include "Workstation.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

QString ProjectStore::saveHistoryName(const QString &projectNo, const QDateTime &now,
                                      const QString &longDateFormat)
{
    const QTime time = now.time();
    QString stem = TextRoutines::trimBlanks(projectNo) + now.date().toString(longDateFormat) +
                   QString::number(time.hour()) + QLatin1Char('_') +
                   QString::number(time.second()) + QLatin1Char('_') +
                   QString::number(time.minute());
    for (QChar &c : stem) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    if (stem.startsWith(QLatin1Char('.')))
        stem[0] = u'_';
    const QString extension = QStringLiteral(".KU");
    while (!stem.isEmpty() && QFile::encodeName(stem + extension).size() > 255)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + extension;
}

QString ProjectStore::tooManySamples(int sampleCount)
{
    return QString::fromUtf8("一个工程最多可存%1个土样，本工程有%2个，未入库。")
            .arg(SJTable::MaxSamples)
            .arg(sampleCount);
}

namespace {

// The working file's bytes: every line in GBK followed by CR LF, as GbkText::joinLines writes
// them. GBK keeps no state from one character to the next, so the lines joined are encoded at once;
// only text with a character GBK cannot hold goes line by line, for its "?".
QByteArray workingFileBytes(const QStringList &lines)
{
    const QString crlf = QStringLiteral("\r\n");
    qsizetype length = 0;
    for (const QString &line : lines)
        length += line.size() + crlf.size();
    QString text;
    text.reserve(length);
    for (const QString &line : lines)
        text += line + crlf;
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    return encoder.hasError() ? GbkText::joinLines(lines) : bytes;
}

} // namespace

ProjectStore::Result ProjectStore::mergeWorkingFile(const QStringList &lines,
                                                    const TestKindInfo &target,
                                                    const TestKindInfo &snapshotOf, bool isNew,
                                                    const std::optional<CatalogueEntry> &superseded,
                                                    Prompter &prompter, qint32 &msgAnswer)
{
    return mergeWorkingBytes(workingFileBytes(lines), target, snapshotOf, isNew, superseded,
                             prompter, msgAnswer);
}

ProjectStore::Result
ProjectStore::mergeWorkingBytes(const QByteArray &bytes, const TestKindInfo &target,
                                const TestKindInfo &snapshotOf, bool isNew,
                                const std::optional<CatalogueEntry> &superseded, Prompter &prompter,
                                qint32 &msgAnswer)
{
    Result result;
    const KindFiles targetFiles(target);
    const QString dataFile = targetFiles.dataFile();
    const QString tempPath = KindFiles::tempFile();
    removeWorkingFile();
    // The working file lives only for this store: one whose folder flush failed is in place and
    // serves all the same.
    bool replaced = false;
    QString why;
    if (!AtomicFile::write(tempPath, bytes, &why, &replaced) && !replaced) {
        result.message = why;
        return result;
    }

    if (QFileInfo::exists(dataFile)) {
        // The data file is read once: checked, taken as the snapshot when it is the snapshot's
        // own file, and merged. A damaged file reaches neither the merge nor the snapshot.
        DataStoreFile main;
        if (!DataStoreFile::read(dataFile, &main, &result.message))
            return result;
        TP tp(prompter, msgAnswer);
        tp.IsUnCover = !isNew;
        tp.MainPath = dataFile;
        tp.TempPath = tempPath;
        // The snapshot is taken once the merged file is whole beside the data file, just before
        // it replaces it: a merge that fails keeps the last snapshot.
        tp.snapshot =
                KindFiles(snapshotOf)
                        .snapshotStep(dataFile, QString::fromUtf8("无法备份数据库，未入库："));
        const TP::Result merged = superseded ? tp.UniteRead(std::move(main), *superseded)
                                             : tp.UniteRead(std::move(main), -1);
        result.questions = merged.questions;
        if (!merged.ok) {
            result.message = merged.message;
            return result;
        }
        result.GongChengCount = merged.catalogueSize;
        result.GongChengIndex = merged.catalogueSize - 1;
        result.supersededMissing = merged.supersededMissing;
        result.unconfirmed = merged.unconfirmed;
        result.storedLine = merged.lastLine;
    } else {
        // A flush of the folder that failed after the rename leaves the new data file in place.
        if (!AtomicFile::write(dataFile, bytes, &why, &replaced)) {
            if (!replaced) {
                result.message = why;
                return result;
            }
            result.unconfirmed = why;
        }
        result.GongChengIndex = 0;
        result.GongChengCount = 1;
        // No data file: the copy a project stored again was to replace has gone with it.
        result.supersededMissing = superseded.has_value();
        DataStoreFile stored;
        if (DataStoreFile::parse(bytes, &stored) && !stored.catalogue.isEmpty())
            result.storedLine = CatalogueEntry::lineOf(stored.catalogue.last());
    }
    result.ok = true;
    return result;
}

ProjectStore::Result ProjectStore::SaveAs(const Request &request, Prompter &prompter,
                                          qint32 &msgAnswer, const Clock &clock)
{
    return SaveAs(request, prompter, msgAnswer, clock.now(), Workstation::load().longDateFormat());
}

ProjectStore::Result ProjectStore::SaveAs(const Request &request, Prompter &prompter,
                                          qint32 &msgAnswer, const QDateTime &now,
                                          const QString &longDateFormat)
{
    const TestKindInfo &kind = *request.kind;
    const TestDataFile::ProjectFile project =
            TestDataFile::projectFile({request.GongChengNo, request.Date, request.ParallelCount,
                                       kind.testKind, request.State},
                                      *request.table, request.lineCount, request.dropEmpty, kind);
    if (project.sampleCount > SJTable::MaxSamples) {
        Result refused;
        refused.message = tooManySamples(project.sampleCount);
        refused.sampleCount = project.sampleCount;
        return refused;
    }
    const QByteArray working = workingFileBytes(project.lines);
    Result result = mergeWorkingBytes(working, kind, kind, request.IsNewGongCheng,
                                      request.IsNewGongCheng ? std::nullopt
                                                             : std::optional(request.storedCopy),
                                      prompter, msgAnswer);
    result.sampleCount = project.sampleCount;
    result.samples = project.samples;
    if (result.ok) {
        // The working file's bytes as written: the copy need not read it back.
        const QString folder = KindFiles(kind).saveHistoryFolder();
        const QString copy = folder + QLatin1Char('/') +
                             saveHistoryName(request.GongChengNo, now, longDateFormat);
        if (AtomicFile::makeFolder(folder, &result.saveHistoryError) &&
            AtomicFile::write(copy, working, &result.saveHistoryError))
            result.saveHistoryCopy = copy;
    }
    removeWorkingFile();
    return result;
}

void ProjectStore::removeWorkingFile()
{
    // Its result does not matter: a working file that stays is replaced whole by the next
    // store's atomic write, and nothing but a store reads it.
    QFile::remove(KindFiles::tempFile());
}
