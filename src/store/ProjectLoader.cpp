#include "ProjectLoader.h"

#include "CatalogueReader.h"
#include "DataLines.h"
#include "FieldText.h"
#include "FileBytes.h"
#include "MarkerLines.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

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

// The nine pieces of a data line with text after its ":", taken as they stand: eight up to a ","
// each, the rest of the line the ninth. False when the line does not hold them: the bytes of a
// file that another program writes over may change between two passes over them, so the places
// the cut found are checked against the line before they are used.
bool cutPieces(QByteArrayView line, const DataLines::Cut &cut,
               std::array<QByteArrayView, 9> &pieces)
{
    if (cut.colon >= 0 && cut.commas == 8) {
        qsizetype from = cut.colon + 1;
        for (size_t i = 0; i < 8; ++i) {
            const qsizetype comma = cut.comma[i];
            if (comma < from || comma >= line.size())
                return false;
            pieces[i] = line.sliced(from, comma - from);
            from = comma + 1;
        }
        pieces[8] = line.sliced(from);
        return true;
    }
    QByteArrayView rest = afterColon(line);
    for (size_t i = 0; i < 8; ++i) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            return false;
        pieces[i] = rest.first(comma);
        rest = rest.sliced(comma + 1);
    }
    pieces[8] = rest;
    return true;
}

// Reads the nine fields of a data line into item. Each row of a group has columns of its own: the
// blanks and the specimen number of a row repeat from group to group. Returns the serial's bytes;
// nothing when the line no longer cuts into its fields.
std::optional<QByteArrayView> readItem(QByteArrayView line, const DataLines::Cut &cut,
                                       std::array<FieldText, 9> &columns, QStringDecoder &decoder,
                                       bool firstRow, SJItem &item)
{
    std::array<QByteArrayView, 9> pieces;
    if (!cutPieces(line, cut, pieces))
        return std::nullopt;
    QString *fields[] = {&item.Serial,     &item.SampleNo, &item.ParallelCount,
                         &item.SpecimenNo, &item.BoxNo,    &item.Depth,
                         &item.WetMass,    &item.DryMass,  &item.TestKind};
    // The serial of a group's first row is numbered anew after the load (CLXuHao).
    for (size_t i = firstRow ? 1 : 0; i < 9; ++i)
        columns[i].put(*fields[i], pieces[i], decoder);
    return pieces[0];
}

} // namespace

