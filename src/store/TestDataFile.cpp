#include "TestDataFile.h"

#include "GbkText.h"
#include "SJTable.h"
#include "TestKinds.h"
#include "TextRoutines.h"

#include <algorithm>

using TextRoutines::trimBlanks;

namespace TestDataFile {

QString catalogueMarker()
{
    return QString::fromUtf8("[目录]");
}

QString dataMarker()
{
    return QString::fromUtf8("[数据]");
}

QString endMarker()
{
    return QString::fromUtf8("[结束]");
}

bool lacksDataDescriptionAt(QByteArrayView bytes, qsizetype dataLine)
{
    if (dataLine == 0)
        return true;
    // The line above ends with the LF just before the marker, and a CR before that.
    qsizetype end = dataLine - 1;
    if (end > 0 && bytes.at(end - 1) == '\r')
        --end;
    const qsizetype start = end > 0 ? bytes.first(end).lastIndexOf('\n') + 1 : 0;
    const QByteArrayView above = bytes.sliced(start, end - start);
    const qsizetype colon = above.indexOf(':');
    if (colon < 0)
        return false;
    QByteArrayView number = above.first(colon);
    while (!number.isEmpty() && number.front() == ' ')
        number = number.sliced(1);
    while (!number.isEmpty() && number.back() == ' ')
        number.chop(1);
    if (number.isEmpty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return above.sliced(colon + 1).count(',') >= 5;
}

QString sheetCatalogueDescription()
{
    return QString::fromUtf8(
            "目录格式：目录相对行号，工程编号，数据指针(指向数据相对行数)，采样日期，"
            "数据组数，平行试验土样个数(环刀数、比重瓶数)，试验类型");
}

QString sheetDataDescription()
{
    return QString::fromUtf8(
            "数据格式：数据相对行号，数据序号，土样编号，平行试验土样个数(环刀数、比重"
            "瓶数)，平行试验土样序号，盒号(环刀号、比重瓶号)，入土深度，盒+湿土数据("
            "环土质量、干土质量)，盒+干土数据(瓶液质量)，试验类型");
}

QString storeCatalogueDescription()
{
    return QString::fromUtf8(
            "目录格式：目录相对行号，工程编号，数据指针（指向数据相对行数），采样日期"
            "，数据组数，平行试验土样个数（环刀数、比重瓶数），试验类型");
}

QString storeDataDescription()
{
    return QString::fromUtf8(
            "数据格式：数据相对行号，数据序号，土样编号，平行试验土样个数（环刀数、比"
            "重瓶数），平行试验土样序号，盒号（环刀号、比重瓶号），入土深度，盒+湿土"
            "数据（环土质量、干土质量），盒+干土数据（瓶液质量），试验类型");
}

QString tempFileName()
{
    return QStringLiteral("Temp.KU");
}

QString fiveDigits(qint64 number)
{
    if (number < 0)
        return QLatin1Char('-') + QString::number(-number).rightJustified(5, QLatin1Char('0'));
    return QString::number(number).rightJustified(5, QLatin1Char('0'));
}

QString cleanField(const QString &text, bool keepBlanks)
{
    QString out = keepBlanks ? text : trimBlanks(text);
    // Most fields hold nothing to change: they are handed back as they are, shared.
    bool plain = true;
    for (const QChar c : std::as_const(out)) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'\r' || u == u'\n' || u == 0) {
            plain = false;
            break;
        }
    }
    if (plain)
        return out;
    out.replace(QLatin1Char(','), QString::fromUtf8("，"));
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QChar(0));
    return keepBlanks ? out : trimBlanks(out);
}

QString damagedMessage(const QString &dataFileName)
{
    return QString::fromUtf8("数据库") + dataFileName +
           QString::fromUtf8("已被破坏，要想恢复之前数据，请恢复备份数据库，否则请与供应商联系。");
}

