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

// The marker lines of a data file's bytes and where its data lines start, found in one pass over
// its head up to "[数据]" and added to as later steps pass over more of it. A marker may stand on
// one line only.
struct Scan
{
    explicit Scan(QByteArrayView fileBytes)
        : bytes(fileBytes)
    {
        dataStart = markers.scanFrom(bytes, 0, MarkerLines::Data);
    }
    bool hasData() const { return markers.firstLine(MarkerLines::Data) >= 0; }
    // Counts the marker lines from from on; true when a marker stands on a second line.
    bool repeatedFrom(qsizetype from)
    {
        markers.scanFrom(bytes, from);
        return !markers.repeated().isEmpty();
    }

    QByteArrayView bytes;
    MarkerLines markers;
    qsizetype dataStart = 0;
};

// The project chosen, as the catalogue now holds it.
struct Chosen
{
    MLItem entry;
    int position = -1;
    qsizetype catalogueLines = 0;
};

enum class Search { Found, NotThere, Damaged };

// Finds the project chosen in the catalogue, read as the project list reads it: the lines after
// "[目录]" up to the data description line before "[数据]", which must be there. A line that does
// not split into its fields is no project's line, but keeps its position.
Search findProject(const Scan &scan, const QList<MLItem> &GongChengML, int mlIndex, Chosen *chosen)
{
    const CatalogueReader::Head head = CatalogueReader::readHead(scan.bytes.first(scan.dataStart));
    if (head.lacksDescription)
        return Search::Damaged;
    chosen->catalogueLines = head.catalogueLines();
    // Where the catalogue was read, the line is mostly still there: only it is read then.
    if (mlIndex < chosen->catalogueLines) {
        DataLines::Walk walk(scan.bytes,
                             DataLines::skipLines(scan.bytes, head.catalogueStart, mlIndex));
        CatalogueReader::LineBytes lineBytes;
        const CatalogueEntry wanted{mlIndex, GongChengML.at(mlIndex)};
        if (walk.next() && lineBytes.parse(walk.line(), &chosen->entry) &&
            wanted.sameLine(chosen->entry)) {
            chosen->position = mlIndex;
            return Search::Found;
        }
    }
    // Each line is read in its place, which the lines after it share texts from.
    QList<MLItem> read;
    read.reserve(chosen->catalogueLines);
    QList<int> positions;
    CatalogueReader::LineBytes lineBytes;
    DataLines::Walk walk(scan.bytes, head.catalogueStart);
    for (qsizetype i = 0; i < chosen->catalogueLines && walk.next(); ++i) {
        if (lineBytes.parse(walk.line(), &read.emplaceBack()))
            positions << int(i);
    }
    QList<MLItem> lines;
    for (const int p : std::as_const(positions))
        lines << read.at(p);
    const CatalogueEntry wanted{int(positions.indexOf(mlIndex)), GongChengML.at(mlIndex)};
    const int found = wanted.findIn(lines, true);
    if (found < 0)
        return Search::NotThere;
    chosen->entry = lines.at(found);
    chosen->position = positions.at(found);
    return Search::Found;
}

// The project's lines in the file: where the first one starts and how many there are.
struct Span
{
    qsizetype first = 0;
    qsizetype lines = 0;
    int count = 0; // soil samples
};

// The project's data lines, from its data pointer on, 6 × its sample count of them; no line of
// the project, nor one before it, may be the "[结束]" line after "[数据]", and no marker may
// stand on a second line anywhere. Nothing when they cannot be the project's.
std::optional<Span> projectSpan(Scan &scan, const MLItem &entry)
{
    const int pointer = TextRoutines::leadingInteger(entry.DataPointer);
    Span span;
    span.count = TextRoutines::leadingInteger(entry.SampleCount);
    if (span.count < 0 || span.count > SJTable::MaxSamples)
        return std::nullopt;
    span.lines = qsizetype(span.count) * SJTable::Rows;
    if (span.lines > 0 && pointer < 1)
        return std::nullopt;
    // The lines up to the project's and then the rest are passed over once, each line that
    // starts with "[" looked at.
    span.first = span.lines > 0
                         ? DataLines::skipLines(
                                   scan.bytes, scan.dataStart, qint64(pointer) - 1,
                                   [&scan](qsizetype at) { scan.markers.lineAt(scan.bytes, at); })
                         : scan.dataStart;
    if (scan.repeatedFrom(span.first))
        return std::nullopt;
    const qint64 endAt = scan.markers.firstLine(MarkerLines::End);
    const qint64 stop = endAt >= scan.dataStart ? endAt : -1;
    if (span.lines > 0 && (span.first >= scan.bytes.size() || (stop >= 0 && stop < span.first)))
        return std::nullopt;
    // The project's lines exist, lie before "[结束]", and each holds nothing after its ":" or
    // nine fields.
    const char *end = scan.bytes.data() + scan.bytes.size();
    qsizetype at = span.first;
    for (qsizetype d = 0; d < span.lines; ++d) {
        if (at >= scan.bytes.size() || at == stop)
            return std::nullopt;
        const DataLines::Shape shape = DataLines::shape(scan.bytes.data() + at, end);
        const QByteArrayView rest = afterColon(scan.bytes.sliced(at, shape.length));
        if (!rest.isEmpty() && !shape.fields && !hasNineFields(rest))
            return std::nullopt;
        at += shape.next;
    }
    return span;
}

