/*
 * Checks an auto-save copy of a kind's data file and, when it reads as a complete database, puts
 * it in place of the data file. recover reads the bytes, requires a trailing CRLF, splits the
 * bytes into lines and lets shapeProblem test the markers, the catalogue and the data lines. Only
 * after that does it copy the current data file to the snapshot, overwrite the data file and
 * remove the auto-save copy. Each failure stops before the next step and returns the operator's
 * message.
 */
#include "AutoSaveRecovery.h"

#include "AtomicFile.h"
#include "GbkText.h"
#include "ProgramFolder.h"
#include "TestKinds.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Gives the text after the first colon, dropping the line number before it; hasColon tells whether
// there was a colon. Example: "3:a,1,b,2" gives "a,1,b,2".
QString dataLineText(const QString &line, bool *hasColon)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    *hasColon = colon >= 0;
    return colon >= 0 ? line.mid(colon + 1) : QString();
}

// Accepts only ASCII digits, at least one; signs and blanks fail.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

QString AutoSaveRecovery::autoSavePath(int kind)
{
    return ProgramFolder::file(TestKinds::kind(kind).autoSaveFile());
}

bool AutoSaveRecovery::hasAutoSave(int kind)
{
    return QFileInfo(autoSavePath(kind)).isFile();
}

QString AutoSaveRecovery::shapeProblem(const QStringList &lines)
{
    const QString catalogueMarker = QString::fromUtf8("[目录]");
    const QString dataMarker = QString::fromUtf8("[数据]");
    const QString endMarker = QString::fromUtf8("[结束]");
    const qsizetype catalogue = lines.indexOf(catalogueMarker);
    const qsizetype data = lines.indexOf(dataMarker);
    const qsizetype end = lines.indexOf(endMarker);
    if (catalogue < 0 || data < 0 || end < 0)
        return QString::fromUtf8("缺少“[目录]”、“[数据]”或“[结束]”标记");
    // At least one line must lie between the catalogue and data markers. The loop reads entries
    // only up to data - 2, so the line just before the data marker is never taken as an entry.
    if (!(catalogue + 2 <= data && data < end))
        return QString::fromUtf8("标记的次序不对");
    if (end != lines.size() - 1)
        return QString::fromUtf8("“[结束]”之后还有内容");
    const qsizetype dataLines = end - data - 1;
    if (dataLines % 6 != 0)
        return QString::fromUtf8("数据行数不是6的倍数");

    // Pointers are 1-based data-line numbers, and each entry must start where the previous one's 6
    // × count lines ended. Example: counts 2 and 1 need pointers 1 and 13, leaving expectedPointer
    // at 19 for 18 data lines.
    qint64 expectedPointer = 1;
    for (qsizetype i = catalogue + 1; i <= data - 2; ++i) {
        bool hasColon = false;
        const QStringList fields = dataLineText(lines.at(i), &hasColon).split(QLatin1Char(','));
        if (!hasColon || fields.size() < 6)
            return QString::fromUtf8("目录第%1行不完整").arg(i - catalogue);
        const QString pointer = TextRoutines::trimBlanks(fields.at(1));
        const QString count = TextRoutines::trimBlanks(fields.at(3));
        // At most nine digits keeps toLongLong and the running sum well inside qint64.
        if (!isDigits(pointer) || !isDigits(count) || count.size() > 9 || pointer.size() > 9 ||
            pointer.toLongLong() != expectedPointer)
            return QString::fromUtf8("目录第%1行的数据指针或数据组数不对").arg(i - catalogue);
        expectedPointer += 6 * count.toLongLong();
        if (expectedPointer - 1 > dataLines)
            return QString::fromUtf8("目录第%1行的数据组数超出数据部分").arg(i - catalogue);
    }
    if (expectedPointer - 1 != dataLines)
        return QString::fromUtf8("目录与数据部分的行数不符");
    for (qsizetype i = data + 1; i < end; ++i) {
        bool hasColon = false;
        dataLineText(lines.at(i), &hasColon);
        if (!hasColon)
            return QString::fromUtf8("数据第%1行没有行号").arg(i - data);
    }
    return {};
}

AutoSaveRecovery::Result AutoSaveRecovery::recover(int kind)
{
    Result result;
    const TestKindInfo &info = TestKinds::kind(kind);
    QByteArray bytes;
    QString error;
    if (!AtomicFile::read(autoSavePath(kind), &bytes, &error)) {
        result.problem = error;
        return result;
    }
    if (!bytes.endsWith("\r\n")) {
        result.problem = QString::fromUtf8("自动保存的文件不完整");
        return result;
    }
    const QString shape = shapeProblem(GbkText::splitLines(bytes));
    if (!shape.isEmpty()) {
        result.problem = QString::fromUtf8("自动保存的文件不是完整的数据库：%1").arg(shape);
        return result;
    }
    const QString dataPath = ProgramFolder::file(info.dataFile());
    if (QFileInfo(dataPath).isFile() &&
        !AtomicFile::copy(dataPath, ProgramFolder::file(info.snapshotFile), &error)) {
        result.problem = error;
        return result;
    }
    if (!AtomicFile::write(dataPath, bytes, &error)) {
        result.problem = error;
        return result;
    }
    // The data file now holds the recovered content; a leftover copy would ask again next time.
    QFile::remove(autoSavePath(kind));
    result.recovered = true;
    return result;
}
