#include "DataStoreFile.h"

#include "AtomicFile.h"
#include "DataLines.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>

using TextRoutines::trimBlanks;

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Cuts the text before the first "," (trimmed) off rest; rest keeps the trimmed text after it.
bool cut(QString &rest, QString *field)
{
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    *field = trimBlanks(rest.left(comma));
    rest = trimBlanks(rest.mid(comma + 1));
    return true;
}

bool parseCatalogueLine(const QString &line, MLRecord *r)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    r->LineNo = trimBlanks(line.left(colon));
    QString rest = trimBlanks(line.mid(colon + 1));
    QString count;
    if (!cut(rest, &r->GongChengNo) || !cut(rest, &r->DataPointer) || !cut(rest, &r->Date) ||
        !cut(rest, &count) || !cut(rest, &r->ParallelCount))
        return false;
    qint64 number = 0;
    if (!DataStoreFile::wholeNumber(count, &number))
        return false;
    r->SampleCount = QString::number(number);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        r->TestKind = rest.left(comma);
        r->State = rest.mid(comma + 1);
    } else {
        r->TestKind = rest;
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
    return parseSource({std::move(bytes), {}}, file, error);
}

bool DataStoreFile::parse(const QByteArray &bytes, DataStoreFile *file, QString *error)
{
    return parseSource({nullptr, bytes}, file, error);
}

