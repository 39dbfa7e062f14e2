#include "ProjectLoader.h"

#include "AtomicFile.h"
#include "DataLines.h"
#include "GbkText.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace {

// The nine fields of a data line after its first ":" (the whole line when it has none), taken
// as they stand; nothing when that text is empty; false when it has fewer than eight ",".
bool splitDataLine(QByteArrayView line, QStringDecoder &decoder, std::optional<SJItem> *item)
{
    const qsizetype colon = line.indexOf(':');
    QByteArrayView rest = colon < 0 ? line : line.sliced(colon + 1);
    if (rest.isEmpty()) {
        item->reset();
        return true;
    }
    std::array<QString, 8> pieces;
    for (QString &piece : pieces) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            return false;
        piece = decoder.decode(rest.first(comma));
        rest = rest.sliced(comma + 1);
    }
    *item = SJItem{pieces[0], pieces[1], pieces[2], pieces[3],           pieces[5],
                   pieces[4], pieces[6], pieces[7], decoder.decode(rest)};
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
    QByteArray bytes;
    if (!AtomicFile::read(dataPath, &bytes))
        return damaged;
    if (mlIndex < 0 || mlIndex >= GongChengML.size())
        return damaged;
    if (!TestDataFile::repeatedMarker(bytes).isEmpty())
        return damaged;

    const QList<DataLines::Span> lines = DataLines::split(bytes);
    const QByteArray dataMarker = GbkText::encode(TestDataFile::dataMarker());
    const QByteArray endMarker = GbkText::encode(TestDataFile::endMarker());
    qsizetype marker = -1;
    for (qsizetype i = lines.size() - 1; i >= 0 && marker < 0; --i) {
        if (DataLines::view(bytes, lines.at(i)) == dataMarker)
            marker = i;
    }
    if (marker < 0)
        return damaged;
    const qsizetype firstData = marker + 1;
    qsizetype end = firstData;
    while (end < lines.size() && DataLines::view(bytes, lines.at(end)) != endMarker)
        ++end;

    const MLItem &entry = GongChengML.at(mlIndex);
    const int pointer = TextRoutines::leadingInteger(entry.DataPointer);
    const int count = TextRoutines::leadingInteger(entry.SampleCount);
    if (count < 0 || count > SJTable::MaxSamples)
        return damaged;
    const qsizetype lineTotal = qsizetype(count) * SJTable::Rows;
    if (lineTotal > 0 && (pointer < 1 || firstData + qsizetype(pointer) - 1 + lineTotal > end))
        return damaged;

    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    QList<std::optional<SJItem>> items(lineTotal);
    for (qsizetype d = 0; d < lineTotal; ++d) {
        const DataLines::Span span = lines.at(firstData + qsizetype(pointer) - 1 + d);
        if (!splitDataLine(DataLines::view(bytes, span), decoder, &items[d]))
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
