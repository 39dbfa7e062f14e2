#include "DataStoreFile.h"

#include "DataLines.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "MarkerLines.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

using TextRoutines::trimBlanks;

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QStringView trimmedView(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

// The fields of the catalogue lines, each column sharing the text of the line before where it
// repeats (dates, parallel counts, kinds, states).
class CatalogueColumns
{
public:
    const QString &take(size_t column, QStringView text)
    {
        QString &last = m_last[column];
        if (last != text)
            last = text.toString();
        return last;
    }

private:
    std::array<QString, 8> m_last;
};

// Cuts the text before the first "," (trimmed) off rest; rest keeps the trimmed text after it.
bool cut(QStringView &rest, QStringView *field)
{
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return false;
    *field = trimmedView(rest.first(comma));
    rest = trimmedView(rest.sliced(comma + 1));
    return true;
}

bool parseCatalogueLine(QStringView line, MLRecord *r, CatalogueColumns &columns)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return false;
    QStringView rest = trimmedView(line.sliced(colon + 1));
    QStringView fields[5];
    for (QStringView &field : fields) {
        if (!cut(rest, &field))
            return false;
    }
    qint64 number = 0;
    if (!DataStoreFile::wholeNumber(fields[3].toString(), &number))
        return false;
    r->LineNo = columns.take(0, trimmedView(line.first(colon)));
    r->GongChengNo = columns.take(1, fields[0]);
    r->DataPointer = columns.take(2, fields[1]);
    r->Date = columns.take(3, fields[2]);
    r->SampleCount = QString::number(number);
    r->ParallelCount = columns.take(4, fields[4]);
    const qsizetype comma = rest.indexOf(u',');
    if (comma >= 0) {
        r->TestKind = columns.take(5, rest.first(comma));
        r->State = columns.take(6, rest.sliced(comma + 1));
    } else {
        r->TestKind = columns.take(5, rest);
        r->State = QString::fromUtf8("未知");
    }
    return true;
}

QString damaged(const QString &detail)
{
    return QString::fromUtf8("数据文件已损坏：") + detail;
}

QString place(qsizetype line)
{
    return QString::fromUtf8("第%1行").arg(line + 1);
}

} // namespace

bool DataStoreFile::wholeNumber(const QString &text, qint64 *number)
{
    const double value = TextRoutines::leadingNumber(text);
    // Sample counts and pointers beyond this cannot describe any file the program reads.
    if (!std::isfinite(value) || std::fabs(value) > 1e12 || value != std::floor(value))
        return false;
    *number = qint64(value);
    return true;
}

QString DataStoreFile::lowered(const QString &number, qint64 d)
{
    const double value = std::nearbyint(TextRoutines::leadingNumber(number));
    const qint64 base = std::fabs(value) > 1e15 ? 0 : qint64(value);
    return TestDataFile::fiveDigits(base - d);
}

QByteArrayView DataStoreFile::Source::bytes() const
{
    return file ? file->view() : QByteArrayView(array);
}

bool DataStoreFile::read(const QString &path, DataStoreFile *file, QString *error)
{
    auto bytes = std::make_shared<FileBytes>();
    if (!FileBytes::read(path, bytes.get(), error))
        return false;
    return parseSource({std::move(bytes), {}, path}, file, error);
}

bool DataStoreFile::parse(const QByteArray &bytes, DataStoreFile *file, QString *error)
{
    return parseSource({nullptr, bytes, {}}, file, error);
}

namespace {

// Where the line after the one that starts at at starts.
qsizetype nextLine(QByteArrayView bytes, qsizetype at)
{
    const auto *newline = static_cast<const char *>(
            std::memchr(bytes.data() + at, '\n', size_t(bytes.size() - at)));
    return newline ? newline - bytes.data() + 1 : bytes.size();
}

} // namespace

