#include "DataStoreFile.h"

#include "AtomicFile.h"
#include "DataLines.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "MarkerLines.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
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

QByteArray encodeFast(const QString &text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return encoder.hasError() ? GbkText::encode(text) : bytes;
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

bool DataStoreFile::parseSource(Source source, DataStoreFile *file, QString *error)
{
    const QByteArrayView bytes = source.bytes();
    const char *data = bytes.data();
    const char *end = data + bytes.size();
    // One pass over the file: the lines up to "[数据]" one by one, then the data lines, cut once
    // each, up to "[结束]", then the rest. Every line that starts with "[" is a marker line or
    // not; a marker may stand on one line only.
    MarkerLines markers;
    qsizetype catalogueMark = -1;
    qsizetype dataMark = -1;
    qsizetype at = 0;
    for (qsizetype line = 0; at < bytes.size() && dataMark < 0; ++line) {
        const int marker = markers.lineAt(bytes, at);
        if (marker == MarkerLines::Catalogue && catalogueMark < 0)
            catalogueMark = line;
        else if (marker == MarkerLines::Data)
            dataMark = line;
        at = nextLine(bytes, at);
    }
    const qsizetype dataStart = at;

    // The data lines: each group keeps where its lines' fields stand.
    DataStoreFile out;
    if (dataMark >= 0)
        out.m_groups.reserve(size_t((bytes.size() - dataStart) / (Slots * 48) + 1));
    qsizetype dataLines = 0;
    qsizetype firstBad = -1;
    for (; dataMark >= 0 && at < bytes.size(); ++dataLines) {
        DataLines::prefetch(data + at + DataLines::PrefetchAhead);
        if (data[at] == '[' && markers.lineAt(bytes, at) == MarkerLines::End)
            break;
        const DataLines::Shape cut = DataLines::shape(data + at, end);
        if (firstBad < 0 && !cut.dataLine)
            firstBad = dataLines;
        const int slot = int(dataLines % Slots);
        if (slot == 0) {
            out.m_groups.emplace_back();
            out.m_groups.back().begin = at;
        }
        LineShape &shape = out.m_groups.back().line[size_t(slot)];
        if (cut.next > qsizetype(std::numeric_limits<quint32>::max())) {
            shape.flags = LineShape::Long;
        } else {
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
        }
        at += cut.next;
    }
    if (at < bytes.size())
        markers.scanFrom(bytes, nextLine(bytes, at));

    const QString repeated = markers.repeated();
    if (!repeated.isEmpty()) {
        setError(error, damaged(QString::fromUtf8("标记行%1不止一行").arg(repeated)));
        return false;
    }
    const qint64 catalogueAt = markers.firstLine(MarkerLines::Catalogue);
    const qint64 dataAt = markers.firstLine(MarkerLines::Data);
    const qint64 endAt = markers.firstLine(MarkerLines::End);
    if (catalogueAt < 0 || dataAt < 0 || endAt < 0) {
        setError(error, damaged(QString::fromUtf8("缺少标记行")));
        return false;
    }
    // The data description line stands between the catalogue and "[数据]".
    if (catalogueAt > dataAt || dataMark < catalogueMark + 2 || endAt < dataAt) {
        setError(error, damaged(QString::fromUtf8("标记行次序不对")));
        return false;
    }
    if (dataLines % Slots != 0) {
        setError(error, damaged(QString::fromUtf8("数据行数不是6的倍数")));
        return false;
    }
    const qsizetype catalogueStart = nextLine(bytes, catalogueAt);

    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    out.catalogue.reserve(dataMark - 1 - (catalogueMark + 1));
    DataLines::Walk catalogueLines(bytes, catalogueStart);
    CatalogueColumns columns;
    for (qsizetype i = catalogueMark + 1; i < dataMark - 1; ++i) {
        catalogueLines.next();
        MLRecord record;
        const QString line = decoder.decode(catalogueLines.line());
        if (!parseCatalogueLine(line, &record, columns)) {
            setError(error, damaged(place(i) + QString::fromUtf8("目录行无法读取")));
            return false;
        }
        out.catalogue << std::move(record);
    }
    if (firstBad >= 0) {
        setError(error,
                 damaged(place(dataMark + 1 + firstBad) + QString::fromUtf8("数据行无法读取")));
        return false;
    }
    out.m_sources << std::move(source);

    const qint64 groupCount = out.groupCount();
    qint64 taken = 0;
    for (qsizetype p = 0; p < out.catalogue.size(); ++p) {
        const MLRecord &r = out.catalogue.at(p);
        qint64 pointer = 0;
        const qint64 count = r.SampleCount.toLongLong();
        const QString where = place(catalogueMark + 1 + p);
        if (!wholeNumber(r.DataPointer, &pointer) || pointer < 1 || (pointer - 1) % Slots != 0) {
            setError(error, damaged(where + QString::fromUtf8("数据指针不对")));
            return false;
        }
        const qint64 first = (pointer - 1) / Slots;
        if (count < 0 || first < taken || first + count > groupCount) {
            setError(error, damaged(where + QString::fromUtf8("数据组数与数据行不符")));
            return false;
        }
        taken = first + count;
    }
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

QByteArray DataStoreFile::format(Pads pads) const
{
    QByteArray out;
    qsizetype size = 0;
    for (const Source &source : m_sources)
        size += source.bytes().size();
    out.reserve(size + size / 8 + 4096);
    produce(pads, [&out](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    });
    return out;
}

bool DataStoreFile::write(const QString &path, Pads pads, QString *error) const
{
    // A file read through a mapping that another program changed in its place since may have
    // handed over anything: nothing of it is written.
    QString changed;
    const bool written = AtomicFile::writeStreamed(
            path,
            [this, pads, &changed](const AtomicFile::Put &put) {
                const bool produced = produce(pads, put);
                changed = changedSource();
                return produced && changed.isEmpty();
            },
            error);
    if (!written && !changed.isEmpty())
        setError(error, changed);
    return written;
}

namespace {

// The buffer a rewrite fills and hands on, kept from one rewrite to the next so that a rewrite
// touches no fresh memory.
std::vector<char> &outputBuffer(size_t atLeast)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < atLeast)
        buffer.resize(atLeast);
    return buffer;
}

} // namespace

