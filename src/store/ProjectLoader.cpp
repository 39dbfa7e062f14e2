#include "ProjectLoader.h"

#include "DataLines.h"
#include "FileBytes.h"
#include "MarkerLines.h"
#include "SJTable.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFileInfo>
#include <QStringDecoder>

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

// The texts of one column of a project's lines: most lines repeat the text of the line before
// in some columns (parallel count, kind, the blanks of rows 2 to 6), which then share it.
class Column
{
public:
    const QString &text(QByteArrayView bytes, QStringDecoder &decoder)
    {
        if (m_valid && bytes == m_bytes)
            return m_text;
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // GBK keeps ASCII as it is.
        m_text = ascii ? QString::fromLatin1(bytes) : decoder.decode(bytes);
        m_bytes = bytes;
        m_valid = true;
        return m_text;
    }

private:
    QByteArrayView m_bytes;
    QString m_text;
    bool m_valid = false;
};

// The nine fields of a data line with text after its ":", taken as they stand: eight up to a
// "," each, the rest of the line the ninth.
SJItem item(QByteArrayView line, std::array<Column, 9> &columns, QStringDecoder &decoder)
{
    std::array<QByteArrayView, 9> pieces;
    const DataLines::Cut cut = DataLines::cut(line.data(), line.data() + line.size());
    if (cut.colon >= 0 && cut.commas == 8) {
        qsizetype from = cut.colon + 1;
        for (size_t i = 0; i < 8; ++i) {
            pieces[i] = line.sliced(from, cut.comma[i] - from);
            from = cut.comma[i] + 1;
        }
        pieces[8] = line.sliced(from);
    } else {
        QByteArrayView rest = afterColon(line);
        for (size_t i = 0; i < 8; ++i) {
            const qsizetype comma = rest.indexOf(',');
            pieces[i] = rest.first(comma);
            rest = rest.sliced(comma + 1);
        }
        pieces[8] = rest;
    }
    auto text = [&](size_t i) {
        return columns[i].text(pieces[i], decoder);
    };
    return SJItem{text(0), text(1), text(2), text(3), text(5), text(4), text(6), text(7), text(8)};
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
    const MarkerLines markers = MarkerLines::of(bytes);
    if (!markers.repeated().isEmpty())
        return damaged;

    // "[数据]" stands on one line at most; the data lines follow it. No line of the project, nor
    // one before it, may be the "[结束]" line after it.
    const qint64 dataAt = markers.firstLine(MarkerLines::Data);
    if (dataAt < 0)
        return damaged;
    const qsizetype dataStart = DataLines::skipLines(bytes, dataAt, 1);
    const qint64 endAt = markers.firstLine(MarkerLines::End);
    const qint64 stop = endAt >= dataStart ? endAt : -1;

    const MLItem &entry = GongChengML.at(mlIndex);
    const int pointer = TextRoutines::leadingInteger(entry.DataPointer);
    const int count = TextRoutines::leadingInteger(entry.SampleCount);
    if (count < 0 || count > SJTable::MaxSamples)
        return damaged;
    const qsizetype lineTotal = qsizetype(count) * SJTable::Rows;
    qsizetype first = dataStart;
    if (lineTotal > 0) {
        if (pointer < 1)
            return damaged;
        first = DataLines::skipLines(bytes, dataStart, qint64(pointer) - 1);
        if (first >= bytes.size() || (stop >= 0 && stop < first))
            return damaged;
    }
    // The project's lines exist, lie before "[结束]", and each holds nothing after its ":" or
    // nine fields; only then does the table change.
    DataLines::Walk walk(bytes, first);
    for (qsizetype d = 0; d < lineTotal; ++d) {
        if (!walk.next() || walk.begin() == stop)
            return damaged;
        const QByteArrayView rest = afterColon(walk.line());
        if (!rest.isEmpty() && !hasNineFields(rest))
            return damaged;
    }

    // A line with nothing after its ":" leaves its record as it was.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    std::array<Column, 9> columns;
    DataLines::Walk lines(bytes, first);
    for (qsizetype d = 0; d < lineTotal && lines.next(); ++d) {
        const QByteArrayView line = lines.line();
        if (afterColon(line).isEmpty())
            continue;
        table.at(int(d / SJTable::Rows), int(d % SJTable::Rows)) = item(line, columns, decoder);
    }
    // A file written over in its place while it was read may have handed over anything.
    if (!file.intact())
        return damaged;

    result.fileFound = true;
    result.GongChengNo = entry.GongChengNo;
    result.Date = entry.Date;
    result.lineCount = int(count) + 1;
    table.CLXuHao(result.lineCount);
    return result;
}