namespace {

// Where the sections of a data file stand, as the one pass over it found them.
struct Sections
{
    qsizetype catalogueMark = -1; // line of the first "[目录]"
    qsizetype dataMark = -1;      // line of "[数据]"
    qsizetype dataStart = 0;      // where the line after it starts
    qsizetype dataLines = 0;      // lines between "[数据]" and "[结束]"
    qsizetype firstBad = -1;      // the first of them that does not cut, counted from 0
};

// The lines up to "[数据]", one by one: where the catalogue and data markers stand.
void scanHead(QByteArrayView bytes, MarkerLines &markers, Sections &s)
{
    qsizetype at = 0;
    for (qsizetype line = 0; at < bytes.size() && s.dataMark < 0; ++line) {
        const int marker = markers.lineAt(bytes, at);
        if (marker == MarkerLines::Catalogue && s.catalogueMark < 0)
            s.catalogueMark = line;
        else if (marker == MarkerLines::Data)
            s.dataMark = line;
        at = nextLine(bytes, at);
    }
    s.dataStart = at;
}

// Why the marker lines and the data lines do not make the shape the operations rely on; empty
// when they do.
QString shapeProblem(QByteArrayView bytes, const MarkerLines &markers, const Sections &s)
{
    const QString repeated = markers.repeated();
    if (!repeated.isEmpty())
        return QString::fromUtf8("标记行%1不止一行").arg(repeated);
    const qint64 catalogueAt = markers.firstLine(MarkerLines::Catalogue);
    const qint64 dataAt = markers.firstLine(MarkerLines::Data);
    const qint64 endAt = markers.firstLine(MarkerLines::End);
    // The line above "[数据]" was passed over just before it: only that line is read again.
    if (dataAt >= 0 && TestDataFile::lacksDataDescriptionAt(bytes, dataAt))
        return QString::fromUtf8("[数据]前缺少说明行");
    if (catalogueAt < 0 || dataAt < 0 || endAt < 0)
        return QString::fromUtf8("缺少标记行");
    // The data description line stands between the catalogue and "[数据]".
    if (catalogueAt > dataAt || s.dataMark < s.catalogueMark + 2 || endAt < dataAt)
        return QString::fromUtf8("标记行次序不对");
    if (s.dataLines % DataStoreFile::Slots != 0)
        return QString::fromUtf8("数据行数不是6的倍数");
    return {};
}

// Parses the catalogue lines, from the line after "[目录]" up to the data description line; why
// they do not parse, empty when they do.
QString parseCatalogue(QByteArrayView bytes, qint64 catalogueAt, const Sections &s,
                       QList<MLRecord> *catalogue)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    catalogue->reserve(s.dataMark - 1 - (s.catalogueMark + 1));
    DataLines::Walk lines(bytes, nextLine(bytes, catalogueAt));
    CatalogueColumns columns;
    for (qsizetype i = s.catalogueMark + 1; i < s.dataMark - 1; ++i) {
        MLRecord record;
        // The bytes of a file written over may hold fewer lines than the pass that counted them.
        if (!lines.next())
            return place(i) + QString::fromUtf8("目录行无法读取");
        const QString line = decoder.decode(lines.line());
        if (!parseCatalogueLine(line, &record, columns))
            return place(i) + QString::fromUtf8("目录行无法读取");
        *catalogue << std::move(record);
    }
    return {};
}

// Why the projects' data pointers and sample counts do not name whole groups of the data, one
// project after the other in catalogue order; empty when they do.
QString projectProblem(const QList<MLRecord> &catalogue, qsizetype catalogueMark, qint64 groupCount)
{
    qint64 taken = 0;
    for (qsizetype p = 0; p < catalogue.size(); ++p) {
        const MLRecord &r = catalogue.at(p);
        qint64 pointer = 0;
        const qint64 count = r.SampleCount.toLongLong();
        const QString where = place(catalogueMark + 1 + p);
        if (!DataStoreFile::wholeNumber(r.DataPointer, &pointer) || pointer < 1 ||
            (pointer - 1) % DataStoreFile::Slots != 0)
            return where + QString::fromUtf8("数据指针不对");
        const qint64 first = (pointer - 1) / DataStoreFile::Slots;
        if (count < 0 || first < taken || first + count > groupCount)
            return where + QString::fromUtf8("数据组数与数据行不符");
        taken = first + count;
    }
    return {};
}

} // namespace

DataStoreFile::LineShape DataStoreFile::lineShape(const DataLines::Shape &cut)
{
    LineShape shape;
    if (cut.next > qsizetype(std::numeric_limits<quint32>::max())) {
        shape.flags = LineShape::Long;
        return shape;
    }
    shape.next = quint32(cut.next);
    if (cut.next - cut.length == 2)
        shape.flags |= LineShape::CarriageReturn;
    if (cut.fields && cut.colon <= 255 && cut.comma0 <= 255 && cut.comma1 <= 255) {
        shape.flags |= LineShape::Described;
        shape.colon = quint8(cut.colon);
        shape.comma0 = quint8(cut.comma0);
        shape.comma1 = quint8(cut.comma1);
        if (cut.cleanTail)
            shape.flags |= LineShape::CleanTail;
    }
    return shape;
}

