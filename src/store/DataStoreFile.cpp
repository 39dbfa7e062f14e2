#include "DataStoreFile.h"

#include "AtomicFile.h"
#include "DataLines.h"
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

bool DataStoreFile::read(const QString &path, DataStoreFile *file, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, &bytes, error))
        return false;
    return parse(bytes, file, error);
}

bool DataStoreFile::parse(const QByteArray &bytes, DataStoreFile *file, QString *error)
{
    const QString repeated = TestDataFile::repeatedMarker(bytes);
    if (!repeated.isEmpty()) {
        setError(error, damaged(QString::fromUtf8("标记行%1不止一行").arg(repeated)));
        return false;
    }
    const QList<DataLines::Span> lines = DataLines::split(bytes);
    const QByteArray catalogueMarker = GbkText::encode(TestDataFile::catalogueMarker());
    const QByteArray dataMarker = GbkText::encode(TestDataFile::dataMarker());
    const QByteArray endMarker = GbkText::encode(TestDataFile::endMarker());
    qsizetype catalogueMark = -1;
    qsizetype dataMark = -1;
    qsizetype endMark = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = DataLines::view(bytes, lines.at(i));
        if (line == catalogueMarker)
            catalogueMark = i;
        else if (line == dataMarker)
            dataMark = i;
        else if (line == endMarker)
            endMark = i;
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
    for (qsizetype i = catalogueMark + 1; i < dataMark - 1; ++i) {
        MLRecord record;
        if (!parseCatalogueLine(decoder.decode(DataLines::view(bytes, lines.at(i))), &record)) {
            setError(error, damaged(place(i) + QString::fromUtf8("目录行无法读取")));
            return false;
        }
        out.catalogue << record;
    }
    out.m_sources << bytes;
    out.m_groups.resize(dataLines / Slots);
    for (qsizetype n = 0; n < dataLines; ++n) {
        const qsizetype i = dataMark + 1 + n;
        const DataLines::Span span = lines.at(i);
        if (!DataLines::fields(DataLines::view(bytes, span))) {
            setError(error, damaged(place(i) + QString::fromUtf8("数据行无法读取")));
            return false;
        }
        out.m_groups[n / Slots].lines[n % Slots] = {span.begin, span.end};
    }

    const qint64 groupCount = out.m_groups.size();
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
    const Group &g = m_groups.at(group);
    const QByteArray &source = m_sources.at(g.source);
    const DataLines::Fields f =
            *DataLines::fields(DataLines::view(source, {g.lines[slot].begin, g.lines[slot].end}));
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
    const Group &ga = a.m_groups.at(groupA);
    const Group &gb = b.m_groups.at(groupB);
    const DataLines::Fields fa = *DataLines::fields(
            DataLines::view(a.m_sources.at(ga.source), {ga.lines[0].begin, ga.lines[0].end}));
    const DataLines::Fields fb = *DataLines::fields(
            DataLines::view(b.m_sources.at(gb.source), {gb.lines[0].begin, gb.lines[0].end}));
    return fa.field[1] == fb.field[1] && fa.field[2] == fb.field[2] && fa.field[8] == fb.field[8];
}

DataStoreFile::Key DataStoreFile::key(qsizetype group) const
{
    const Group &g = m_groups.at(group);
    const DataLines::Fields f = *DataLines::fields(
            DataLines::view(m_sources.at(g.source), {g.lines[0].begin, g.lines[0].end}));
    return {f.field[1], f.field[2], f.field[8]};
}

bool DataStoreFile::numberedLines() const
{
    for (const Group &g : m_groups) {
        for (int k = 0; k < Slots; ++k) {
            const Span line = g.lines[k];
            if (g.renumbered) {
                const QString number = record(&g - m_groups.constData(), k).LineNo;
                if (number.isEmpty() || number.at(0).unicode() < u'0' ||
                    number.at(0).unicode() > u'9')
                    return false;
                continue;
            }
            // A GBK text starts with an ASCII digit exactly when its first byte is one.
            const QByteArrayView number = DataLines::fields(DataLines::view(m_sources.at(g.source),
                                                                            {line.begin, line.end}))
                                                  ->lineNo;
            if (number.isEmpty() || number.front() < '0' || number.front() > '9')
                return false;
        }
    }
    return true;
}

QByteArray DataStoreFile::format(Pads pads) const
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

    QByteArray out = encodeFast(head);
    const QByteArray endLine = GbkText::encode(TestDataFile::endMarker()) + "\r\n";
    qsizetype bound = out.size() + endLine.size();
    // Per line: its own bytes, a line number of at most 21 characters, separators and line end,
    // and the two pads, which are at most the first line's length plus two blanks.
    for (const Group &g : m_groups) {
        const qsizetype first = g.lines[0].end - g.lines[0].begin;
        for (const Span &s : g.lines)
            bound += (s.end - s.begin) + 40 + first + 2;
    }
    qsizetype used = out.size();
    out.resize(bound);
    char *cursor = out.data() + used;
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
        const QByteArray &source = m_sources.at(g.source);
        std::array<DataLines::Fields, Slots> f;
        for (int k = 0; k < Slots; ++k)
            f[k] = *DataLines::fields(DataLines::view(source, {g.lines[k].begin, g.lines[k].end}));
        const qsizetype serialPad = DataLines::characters(f[0].field[0]) + extra;
        const qsizetype samplePad = DataLines::characters(f[0].field[1]) + extra;
        for (int k = 0; k < Slots; ++k) {
            qint64 number = 0;
            if (!g.renumbered)
                put(f[k].lineNo);
            else if (DataLines::leadingDigits(f[k].lineNo, &number))
                cursor = DataLines::writeFiveDigits(cursor, number - g.lowered);
            else
                put(lowered(QString::fromLatin1(f[k].lineNo), g.lowered).toLatin1());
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
                put(f[k].field[i]);
            }
            *cursor++ = '\r';
            *cursor++ = '\n';
        }
    }
    put(endLine);
    out.truncate(cursor - out.constData());
    return out;
}

bool DataStoreFile::write(const QString &path, Pads pads, QString *error) const
{
    return AtomicFile::write(path, format(pads), error);
}

void DataStoreFile::lowerGroupsFrom(qsizetype first, qint64 d)
{
    for (qsizetype g = first; g < m_groups.size(); ++g) {
        m_groups[g].lowered += d;
        m_groups[g].renumbered = true;
    }
}

void DataStoreFile::deleteSample(int p, int s)
{
    const int count = sampleCount(p);
    const int doomed = firstGroup(p) + s;
    catalogue[p].SampleCount = QString::number(count - 1);
    for (qsizetype q = p + 1; q < catalogue.size(); ++q)
        catalogue[q].DataPointer = lowered(catalogue[q].DataPointer, Slots);
    m_groups.remove(doomed);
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
    m_groups.remove(first, count);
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
    for (Group g : other.m_groups) {
        g.source += sourceBase;
        g.lowered -= lines;
        g.renumbered = true;
        m_groups << g;
    }
}