bool DataStoreFile::parseSource(Source source, DataStoreFile *file, QString *error)
{
    const QByteArrayView bytes = source.bytes();
    const QString repeated = TestDataFile::repeatedMarker(bytes);
    if (!repeated.isEmpty()) {
        setError(error, damaged(QString::fromUtf8("标记行%1不止一行").arg(repeated)));
        return false;
    }
    if (TestDataFile::lacksDataDescription(bytes)) {
        setError(error, damaged(QString::fromUtf8("[数据]前缺少说明行")));
        return false;
    }
    // Each marker stands on one line at most: find the three, and where the lines after them
    // start.
    const QByteArray catalogueMarker = GbkText::encode(TestDataFile::catalogueMarker());
    const QByteArray dataMarker = GbkText::encode(TestDataFile::dataMarker());
    const QByteArray endMarker = GbkText::encode(TestDataFile::endMarker());
    qsizetype catalogueMark = -1;
    qsizetype dataMark = -1;
    qsizetype endMark = -1;
    qsizetype catalogueStart = 0;
    qsizetype dataStart = 0;
    DataLines::Walk walk(bytes);
    for (qsizetype i = 0; walk.next(); ++i) {
        const QByteArrayView line = walk.line();
        if (line.isEmpty() || line.front() != '[')
            continue;
        if (line == catalogueMarker) {
            catalogueMark = i;
            catalogueStart = walk.after();
        } else if (line == dataMarker) {
            dataMark = i;
            dataStart = walk.after();
        } else if (line == endMarker) {
            endMark = i;
        }
    }
    if (catalogueMark < 0 || dataMark < 0 || endMark < 0) {
        setError(error, damaged(QString::fromUtf8("缺少标记行")));
        return false;
    }
    // The data description line stands between the catalogue and "[数据]".
    if (dataMark < catalogueMark + 2 || endMark < dataMark) {
        setError(error, damaged(QString::fromUtf8("标记行次序不对")));
        return false;
    }
    const qsizetype dataLines = endMark - dataMark - 1;
    if (dataLines % Slots != 0) {
        setError(error, damaged(QString::fromUtf8("数据行数不是6的倍数")));
        return false;
    }

    DataStoreFile out;
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    out.catalogue.reserve(dataMark - 1 - (catalogueMark + 1));
    DataLines::Walk catalogueLines(bytes, catalogueStart);
    for (qsizetype i = catalogueMark + 1; i < dataMark - 1; ++i) {
        catalogueLines.next();
        MLRecord record;
        if (!parseCatalogueLine(decoder.decode(catalogueLines.line()), &record)) {
            setError(error, damaged(place(i) + QString::fromUtf8("目录行无法读取")));
            return false;
        }
        out.catalogue << record;
    }
    out.m_groups.resize(size_t(dataLines / Slots));
    DataLines::Walk data(bytes, dataStart);
    for (qsizetype n = 0; n < dataLines; ++n) {
        data.next();
        if (!DataLines::isDataLine(data.line())) {
            setError(error, damaged(place(dataMark + 1 + n) + QString::fromUtf8("数据行无法读取")));
            return false;
        }
        Group &g = out.m_groups[size_t(n / Slots)];
        if (n % Slots == 0)
            g.begin = data.begin();
        else if (n % Slots == Slots - 1)
            g.end = data.end();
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

DataStoreFile::Lines DataStoreFile::lines(const Group &g) const
{
    const QByteArrayView bytes = m_sources.at(g.source).bytes();
    Lines out;
    DataLines::Walk walk(bytes.first(g.end), g.begin);
    for (QByteArrayView &line : out) {
        walk.next();
        line = walk.line();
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
    const DataLines::Fields f = *DataLines::fields(lines(g)[size_t(slot)]);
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
    const DataLines::Fields f = *DataLines::fields(lines(m_groups.at(size_t(group)))[0]);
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
            const QByteArrayView number = DataLines::fields(text[size_t(k)])->lineNo;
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

bool DataStoreFile::write(const QString &path, Pads pads, QString *error, bool *replaced) const
{
    return AtomicFile::writeStreamed(
            path, [this, pads](const AtomicFile::Put &put) { return produce(pads, put); }, error,
            replaced);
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

    // The data lines go out through one buffer of about a megabyte, filled a group at a time.
    constexpr qsizetype Chunk = qsizetype(1) << 20;
    std::vector<char, LargePages::Allocator<char>> buffer(static_cast<size_t>(Chunk));
    qsizetype used = 0;
    char *cursor = buffer.data();
    auto put = [&cursor](QByteArrayView bytes) {
        // The empty fields of a line with nothing after its ":" have no bytes at all.
        if (bytes.isEmpty())
            return;
        std::memcpy(cursor, bytes.data(), size_t(bytes.size()));
        cursor += bytes.size();
    };
    auto blanks = [&cursor](qsizetype n) {
        std::memset(cursor, ' ', size_t(n));
        cursor += n;
    };
    for (const Group &g : m_groups) {
        const Lines text = lines(g);
        std::array<DataLines::Fields, Slots> f;
        for (int k = 0; k < Slots; ++k)
            f[size_t(k)] = *DataLines::fields(text[size_t(k)]);
        // Per line: its own bytes, a line number of at most 21 characters, separators and line
        // end, and the two pads, which are at most the first line's length plus two blanks.
        qsizetype bound = 0;
        for (const QByteArrayView line : text)
            bound += line.size() + 40 + text[0].size() + 2;
        used = cursor - buffer.data();
        if (used + bound > qsizetype(buffer.size())) {
            if (!flush(QByteArrayView(buffer.data(), used)))
                return false;
            if (bound > qsizetype(buffer.size()))
                buffer.resize(size_t(bound));
            cursor = buffer.data();
        }
        const qsizetype serialPad = DataLines::characters(f[0].field[0]) + extra;
        const qsizetype samplePad = DataLines::characters(f[0].field[1]) + extra;
        for (int k = 0; k < Slots; ++k) {
            const DataLines::Fields &line = f[size_t(k)];
            qint64 number = 0;
            if (!g.renumbered)
                put(line.lineNo);
            else if (DataLines::leadingDigits(line.lineNo, &number))
                cursor = DataLines::writeFiveDigits(cursor, number - g.lowered);
            else
                put(lowered(QString::fromLatin1(line.lineNo), g.lowered).toLatin1());
            *cursor++ = ':';
            if (k == 0)
                put(f[0].field[0]);
            else
                blanks(serialPad);
            *cursor++ = ',';
            if (k == 0)
                put(f[0].field[1]);
            else
                blanks(samplePad);
            for (int i = 2; i < 9; ++i) {
                *cursor++ = ',';
                put(line.field[size_t(i)]);
            }
            *cursor++ = '\r';
            *cursor++ = '\n';
        }
    }
    used = cursor - buffer.data();
    if (used > 0 && !flush(QByteArrayView(buffer.data(), used)))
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
