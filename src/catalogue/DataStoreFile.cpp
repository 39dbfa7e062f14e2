#include "DataStoreFile.h"

#include "AtomicFile.h"
#include "GbkText.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringList>

#include <cmath>

using TextRoutines::trimBlanks;

namespace {

constexpr int Slots = 6;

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

bool splitLineNumber(const QString &line, QString *lineNo, QString *rest)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    *lineNo = trimBlanks(line.left(colon));
    *rest = trimBlanks(line.mid(colon + 1));
    return true;
}

bool parseCatalogueLine(const QString &line, MLRecord *r)
{
    QString rest;
    QString count;
    if (!splitLineNumber(line, &r->LineNo, &rest) || !cut(rest, &r->GongChengNo) ||
        !cut(rest, &r->DataPointer) || !cut(rest, &r->Date) || !cut(rest, &count) ||
        !cut(rest, &r->ParallelCount))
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

bool parseDataLine(const QString &line, SJRecord *r)
{
    QString rest;
    if (!splitLineNumber(line, &r->LineNo, &rest))
        return false;
    if (rest.isEmpty())
        return true;
    if (!cut(rest, &r->Serial) || !cut(rest, &r->SampleNo) || !cut(rest, &r->ParallelCount) ||
        !cut(rest, &r->SpecimenNo) || !cut(rest, &r->BoxNo) || !cut(rest, &r->Depth) ||
        !cut(rest, &r->WetMass) || !cut(rest, &r->DryMass))
        return false;
    r->TestKind = rest;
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

bool DataStoreFile::read(const QString &path, DataStoreFile *file, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, &bytes, error))
        return false;
    return parse(bytes, file, error);
}

bool DataStoreFile::parse(const QByteArray &bytes, DataStoreFile *file, QString *error)
{
    const QStringList lines = GbkText::splitLines(bytes);
    qsizetype catalogueMark = -1;
    qsizetype dataMark = -1;
    qsizetype endMark = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line == TestDataFile::catalogueMarker())
            catalogueMark = i;
        else if (line == TestDataFile::dataMarker())
            dataMark = i;
        else if (line == TestDataFile::endMarker())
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
    out.catalogue.reserve(dataMark - 1 - (catalogueMark + 1));
    for (qsizetype i = catalogueMark + 1; i < dataMark - 1; ++i) {
        MLRecord record;
        if (!parseCatalogueLine(lines.at(i), &record)) {
            setError(error, damaged(place(i) + QString::fromUtf8("目录行无法读取")));
            return false;
        }
        out.catalogue << record;
    }
    out.groups.resize(dataLines / Slots);
    for (qsizetype n = 0; n < dataLines; ++n) {
        const qsizetype i = dataMark + 1 + n;
        if (!parseDataLine(lines.at(i), &out.groups[n / Slots][n % Slots])) {
            setError(error, damaged(place(i) + QString::fromUtf8("数据行无法读取")));
            return false;
        }
    }

    const qint64 groupCount = out.groups.size();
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
    return int((catalogue.at(project).DataPointer.toLongLong() - 1) / Slots);
}

int DataStoreFile::sampleCount(int project) const
{
    return catalogue.at(project).SampleCount.toInt();
}

QByteArray DataStoreFile::format(Pads pads) const
{
    const QString comma = QStringLiteral(",");
    const int extra = pads == Pads::OneMore ? 1 : 0;
    QStringList lines;
    lines.reserve(catalogue.size() + dataLineCount() + 5);
    lines << TestDataFile::storeCatalogueDescription() << TestDataFile::catalogueMarker();
    for (const MLRecord &r : catalogue) {
        lines << trimBlanks(r.LineNo) + QLatin1Char(':') + trimBlanks(r.GongChengNo) + comma +
                         trimBlanks(r.DataPointer) + comma + trimBlanks(r.Date) + comma +
                         trimBlanks(r.SampleCount) + comma + trimBlanks(r.ParallelCount) + comma +
                         trimBlanks(r.TestKind) + comma + trimBlanks(r.State);
    }
    lines << TestDataFile::storeDataDescription() << TestDataFile::dataMarker();
    for (const Group &group : groups) {
        const QString serial = trimBlanks(group[0].Serial);
        const QString sampleNo = trimBlanks(group[0].SampleNo);
        const QString serialPad(serial.size() + extra, QLatin1Char(' '));
        const QString samplePad(sampleNo.size() + extra, QLatin1Char(' '));
        for (int k = 0; k < Slots; ++k) {
            const SJRecord &r = group[k];
            lines << trimBlanks(r.LineNo) + QLatin1Char(':') + (k == 0 ? serial : serialPad) +
                             comma + (k == 0 ? sampleNo : samplePad) + comma +
                             trimBlanks(r.ParallelCount) + comma + trimBlanks(r.SpecimenNo) +
                             comma + trimBlanks(r.BoxNo) + comma + trimBlanks(r.Depth) + comma +
                             trimBlanks(r.WetMass) + comma + trimBlanks(r.DryMass) + comma +
                             trimBlanks(r.TestKind);
        }
    }
    lines << TestDataFile::endMarker();
    return GbkText::joinLines(lines);
}

bool DataStoreFile::write(const QString &path, Pads pads, QString *error) const
{
    return AtomicFile::write(path, format(pads), error);
}

void DataStoreFile::deleteSample(int p, int s)
{
    const int count = sampleCount(p);
    const int doomed = firstGroup(p) + s;
    catalogue[p].SampleCount = QString::number(count - 1);
    for (qsizetype q = p + 1; q < catalogue.size(); ++q)
        catalogue[q].DataPointer = lowered(catalogue[q].DataPointer, Slots);
    groups.remove(doomed);
    for (qsizetype g = doomed; g < groups.size(); ++g) {
        for (SJRecord &r : groups[g])
            r.LineNo = lowered(r.LineNo, Slots);
    }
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
    groups.remove(first, count);
    for (qsizetype g = first; g < groups.size(); ++g) {
        for (SJRecord &r : groups[g])
            r.LineNo = lowered(r.LineNo, lines);
    }
}