namespace {

bool allBlanks(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ' ')
            return false;
    }
    return true;
}

// allBlanks for the n bytes at p within a line that goes on for at least eight bytes after p:
// a pad of a few blanks is checked at once.
bool blanksAt(const char *p, qsizetype n)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (n <= 8) {
            quint64 bytes = 0;
            std::memcpy(&bytes, p, 8);
            const quint64 wanted = n == 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
            return ((bytes ^ 0x2020202020202020ULL) & wanted) == 0;
        }
    }
    return allBlanks(QByteArrayView(p, n));
}

// n blanks at out, which has room for sixteen bytes more than the line it writes.
char *putBlanks(char *out, qsizetype n)
{
    static constexpr char Sixteen[] = "                ";
    if (n <= 16)
        std::memcpy(out, Sixteen, 16);
    else
        std::memset(out, ' ', size_t(n));
    return out + n;
}

// A line number of ASCII digits lowered by d, written as five digits or more; false for any
// other number, which goes the long way.
bool digitsLowered(QByteArrayView number, qint64 d, char **out)
{
    qint64 n = 0;
    if (!DataLines::leadingDigits(number, &n))
        return false;
    n -= d;
    if (n < 0)
        return false;
    int digits = 5;
    for (qint64 above = 100000; digits < 16 && n >= above; above *= 10)
        ++digits;
    static constexpr char Pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930"
            "31323334353637383940414243444546474849505152535455565758596061"
            "6263646566676869707172737475767778798081828384858687888990919293"
            "949596979899";
    char *p = *out + digits;
    auto value = quint64(n);
    while (value >= 100) {
        const quint64 pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, Pairs + 2 * pair, 2);
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * value, 2);
    } else {
        *--p = char('0' + value);
    }
    while (p > *out)
        *--p = '0';
    *out += digits;
    return true;
}