bool isEmptyGroup(const SJTable &table, int group, const TestKindInfo &kind)
{
    for (int k = 0; k < SJTable::Rows; ++k) {
        const SJItem &item = table.at(group, k);
        if (!trimBlanks(item.SampleNo).isEmpty() || !trimBlanks(item.BoxNo).isEmpty() ||
            !trimBlanks(item.WetMass).isEmpty())
            return false;
        if (kind.dropChecksDryMass && !trimBlanks(item.DryMass).isEmpty())
            return false;
        if (kind.dropChecksDepth && !trimBlanks(item.Depth).isEmpty())
            return false;
    }
    return true;
}

QList<int> storedGroups(const SJTable &table, int lineCount, bool dropEmpty,
                        const TestKindInfo &kind)
{
    QList<int> stored;
    const int groups = std::clamp(lineCount - 1, 0, SJTable::Groups);
    stored.reserve(groups);
    for (int g = 0; g < groups; ++g) {
        if (!dropEmpty || !isEmptyGroup(table, g, kind))
            stored << g;
    }
    return stored;
}

namespace {

// A number as fiveDigits writes it, added to a line.
void appendFiveDigits(QString &line, qint64 number)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    quint64 value = number < 0 ? quint64(-number) : quint64(number);
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < 5)
        *--p = '0';
    if (number < 0)
        *--p = '-';
    line += QLatin1StringView(p, end - p);
}

} // namespace

ProjectFile projectFile(const ProjectHeader &header, const SJTable &table, int lineCount,
                        bool dropEmpty, const TestKindInfo &kind)
{
    const QString parallel = cleanField(header.ParallelCount);
    const QString testKind = cleanField(header.TestKind);
    QStringList data;
    QList<SampleMark> samples;
    int written = 0;
    const QList<int> stored = storedGroups(table, lineCount, dropEmpty, kind);
    data.reserve(stored.size() * SJTable::Rows);
    samples.reserve(stored.size());
    for (const int g : stored) {
        for (int k = 0; k < SJTable::Rows; ++k) {
            const SJItem &item = table.at(g, k);
            const QString fields[] = {cleanField(item.Serial),  cleanField(item.SampleNo),
                                      cleanField(item.BoxNo),   cleanField(item.Depth),
                                      cleanField(item.WetMass), cleanField(item.DryMass)};
            qsizetype length = 24 + parallel.size() + testKind.size();
            for (const QString &field : fields)
                length += field.size();
            QString line;
            line.reserve(length);
            appendFiveDigits(line, qint64(written) * SJTable::Rows + k + 1);
            line += QLatin1Char(':');
            line += fields[0];
            line += QLatin1Char(',');
            line += fields[1];
            line += QLatin1Char(',');
            line += parallel;
            line += QLatin1Char(',');
            line += QChar(u'1' + k);
            for (int i = 2; i < 6; ++i) {
                line += QLatin1Char(',');
                line += fields[i];
            }
            line += QLatin1Char(',');
            line += testKind;
            data << std::move(line);
            if (k == 0)
                samples << SampleMark{fields[0], fields[1]};
        }
        ++written;
    }
    const QString comma = QStringLiteral(",");
    const QString catalogue = cleanField(header.GongChengNo) + comma + fiveDigits(1) + comma +
                              cleanField(header.Date) + comma + QString::number(written) + comma +
                              parallel + comma + testKind + comma + cleanField(header.State, true);
    return {wholeFile(catalogue, data), written, samples};
}

QStringList wholeFile(const QString &catalogueFields, const QStringList &dataLines)
{
    QStringList lines;
    lines.reserve(dataLines.size() + 6);
    lines << sheetCatalogueDescription() << catalogueMarker()
          << fiveDigits(1) + QLatin1Char(':') + catalogueFields << sheetDataDescription()
          << dataMarker();
    lines += dataLines;
    lines << endMarker();
    return lines;
}

} // namespace TestDataFile