// Reads the project's lines into records, which hold the table's records as they were; a line
// with nothing after its ":" leaves its record so. Each soil sample's mark goes to samples. False
// when a line no longer cuts into its fields.
bool readLines(QByteArrayView bytes, const Span &span, std::vector<SJItem> &records,
               QList<SampleMark> &samples)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    std::array<std::array<FieldText, 9>, SJTable::Rows> columns;
    samples.reserve(span.count);
    const char *end = bytes.data() + bytes.size();
    qsizetype at = span.first;
    for (qsizetype d = 0; d < span.lines; ++d) {
        if (at >= bytes.size())
            return false;
        const DataLines::Cut cut = DataLines::cut(bytes.data() + at, end);
        const QByteArrayView line = bytes.sliced(at, cut.length);
        at += cut.next;
        const int row = int(d % SJTable::Rows);
        if (afterColon(line).isEmpty()) {
            if (row == 0)
                samples << SampleMark{};
            continue;
        }
        SJItem &item = records[size_t(d)];
        const std::optional<QByteArrayView> serial =
                readItem(line, cut, columns[size_t(row)], decoder, row == 0, item);
        if (!serial)
            return false;
        if (row == 0)
            samples << SampleMark{TextRoutines::trimBlanks(FieldText::text(*serial, decoder)),
                                  TextRoutines::trimBlanks(item.SampleNo)};
    }
    return true;
}

} // namespace

ProjectLoader::Result ProjectLoader::ReadFile(const QString &dataPath, const QString &dataFileName,
                                              const QList<MLItem> &GongChengML, int mlIndex,
                                              SJTable &table)
{
    Result damaged;
    damaged.status = Status::Damaged;
    damaged.message = TestDataFile::damagedMessage(dataFileName);
    if (!QFileInfo::exists(dataPath)) {
        Result missing;
        missing.status = Status::Missing;
        return missing;
    }
    FileBytes file;
    if (!FileBytes::read(dataPath, &file) || mlIndex < 0 || mlIndex >= GongChengML.size())
        return damaged;
    // The bytes of a file that another program writes over may change at any moment, also
    // between two passes over them: each pass checks what it uses, and nothing read reaches the
    // table unless the file is intact after the last read.
    Scan scan(file.view());
    if (!scan.hasData())
        return damaged;
    Chosen chosen;
    switch (findProject(scan, GongChengML, mlIndex, &chosen)) {
    case Search::Found:
        break;
    case Search::Damaged:
        return damaged;
    case Search::NotThere:
        if (scan.repeatedFrom(scan.dataStart) || !file.intact())
            return damaged;
        Result changed;
        changed.status = Status::Changed;
        return changed;
    }
    const std::optional<Span> span = projectSpan(scan, chosen.entry);
    if (!span)
        return damaged;

    Result result;
    std::vector<SJItem> records;
    records.reserve(size_t(span->lines));
    for (qsizetype d = 0; d < span->lines; ++d)
        records.push_back(table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)));
    if (!readLines(scan.bytes, *span, records, result.samples) || !file.intact())
        return damaged;
    for (qsizetype d = 0; d < span->lines; ++d)
        table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)) = std::move(records[size_t(d)]);

    result.status = Status::Loaded;
    result.GongChengNo = chosen.entry.GongChengNo;
    result.Date = chosen.entry.Date;
    result.lineCount = span->count + 1;
    result.project = {chosen.position, chosen.entry};
    result.projects = int(chosen.catalogueLines);
    table.CLXuHao(result.lineCount);
    return result;
}
