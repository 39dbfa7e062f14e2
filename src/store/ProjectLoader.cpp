#include "ProjectLoader.h"

#include "CatalogueReader.h"
#include "DataLines.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The text after a data line's first ":" (the whole line when it has none).
QByteArrayView afterColon(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? line : line.sliced(colon + 1);
}

// True when the text holds at least eight ",", as a line with text after its ":" must.
bool hasNineFields(QByteArrayView rest)
{
    int commas = 0;
    for (const char c : rest) {
        if (c == ',' && ++commas == 8)
            return true;
    }
    return false;
}

// The nine fields of the text after a data line's ":", taken as they stand.
SJItem item(QByteArrayView rest, QStringDecoder &decoder)
{
    std::array<QString, 8> pieces;
    for (QString &piece : pieces) {
        const qsizetype comma = rest.indexOf(',');
        piece = decoder.decode(rest.first(comma));
        rest = rest.sliced(comma + 1);
    }
    return SJItem{pieces[0], pieces[1], pieces[2], pieces[3],           pieces[5],
                  pieces[4], pieces[6], pieces[7], decoder.decode(rest)};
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
    FileBytes file;
    if (!FileBytes::read(dataPath, &file))
        return damaged;
    const QByteArrayView bytes = file.view();
    if (mlIndex < 0 || mlIndex >= GongChengML.size())
        return damaged;
    if (!TestDataFile::repeatedMarker(bytes).isEmpty() || TestDataFile::lacksDataDescription(bytes))
        return damaged;

    // The catalogue is read as the project list reads it: the lines after "[目录]" up to the data
    // description line before "[数据]". A line that does not split into its fields is no
    // project's line, but keeps its position. The data lines follow "[数据]".
    const CatalogueReader::Head head = CatalogueReader::readHead(bytes);
    if (head.dataMark < 0)
        return damaged;
    QList<MLItem> lines;
    QList<int> positions;
    const qsizetype firstLine = head.catalogueMark + 1;
    const qsizetype lastLine = head.catalogueMark >= 0 ? head.dataMark - 2 : -1;
    for (qsizetype i = firstLine; i <= lastLine; ++i) {
        MLItem line;
        if (CatalogueReader::parseLine(head.lines.at(i), &line)) {
            lines << line;
            positions << int(i - firstLine);
        }
    }
    const CatalogueEntry chosen{int(positions.indexOf(mlIndex)), GongChengML.at(mlIndex)};
    const int found = chosen.findIn(lines, true);
    if (found < 0) {
        Result changed;
        changed.changed = true;
        return changed;
    }
    const MLItem &entry = lines.at(found);

    const QByteArray endMarker = GbkText::encode(TestDataFile::endMarker());
    DataLines::Walk walk(bytes, head.dataStart);
    const int pointer = TextRoutines::leadingInteger(entry.DataPointer);
    const int count = TextRoutines::leadingInteger(entry.SampleCount);
    if (count < 0 || count > SJTable::MaxSamples)
        return damaged;
    const qsizetype lineTotal = qsizetype(count) * SJTable::Rows;
    // The project's lines, and the lines before them from the first data line on, lie before
    // "[结束]" and the end of the file.
    QList<QByteArrayView> rests;
    rests.reserve(lineTotal);
    if (lineTotal > 0) {
        if (pointer < 1)
            return damaged;
        for (qsizetype n = 0; n < qsizetype(pointer) - 1 + lineTotal; ++n) {
            if (!walk.next() || walk.line() == endMarker)
                return damaged;
            if (n >= qsizetype(pointer) - 1)
                rests << afterColon(walk.line());
        }
    }
    for (const QByteArrayView rest : std::as_const(rests)) {
        if (!rest.isEmpty() && !hasNineFields(rest))
            return damaged;
    }

    // A line with nothing after its ":" leaves its record as it was.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    result.samples.reserve(count);
    for (qsizetype d = 0; d < lineTotal; ++d) {
        const bool first = d % SJTable::Rows == 0;
        if (rests.at(d).isEmpty()) {
            if (first)
                result.samples << SampleMark{};
            continue;
        }
        SJItem &loaded = table.at(int(d / SJTable::Rows), int(d % SJTable::Rows));
        loaded = item(rests.at(d), decoder);
        if (first)
            result.samples << SampleMark{TextRoutines::trimBlanks(loaded.Serial),
                                         TextRoutines::trimBlanks(loaded.SampleNo)};
    }

    result.fileFound = true;
    result.GongChengNo = entry.GongChengNo;
    result.Date = entry.Date;
    result.lineCount = int(count) + 1;
    result.project = {positions.at(found), entry};
    result.projects = int(std::max<qsizetype>(lastLine - firstLine + 1, 0));
    table.CLXuHao(result.lineCount);
    return result;
}