// The numbers that are no plain digits or come out below zero.
Q_NEVER_INLINE char *loweredOtherwise(QByteArrayView number, qint64 d, char *out)
{
    qint64 n = 0;
    if (DataLines::leadingDigits(number, &n))
        return DataLines::writeFiveDigits(out, n - d);
    const QByteArray text = DataStoreFile::lowered(QString::fromLatin1(number), d).toLatin1();
    std::memcpy(out, text.constData(), size_t(text.size()));
    return out + text.size();
}

} // namespace

inline char *DataStoreFile::writeNumber(const Group &g, QByteArrayView number, char *out)
{
    if (!g.renumbered) {
        if (!number.isEmpty())
            std::memcpy(out, number.data(), size_t(number.size()));
        return out + number.size();
    }
    if (digitsLowered(number, g.lowered, &out))
        return out;
    return loweredOtherwise(number, g.lowered, out);
}

char *DataStoreFile::writeGroup(const Group &g, QByteArrayView bytes, int extra, char *out,
                                QByteArrayView *whole)
{
    *whole = {};
    auto put = [&out](const char *from, qsizetype n) {
        // The empty fields of a line with nothing after its ":" have no bytes at all.
        if (n > 0)
            std::memcpy(out, from, size_t(n));
        out += n;
    };
    auto blanks = [&out](qsizetype n) {
        std::memset(out, ' ', size_t(n));
        out += n;
    };
    bool described = true;
    for (const LineShape &shape : g.line)
        described = described && (shape.flags & LineShape::Described);
    if (!described) {
        // Lines the reading could not describe in a few bytes: cut again.
        const Lines text = lines(g, bytes);
        std::array<DataLines::Fields, Slots> f;
        for (int k = 0; k < Slots; ++k) {
            const std::optional<DataLines::Fields> cut = DataLines::fields(text[size_t(k)]);
            if (!cut)
                return nullptr;
            f[size_t(k)] = *cut;
        }
        const qsizetype serialPad = DataLines::characters(f[0].field[0]) + extra;
        const qsizetype samplePad = DataLines::characters(f[0].field[1]) + extra;
        for (int k = 0; k < Slots; ++k) {
            const DataLines::Fields &line = f[size_t(k)];
            out = writeNumber(g, line.lineNo, out);
            *out++ = ':';
            if (k == 0)
                put(f[0].field[0].data(), f[0].field[0].size());
            else
                blanks(serialPad);
            *out++ = ',';
            if (k == 0)
                put(f[0].field[1].data(), f[0].field[1].size());
            else
                blanks(samplePad);
            for (int i = 2; i < 9; ++i) {
                *out++ = ',';
                put(line.field[size_t(i)].data(), line.field[size_t(i)].size());
            }
            *out++ = '\r';
            *out++ = '\n';
        }
        return out;
    }

    // The fields where the reading found them: the line number, the serial and sample number of
    // the first line, the pads, and the rest of each line copied whole where it is written as it
    // stands.
    std::array<const char *, Slots> row;
    const char *at = bytes.data() + g.begin;
    for (int k = 0; k < Slots; ++k) {
        row[size_t(k)] = at;
        at += g.line[size_t(k)].next;
    }
    const LineShape &first = g.line[0];
    const QByteArrayView serial =
            DataLines::trimmed(QByteArrayView(row[0] + first.colon + 1, row[0] + first.comma0));
    const QByteArrayView sampleNo =
            DataLines::trimmed(QByteArrayView(row[0] + first.comma0 + 1, row[0] + first.comma1));
    const qsizetype serialPad = DataLines::characters(serial) + extra;
    const qsizetype samplePad = DataLines::characters(sampleNo) + extra;
    // A line goes out as it stands from its ":" on when it ends with CR LF, its tail is clean and
    // its serial and sample number are written as they are: trimmed in the first row, exactly the
    // pads in the others; with its number too when that is not renumbered and has no blanks. A
    // group whose lines all do goes out whole.
    std::array<bool, Slots> standing{};
    std::array<bool, Slots> asRead{};
    bool asItWas = true;
    for (int k = 0; k < Slots; ++k) {
        const LineShape &shape = g.line[size_t(k)];
        const char *line = row[size_t(k)];
        const qsizetype serialLength = shape.comma0 - shape.colon - 1;
        const qsizetype sampleLength = shape.comma1 - shape.comma0 - 1;
        // A described line holds eight "," after its pads, so eight bytes from a pad's start
        // lie within the line.
        standing[size_t(k)] =
                (shape.flags & LineShape::CleanTail) && (shape.flags & LineShape::CarriageReturn) &&
                (k == 0 ? serialLength == serial.size() && sampleLength == sampleNo.size()
                        : serialLength == serialPad && sampleLength == samplePad &&
                                  blanksAt(line + shape.colon + 1, serialLength) &&
                                  blanksAt(line + shape.comma0 + 1, sampleLength));
        asRead[size_t(k)] = standing[size_t(k)] && !g.renumbered &&
                            (shape.colon == 0 || (line[0] != ' ' && line[shape.colon - 1] != ' '));
        asItWas = asItWas && asRead[size_t(k)];
    }
    if (asItWas) {
        *whole = QByteArrayView(row[0], at);
        return out;
    }
    for (int k = 0; k < Slots; ++k) {
        const LineShape &shape = g.line[size_t(k)];
        const char *line = row[size_t(k)];
        if (asRead[size_t(k)]) {
            put(line, shape.next);
            continue;
        }
        const qsizetype length =
                qsizetype(shape.next) - ((shape.flags & LineShape::CarriageReturn) ? 2 : 1);
        out = writeNumber(g, DataLines::trimmed(QByteArrayView(line, shape.colon)), out);
        if (standing[size_t(k)]) {
            put(line + shape.colon, qsizetype(shape.next) - shape.colon);
            continue;
        }
        *out++ = ':';
        if (k == 0) {
            put(serial.data(), serial.size());
            *out++ = ',';
            put(sampleNo.data(), sampleNo.size());
        } else {
            out = putBlanks(out, serialPad);
            *out++ = ',';
            out = putBlanks(out, samplePad);
        }
        *out++ = ',';
        if (shape.flags & LineShape::CleanTail) {
            put(line + shape.comma1 + 1, length - shape.comma1 - 1);
        } else {
            const std::optional<DataLines::Fields> f =
                    DataLines::fields(QByteArrayView(line, length));
            if (!f)
                return nullptr;
            for (size_t i = 2; i < 9; ++i) {
                if (i > 2)
                    *out++ = ',';
                put(f->field[i].data(), f->field[i].size());
            }
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

bool DataStoreFile::produce(Pads pads, const std::function<bool(QByteArrayView)> &flush) const
{
    const int extra = pads == Pads::OneMore ? 1 : 0;
    QString head = TestDataFile::storeCatalogueDescription() + QStringLiteral("\r\n") +
                   TestDataFile::catalogueMarker() + QStringLiteral("\r\n");
    const QString comma = QStringLiteral(",");
    for (const MLRecord &r : catalogue) {
        head += trimBlanks(r.LineNo) + QLatin1Char(':') + trimBlanks(r.GongChengNo) + comma +
                trimBlanks(r.DataPointer) + comma + trimBlanks(r.Date) + comma +
                trimBlanks(r.SampleCount) + comma + trimBlanks(r.ParallelCount) + comma +
                trimBlanks(r.TestKind) + comma + trimBlanks(r.State) + QStringLiteral("\r\n");
    }
    head += TestDataFile::storeDataDescription() + QStringLiteral("\r\n") +
            TestDataFile::dataMarker() + QStringLiteral("\r\n");
    if (!flush(encodeFast(head)))
        return false;

    // The data lines go out through one buffer of a few hundred kilobytes, filled a group at a
    // time.
    constexpr size_t Chunk = size_t(256) * 1024;
    std::vector<char> &buffer = outputBuffer(Chunk);
    char *cursor = buffer.data();
    auto flushBuffer = [&]() {
        const qsizetype used = cursor - buffer.data();
        cursor = buffer.data();
        return used == 0 || flush(QByteArrayView(buffer.data(), used));
    };
    // Groups that go out as they were read, one after the other in their source: a long run of
    // them goes from the file read straight to the file written, a megabyte at a time, a short
    // one through the buffer.
    QByteArrayView run;
    auto endRun = [&]() {
        const QByteArrayView bytes = std::exchange(run, QByteArrayView());
        if (bytes.size() < qsizetype(Chunk) / 4) {
            if (cursor - buffer.data() + bytes.size() > qsizetype(buffer.size()) && !flushBuffer())
                return false;
            if (!bytes.isEmpty())
                std::memcpy(cursor, bytes.data(), size_t(bytes.size()));
            cursor += bytes.size();
            return true;
        }
        if (!flushBuffer())
            return false;
        constexpr qsizetype Piece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < bytes.size(); at += Piece) {
            if (!flush(bytes.sliced(at, std::min(Piece, bytes.size() - at))))
                return false;
        }
        return true;
    };
    for (const Group &g : m_groups) {
        const QByteArrayView bytes = m_sources.at(g.source).bytes();
        // A group's worth of bytes, a few groups ahead.
        for (qsizetype ahead = 0; ahead < 6 * 64; ahead += 64)
            DataLines::prefetch(bytes.data() + g.begin + 4 * DataLines::PrefetchAhead + ahead);
        // Per line: its own bytes and line end, a line number of at most 21 characters,
        // separators, and the two pads, which are at most the first line's length plus two
        // blanks.
        qsizetype bound = 0;
        bool measured = true;
        for (const LineShape &shape : g.line) {
            bound += qsizetype(shape.next) + 2 * qsizetype(g.line[0].next) + 48;
            measured = measured && !(shape.flags & LineShape::Long);
        }
        if (!measured) {
            const Lines text = lines(g, bytes);
            bound = 0;
            for (const QByteArrayView line : text)
                bound += line.size() + 2 * text[0].size() + 48;
        }
        if (cursor - buffer.data() + bound > qsizetype(buffer.size())) {
            if (!flushBuffer())
                return false;
            if (size_t(bound) > buffer.size()) {
                outputBuffer(size_t(bound));
                cursor = buffer.data();
            }
        }
        QByteArrayView whole;
        char *end = writeGroup(g, bytes, extra, cursor, &whole);
        if (!end)
            return false;
        if (!whole.isEmpty()) {
            if (run.data() + run.size() != whole.data()) {
                if (!endRun())
                    return false;
                run = whole;
            } else {
                run = QByteArrayView(run.data(), whole.data() + whole.size());
            }
            continue;
        }
        if (!run.isEmpty()) {
            // The group just written at the buffer's end goes after the run.
            thread_local std::vector<char> group;
            group.assign(cursor, end);
            if (!endRun())
                return false;
            if (cursor - buffer.data() + qsizetype(group.size()) > qsizetype(buffer.size()) &&
                !flushBuffer())
                return false;
            std::memcpy(cursor, group.data(), group.size());
            end = cursor + group.size();
        }
        cursor = end;
    }
    if (!endRun() || !flushBuffer())
        return false;
    return flush(GbkText::encode(TestDataFile::endMarker()) + "\r\n");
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
