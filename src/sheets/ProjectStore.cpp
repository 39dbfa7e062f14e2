#include "ProjectStore.h"

#include "AtomicFile.h"
#include "DataStoreFile.h"
#include "GbkText.h"
#include "KindFiles.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>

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

ProjectStore::Result ProjectStore::SaveAs(const Request &request, Prompter &prompter,
                                          qint32 &msgAnswer, const QDateTime &now,
                                          const QString &longDateFormat)
{
    Result result;
    const KindFiles files(*request.kind);
    const QString tempPath = KindFiles::tempFile();
    QFile::remove(tempPath);

    const TestDataFile::ProjectFile project = TestDataFile::projectFile(
            {request.GongChengNo, request.Date, request.ParallelCount, request.kind->testKind,
             request.State},
            *request.table, request.lineCount, request.dropEmpty, *request.kind);
    result.sampleCount = project.sampleCount;
    if (!AtomicFile::write(tempPath, GbkText::joinLines(project.lines), &result.error))
        return result;

    if (QFileInfo::exists(files.dataFile())) {
        // A damaged data file is refused before it can replace the last good snapshot.
        DataStoreFile current;
        if (!DataStoreFile::read(files.dataFile(), &current, &result.error)) {
            QFile::remove(tempPath);
            return result;
        }
        QString why;
        if (!files.takeSnapshot(&why)) {
            result.error = QString::fromUtf8("无法备份数据库，未入库：") + why;
            QFile::remove(tempPath);
            return result;
        }
        TP tp(prompter, msgAnswer);
        tp.IsUnCover = !request.IsNewGongCheng;
        tp.MainPath = files.dataFile();
        tp.TempPath = tempPath;
        const TP::Outcome merged =
                request.IsNewGongCheng ? tp.Unite() : tp.UniteReplacing(request.GongChengIndex);
        result.questions = merged.questions;
        if (!merged.ok) {
            result.error = merged.error;
            QFile::remove(tempPath);
            return result;
        }
        result.GongChengCount = merged.catalogueSize;
        result.GongChengIndex = merged.catalogueSize - 1;
    } else {
        if (!AtomicFile::copy(tempPath, files.dataFile(), &result.error)) {
            QFile::remove(tempPath);
            return result;
        }
        result.GongChengIndex = 0;
        result.GongChengCount = 1;
    }
    result.ok = true;

    const QString folder = files.saveHistoryFolder();
    const QString copy =
            folder + QLatin1Char('/') + saveHistoryName(request.GongChengNo, now, longDateFormat);
    if (AtomicFile::makeFolder(folder, &result.saveHistoryError) &&
        AtomicFile::copy(tempPath, copy, &result.saveHistoryError))
        result.saveHistoryCopy = copy;
    QFile::remove(tempPath);
    return result;
}