ProjectLoader::Result ProjectLoader::ReadFile(const QString &dataPath, const QString &dataFileName,
                                              const QList<MLItem> &GongChengML, int mlIndex,
                                              SJTable &table)
{
    Result result;
    Result damaged;
    damaged.status = Status::Damaged;
    damaged.message = TestDataFile::damagedMessage(dataFileName);

    if (!QFileInfo::exists(dataPath)) {
        result.status = Status::Missing;
        return result;
    }
    FileBytes file;
    if (!FileBytes::read(dataPath, &file))
        return damaged;
    const QByteArrayView bytes = file.view();
    if (mlIndex < 0 || mlIndex >= GongChengML.size())
        return damaged;

    // A marker may stand on one line only. The data lines follow "[数据]", and the project's
    // are those from its data pointer on; no line of the project, nor one before it, may be the
    // "[结束]" line after "[数据]". One pass over the file: its head to "[数据]", the lines up
    // to the project's, then the rest, each line that starts with "[" looked at.
    MarkerLines markers;
    const qsizetype dataStart = markers.scanFrom(bytes, 0, MarkerLines::Data);
    if (markers.firstLine(MarkerLines::Data) < 0)
        return damaged;
    // The marker lines from from on; true when a marker stands on a second line.
    auto repeatedFrom = [&](qsizetype from) {
        markers.scanFrom(bytes, from);
        return !markers.repeated().isEmpty();
    };

    // The catalogue is read as the project list reads it: the lines after "[目录]" up to the data
    // description line before "[数据]", which must be there. A line that does not split into its
    // fields is no project's line, but keeps its position.
    const CatalogueReader::Head head = CatalogueReader::readHead(bytes.first(dataStart));
    if (head.lacksDescription)
        return damaged;
    const qsizetype catalogueLines = head.catalogueLines();
    MLItem entry;
    int position = -1;
    // Where the catalogue was read, the line is mostly still there: only it is read then.
    if (mlIndex < catalogueLines) {
        DataLines::Walk walk(bytes, DataLines::skipLines(bytes, head.catalogueStart, mlIndex));
        CatalogueReader::LineBytes lineBytes;
        const CatalogueEntry chosen{mlIndex, GongChengML.at(mlIndex)};
        if (walk.next() && lineBytes.parse(walk.line(), &entry) && chosen.sameLine(entry))
            position = mlIndex;
    }
    if (position < 0) {
        // Each line is read in its place, which the lines after it share texts from.
        QList<MLItem> read;
        read.reserve(catalogueLines);
        QList<int> positions;
        CatalogueReader::LineBytes lineBytes;
        DataLines::Walk walk(bytes, head.catalogueStart);
        for (qsizetype i = 0; i < catalogueLines && walk.next(); ++i) {
            if (lineBytes.parse(walk.line(), &read.emplaceBack()))
                positions << int(i);
        }
        QList<MLItem> lines;
        for (const int p : std::as_const(positions))
            lines << read.at(p);
        const CatalogueEntry chosen{int(positions.indexOf(mlIndex)), GongChengML.at(mlIndex)};
        const int found = chosen.findIn(lines, true);
        if (found < 0) {
            if (repeatedFrom(dataStart) || !file.intact())
                return damaged;
            Result changed;
            changed.status = Status::Changed;
            return changed;
        }
        entry = lines.at(found);
        position = positions.at(found);
    }

    const int pointer = TextRoutines::leadingInteger(entry.DataPointer);
    const int count = TextRoutines::leadingInteger(entry.SampleCount);
    if (count < 0 || count > SJTable::MaxSamples)
        return damaged;
    const qsizetype lineTotal = qsizetype(count) * SJTable::Rows;
    if (lineTotal > 0 && pointer < 1)
        return damaged;
    const qsizetype first =
            lineTotal > 0 ? DataLines::skipLines(bytes, dataStart, qint64(pointer) - 1,
                                                 [&](qsizetype at) { markers.lineAt(bytes, at); })
                          : dataStart;
    if (repeatedFrom(first))
        return damaged;
    const qint64 endAt = markers.firstLine(MarkerLines::End);
    const qint64 stop = endAt >= dataStart ? endAt : -1;
    if (lineTotal > 0 && (first >= bytes.size() || (stop >= 0 && stop < first)))
        return damaged;

    // The project's lines exist, lie before "[结束]", and each holds nothing after its ":" or
    // nine fields; only then does the table change.
    const char *end = bytes.data() + bytes.size();
    qsizetype at = first;
    for (qsizetype d = 0; d < lineTotal; ++d) {
        if (at >= bytes.size() || at == stop)
            return damaged;
        const DataLines::Shape shape = DataLines::shape(bytes.data() + at, end);
        const QByteArrayView line = bytes.sliced(at, shape.length);
        const QByteArrayView rest = afterColon(line);
        if (!rest.isEmpty() && !shape.fields && !hasNineFields(rest))
            return damaged;
        at += shape.next;
    }

    // The lines are read into records of their own, the table's records as they are now; they
    // reach the table only when the whole reading stands. A line with nothing after its ":"
    // leaves its record as it was.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    std::array<std::array<FieldText, 9>, SJTable::Rows> columns;
    std::vector<SJItem> loaded;
    loaded.reserve(size_t(lineTotal));
    for (qsizetype d = 0; d < lineTotal; ++d)
        loaded.push_back(table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)));
    result.samples.reserve(count);
    at = first;
    for (qsizetype d = 0; d < lineTotal; ++d) {
        if (at >= bytes.size())
            return damaged;
        const DataLines::Cut cut = DataLines::cut(bytes.data() + at, end);
        const QByteArrayView line = bytes.sliced(at, cut.length);
        at += cut.next;
        const int row = int(d % SJTable::Rows);
        if (afterColon(line).isEmpty()) {
            if (row == 0)
                result.samples << SampleMark{};
            continue;
        }
        SJItem &item = loaded[size_t(d)];
        const std::optional<QByteArrayView> serial =
                readItem(line, cut, columns[size_t(row)], decoder, row == 0, item);
        if (!serial)
            return damaged;
        if (row == 0)
            result.samples << SampleMark{
                    TextRoutines::trimBlanks(FieldText::text(*serial, decoder)),
                    TextRoutines::trimBlanks(item.SampleNo)};
    }
    // A file written over in its place while it was read may have handed over anything: then
    // nothing of it reaches the table.
    if (!file.intact())
        return damaged;
    for (qsizetype d = 0; d < lineTotal; ++d)
        table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)) = std::move(loaded[size_t(d)]);

    result.status = Status::Loaded;
    result.GongChengNo = entry.GongChengNo;
    result.Date = entry.Date;
    result.lineCount = int(count) + 1;
    result.project = {position, entry};
    result.projects = int(catalogueLines);
    table.CLXuHao(result.lineCount);
    return result;
}