qsizetype DataStoreFile::cutDataLines(QByteArrayView bytes, qsizetype at, MarkerLines &markers,
                                      qsizetype *lines, qsizetype *firstBad)
{
    const char *data = bytes.data();
    const char *end = data + bytes.size();
    m_groups.reserve(size_t((bytes.size() - at) / (Slots * 48) + 1));
    for (; at < bytes.size(); ++*lines) {
        DataLines::prefetch(data + at + DataLines::PrefetchAhead);
        if (data[at] == '[' && markers.lineAt(bytes, at) == MarkerLines::End)
            break;
        const DataLines::Shape cut = DataLines::shape(data + at, end);
        if (*firstBad < 0 && !cut.dataLine)
            *firstBad = *lines;
        const int slot = int(*lines % Slots);
        if (slot == 0) {
            m_groups.emplace_back();
            m_groups.back().begin = at;
        }
        m_groups.back().line[size_t(slot)] = lineShape(cut);
        at += cut.next;
    }
    return at;
}

bool DataStoreFile::parseSource(Source source, DataStoreFile *file, QString *error)
{
    const QByteArrayView bytes = source.bytes();
    // The bytes of a mapped file that another program writes over may change while they are
    // read, between passes and within one: every place found is checked against the bytes before
    // it is used, and a refusal of such a file says that it changed, not that it is damaged.
    const std::shared_ptr<const FileBytes> mapped = source.file;
    const QString path = source.path;
    auto refuse = [&](const QString &detail) {
        setError(error,
                 mapped && !mapped->intact() ? FileBytes::changedMessage(path) : damaged(detail));
        return false;
    };
    // One pass over the file: the lines up to "[数据]" one by one, then the data lines, cut once
    // each, up to "[结束]", then the rest. Every line that starts with "[" is a marker line or
    // not; a marker may stand on one line only.
    MarkerLines markers;
    Sections sections;
    scanHead(bytes, markers, sections);
    DataStoreFile out;
    qsizetype at = sections.dataStart;
    if (sections.dataMark >= 0)
        at = out.cutDataLines(bytes, at, markers, &sections.dataLines, &sections.firstBad);
    if (at < bytes.size())
        markers.scanFrom(bytes, nextLine(bytes, at));

    QString problem = shapeProblem(bytes, markers, sections);
    if (problem.isEmpty()) {
        problem = parseCatalogue(bytes, markers.firstLine(MarkerLines::Catalogue), sections,
                                 &out.catalogue);
    }
    if (problem.isEmpty() && sections.firstBad >= 0) {
        problem = place(sections.dataMark + 1 + sections.firstBad) +
                  QString::fromUtf8("数据行无法读取");
    }
    if (problem.isEmpty())
        problem = projectProblem(out.catalogue, sections.catalogueMark, out.groupCount());
    if (!problem.isEmpty())
        return refuse(problem);
    // Read whole, or not at all: a file changed while it was read hands over nothing.
    if (mapped && !mapped->intact())
        return refuse(QString());
    out.m_sources << std::move(source);
    *file = std::move(out);
    return true;
}

QByteArrayView DataStoreFile::original() const
{
    return m_sources.isEmpty() ? QByteArrayView() : m_sources.first().bytes();
}

int DataStoreFile::originalDescriptor() const
{
    return m_sources.isEmpty() || !m_sources.first().file ? -1
                                                          : m_sources.first().file->descriptor();
}

QString DataStoreFile::changedSource() const
{
    for (const Source &source : m_sources) {
        if (source.file && !source.file->intact())
            return FileBytes::changedMessage(source.path);
    }
    return {};
}

DataStoreFile::Lines DataStoreFile::lines(const Group &g) const
{
    return lines(g, m_sources.at(g.source).bytes());
}

DataStoreFile::Lines DataStoreFile::lines(const Group &g, QByteArrayView bytes)
{
    Lines out;
    qsizetype at = g.begin;
    for (int k = 0; k < Slots; ++k) {
        const LineShape &shape = g.line[size_t(k)];
        if (shape.flags & LineShape::Long) {
            DataLines::Walk walk(bytes, at);
            walk.next();
            out[size_t(k)] = walk.line();
            at = walk.after();
            continue;
        }
        const qsizetype length =
                qsizetype(shape.next) - ((shape.flags & LineShape::CarriageReturn) ? 2 : 1);
        out[size_t(k)] = bytes.sliced(at, length);
        at += shape.next;
    }
    return out;
}

int DataStoreFile::firstGroup(int project) const
{
    // The pointer as the shape check took it, which need not be written as five digits.
    qint64 pointer = 1;
    wholeNumber(catalogue.at(project).DataPointer, &pointer);
    return int((pointer - 1) / Slots);
}

