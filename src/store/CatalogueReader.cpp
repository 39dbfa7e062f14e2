#include "CatalogueReader.h"

#include "FileBytes.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

using TextRoutines::trimBlanks;

namespace {
bool isCount(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}
} // namespace

QString CatalogueReader::emptyMessage(const QString &testKind)
{
    return testKind + QString::fromUtf8("库文件为空！");
}

bool CatalogueReader::parseLine(const QString &line, MLItem *item)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    QString rest = colon < 0 ? line : line.mid(colon + 1);
    QString *fields[] = {&item->GongChengNo, &item->DataPointer, &item->Date, &item->SampleCount,
                         &item->ParallelCount};
    for (QString *field : fields) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            return false;
        *field = rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        item->TestKind = trimBlanks(rest.left(comma));
        item->State = trimBlanks(rest.mid(comma + 1));
    } else {
        item->TestKind = rest;
        item->State = QString::fromUtf8("未知");
    }
    return true;
}

CatalogueReader::Head CatalogueReader::readHead(QByteArrayView bytes)
{
    Head head;
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    // Only the lines up to "[数据]" are decoded.
    qsizetype start = 0;
    while (start < bytes.size() && head.dataMark < 0) {
        const qsizetype newline = bytes.indexOf('\n', start);
        qsizetype end = newline < 0 ? bytes.size() : newline;
        if (newline > start && bytes.at(newline - 1) == '\r')
            --end;
        const QString line = decoder.decode(bytes.sliced(start, end - start));
        start = newline < 0 ? bytes.size() : newline + 1;
        if (line == TestDataFile::catalogueMarker())
            head.catalogueMark = head.lines.size();
        else if (line == TestDataFile::dataMarker())
            head.dataMark = head.lines.size();
        head.lines << line;
    }
    head.dataStart = start;
    return head;
}

CatalogueReader::Reading CatalogueReader::ReadFile(const QString &dataPath, const QString &testKind,
                                                   const QString &dataFileName)
{
    Reading reading;
    if (!QFileInfo::exists(dataPath)) {
        reading.status = Status::Missing;
        reading.message = emptyMessage(testKind);
        return reading;
    }
    reading.status = Status::Damaged;
    reading.message = TestDataFile::damagedMessage(dataFileName);

    // The whole file is read: a marker on a second line anywhere makes it damaged, as does a
    // catalogue line where the data description line belongs.
    FileBytes file;
    if (!FileBytes::read(dataPath, &file))
        return reading;
    const QByteArrayView bytes = file.view();
    if (!TestDataFile::repeatedMarker(bytes).isEmpty() || TestDataFile::lacksDataDescription(bytes))
        return reading;
    const Head head = readHead(bytes);
    const qsizetype catalogueMark = head.catalogueMark;
    const qsizetype dataMark = head.dataMark;
    if (catalogueMark < 0 || dataMark < catalogueMark + 2)
        return reading;

    if (dataMark == catalogueMark + 2) {
        if (!QFile::remove(dataPath)) {
            reading.message = emptyMessage(testKind) + QString::fromUtf8("无法删除") + dataFileName;
            return reading;
        }
        reading.status = Status::EmptyDeleted;
        reading.message = emptyMessage(testKind);
        return reading;
    }
    QList<MLItem> entries;
    for (qsizetype i = catalogueMark + 1; i <= dataMark - 2; ++i) {
        MLItem item;
        if (!parseLine(head.lines.at(i), &item) || !isCount(trimBlanks(item.SampleCount)))
            return reading;
        entries << item;
    }
    reading.status = Status::Read;
    reading.entries = entries;
    reading.message.clear();
    return reading;
}

void CatalogueReader::ShowML(const Reading &reading, QList<MLItem> &GongChengML)
{
    switch (reading.status) {
    case Status::Read:
        GongChengML = reading.entries;
        break;
    case Status::Damaged:
        GongChengML.clear();
        break;
    case Status::Missing:
    case Status::EmptyDeleted:
        break;
    }
}
