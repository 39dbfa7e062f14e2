#include "ProjectLoader.h"

#include "SJTable.h"
#include "TestDataFile.h"
#include "TextFile.h"
#include "TextRoutines.h"

#include <QFileInfo>

#include <array>
#include <optional>

namespace {

// The nine fields of a data line after its ":", as they stand; nothing when the line holds
// nothing after the ":"; an error when it has fewer than eight ",".
bool splitDataLine(const QString &line, std::optional<SJItem> *item)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QString rest = colon < 0 ? line : line.mid(colon + 1);
    if (rest.isEmpty()) {
        item->reset();
        return true;
    }
    std::array<QString, 8> pieces;
    qsizetype from = 0;
    for (QString &piece : pieces) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            return false;
        piece = rest.mid(from, comma - from);
        from = comma + 1;
    }
    *item = SJItem{pieces[0], pieces[1], pieces[2], pieces[3],     pieces[5],
                   pieces[4], pieces[6], pieces[7], rest.mid(from)};
    return true;
}

} // namespace

ProjectLoader::Result ProjectLoader::ReadFile(const QString &dataPath, const QString &dataFileName,
                                              const QList<MLItem> &GongChengML, int mlIndex,
                                              SJTable &table)
{
    Result result;
    Result damaged;
    damaged.damaged = true;
    damaged.message = TestDataFile::damagedMessage(dataFileName);
    damaged.fileFound = true;

    if (!QFileInfo::exists(dataPath))
        return result;
    QStringList lines;
    if (!TextFile::readLines(dataPath, &lines))
        return damaged;
    if (mlIndex < 0 || mlIndex >= GongChengML.size())
        return damaged;

    const qsizetype marker = lines.lastIndexOf(TestDataFile::dataMarker());
    if (marker < 0)
        return damaged;
    const qsizetype firstData = marker + 1;
    qsizetype end = lines.indexOf(TestDataFile::endMarker(), firstData);
    if (end < 0)
        end = lines.size();

    const MLItem &entry = GongChengML.at(mlIndex);
    const double pointer = TextRoutines::leadingInteger(entry.DataPointer);
    const double count = TextRoutines::leadingInteger(entry.SampleCount);
    // A sheet holds SJTable::Groups groups including the input group after the stored ones.
    if (count < 0 || count > SJTable::Groups - 1)
        return damaged;
    const qsizetype lineTotal = qsizetype(count) * SJTable::Rows;
    if (lineTotal > 0 && (pointer < 1 || firstData + qsizetype(pointer) - 1 + lineTotal > end))
        return damaged;

    QList<std::optional<SJItem>> items(lineTotal);
    for (qsizetype d = 0; d < lineTotal; ++d) {
        if (!splitDataLine(lines.at(firstData + qsizetype(pointer) - 1 + d), &items[d]))
            return damaged;
    }
    for (qsizetype d = 0; d < lineTotal; ++d) {
        if (items.at(d))
            table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)) = *items.at(d);
    }

    result.fileFound = true;
    result.GongChengNo = entry.GongChengNo;
    result.Date = entry.Date;
    result.lineCount = int(count) + 1;
    table.CLXuHao(result.lineCount);
    return result;
}