int DataStoreFile::sampleCount(int project) const
{
    return catalogue.at(project).SampleCount.toInt();
}

SJRecord DataStoreFile::record(qsizetype group, int slot) const
{
    const Group &g = m_groups.at(size_t(group));
    // A line that no longer cuts (its file changed under the mapping) reads as empty; the
    // rewrite then refuses to write.
    const DataLines::Fields f =
            DataLines::fields(lines(g)[size_t(slot)]).value_or(DataLines::Fields{});
    auto text = [](QByteArrayView bytes) {
        return GbkText::decode(bytes.toByteArray());
    };
    SJRecord r;
    r.LineNo = g.renumbered ? lowered(QString::fromLatin1(f.lineNo), g.lowered) : text(f.lineNo);
    QString *fields[] = {&r.Serial, &r.SampleNo, &r.ParallelCount, &r.SpecimenNo, &r.BoxNo,
                         &r.Depth,  &r.WetMass,  &r.DryMass,       &r.TestKind};
    for (int i = 0; i < 9; ++i)
        *fields[i] = text(f.field[i]);
    return r;
}

bool DataStoreFile::sameKey(const DataStoreFile &a, qsizetype groupA, const DataStoreFile &b,
                            qsizetype groupB)
{
    const Key ka = a.key(groupA);
    const Key kb = b.key(groupB);
    return ka == kb;
}

DataStoreFile::Key DataStoreFile::key(qsizetype group) const
{
    const DataLines::Fields f =
            DataLines::fields(lines(m_groups.at(size_t(group)))[0]).value_or(DataLines::Fields{});
    return {f.field[1], f.field[2], f.field[8]};
}

bool DataStoreFile::numberedLines() const
{
    for (size_t group = 0; group < m_groups.size(); ++group) {
        const Group &g = m_groups[group];
        const Lines text = lines(g);
        for (int k = 0; k < Slots; ++k) {
            if (g.renumbered) {
                const QString number = record(qsizetype(group), k).LineNo;
                if (number.isEmpty() || number.at(0).unicode() < u'0' ||
                    number.at(0).unicode() > u'9')
                    return false;
                continue;
            }
            // A GBK text starts with an ASCII digit exactly when its first byte is one.
            const QByteArrayView number =
                    DataLines::fields(text[size_t(k)]).value_or(DataLines::Fields{}).lineNo;
            if (number.isEmpty() || number.front() < '0' || number.front() > '9')
                return false;
        }
    }
    return true;
}

void DataStoreFile::lowerGroupsFrom(qsizetype first, qint64 d)
{
    for (auto g = m_groups.begin() + first; g != m_groups.end(); ++g) {
        g->lowered += d;
        g->renumbered = true;
    }
}

void DataStoreFile::deleteSample(int p, int s)
{
    const int count = sampleCount(p);
    const int doomed = firstGroup(p) + s;
    catalogue[p].SampleCount = QString::number(count - 1);
    for (qsizetype q = p + 1; q < catalogue.size(); ++q)
        catalogue[q].DataPointer = lowered(catalogue[q].DataPointer, Slots);
    m_groups.erase(m_groups.begin() + doomed);
    lowerGroupsFrom(doomed, Slots);
}

void DataStoreFile::deleteProject(int p)
{
    const int count = sampleCount(p);
    const int first = firstGroup(p);
    const qint64 lines = qint64(count) * Slots;
    catalogue.remove(p);
    for (qsizetype q = p; q < catalogue.size(); ++q) {
        catalogue[q].LineNo = lowered(catalogue[q].LineNo, 1);
        catalogue[q].DataPointer = lowered(catalogue[q].DataPointer, lines);
    }
    m_groups.erase(m_groups.begin() + first, m_groups.begin() + first + count);
    lowerGroupsFrom(first, lines);
}

void DataStoreFile::append(const DataStoreFile &other)
{
    const qint64 projects = catalogue.size();
    const qint64 lines = dataLineCount();
    for (MLRecord r : other.catalogue) {
        r.LineNo = lowered(r.LineNo, -projects);
        r.DataPointer = lowered(r.DataPointer, -lines);
        catalogue << r;
    }
    const int sourceBase = int(m_sources.size());
    m_sources += other.m_sources;
    const auto appended =
            m_groups.insert(m_groups.end(), other.m_groups.begin(), other.m_groups.end());
    for (auto g = appended; g != m_groups.end(); ++g) {
        g->source += sourceBase;
        g->lowered -= lines;
        g->renumbered = true;
    }
}
