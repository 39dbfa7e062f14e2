#include "CatalogueReader.h"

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

    QFile file(dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return reading;
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    QStringList head;
    qsizetype catalogueMark = -1;
    qsizetype dataMark = -1;
    while (dataMark < 0) {
        QByteArray bytes = file.readLine();
        if (bytes.isEmpty())
            break;
        if (bytes.endsWith('\n'))
            bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
        const QString line = decoder.decode(bytes);
        if (line == TestDataFile::catalogueMarker())
            catalogueMark = head.size();
        else if (line == TestDataFile::dataMarker())
            dataMark = head.size();
        head << line;
    }
    if (file.error() != QFileDevice::NoError || catalogueMark < 0 || dataMark < catalogueMark + 2)
        return reading;
    file.close();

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
        if (!parseLine(head.at(i), &item) || !isCount(trimBlanks(item.SampleCount)))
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
