#include "CatalogueReader.h"

#include "DataLines.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "MarkerLines.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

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

bool CatalogueReader::LineBytes::parse(QByteArrayView line, MLItem *item)
{
    const qsizetype colon = line.indexOf(':');
    QByteArrayView rest = colon < 0 ? line : line.sliced(colon + 1);
    const char *end = line.data() + line.size();
    auto put = [&](size_t column, QString &target, QByteArrayView field) {
        m_columns[column].put(target, field, m_decoder, field.data() + field.size() < end);
    };
    QString *fields[] = {&item->GongChengNo, &item->DataPointer, &item->Date, &item->SampleCount,
                         &item->ParallelCount};
    for (size_t i = 0; i < 5; ++i) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            return false;
        put(i, *fields[i], rest.first(comma));
        rest = rest.sliced(comma + 1);
    }
    const qsizetype comma = rest.indexOf(',');
    if (comma >= 0) {
        put(5, item->TestKind, DataLines::trimmed(rest.first(comma)));
        put(6, item->State, DataLines::trimmed(rest.sliced(comma + 1)));
        // A lead byte that ends the line is no character: its text drops it, which can leave a
        // blank at the end that trimming the bytes kept.
        if (item->State.endsWith(u' '))
            item->State = trimBlanks(item->State);
    } else {
        put(5, item->TestKind, rest);
        item->State = QString::fromUtf8("未知");
    }
    return true;
}

QString CatalogueReader::emptyMessage(const QString &testKind)
{
    return testKind + QString::fromUtf8("库文件为空！");
}

CatalogueReader::Head CatalogueReader::readHead(QByteArrayView bytes)
{
    Head head;
    const QByteArray catalogueMarker = GbkText::encode(TestDataFile::catalogueMarker());
    const QByteArray dataMarker = GbkText::encode(TestDataFile::dataMarker());
    DataLines::Walk walk(bytes);
    for (qsizetype line = 0; head.dataMark < 0 && walk.next(); ++line) {
        if (walk.line() == catalogueMarker) {
            head.catalogueMark = line;
            head.catalogueStart = walk.after();
        } else if (walk.line() == dataMarker) {
            head.dataMark = line;
            head.lacksDescription = TestDataFile::lacksDataDescriptionAt(bytes, walk.begin());
        }
    }
    head.dataStart = walk.after();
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

    // The whole file is looked at: a marker on a second line anywhere makes it damaged, as does a
    // catalogue line where the data description line belongs. The file is mapped, not copied
    // (FileBytes): only its marker lines and the lines up to "[数据]" are read closely.
    FileBytes file;
    if (!FileBytes::read(dataPath, &file))
        return reading;
    const QByteArrayView bytes = file.view();
    const MarkerLines markers = MarkerLines::of(bytes);
    // Without "[数据]" there is no catalogue's end.
    if (!markers.repeated().isEmpty() || markers.firstLine(MarkerLines::Data) < 0)
        return reading;
    // The lines up to "[数据]", cut on their bytes; only the catalogue's fields are decoded.
    const Head head = readHead(bytes);
    if (head.lacksDescription)
        return reading;
    const qsizetype catalogueMark = head.catalogueMark;
    const qsizetype dataMark = head.dataMark;
    if (catalogueMark < 0 || dataMark < catalogueMark + 2)
        return reading;

    if (dataMark == catalogueMark + 2) {
        // Only a file read whole is deleted for its empty catalogue: a reading that another
        // program's writing tore may have seen one that the file does not hold.
        if (!file.intact())
            return reading;
        if (!QFile::remove(dataPath)) {
            reading.message = emptyMessage(testKind) + QString::fromUtf8("无法删除") + dataFileName;
            return reading;
        }
        reading.status = Status::EmptyDeleted;
        reading.message = emptyMessage(testKind);
        return reading;
    }
    QList<MLItem> entries;
    entries.reserve(head.catalogueLines());
    // Each entry is read in its place in the list, which its fields share texts from.
    LineBytes lines;
    DataLines::Walk walk(bytes, head.catalogueStart);
    // The lines are counted again as they are read: the bytes of a file written over may no
    // longer hold the lines the first pass counted.
    for (qsizetype i = 0; i < head.catalogueLines(); ++i) {
        if (!walk.next() || walk.after() > head.dataStart)
            return reading;
        MLItem &item = entries.emplaceBack();
        if (!lines.parse(walk.line(), &item) || !isCount(trimBlanks(item.SampleCount)))
            return reading;
    }
    // Written over or cut short by another program while it was read: nothing read stands.
    if (!file.intact())
        return reading;
    reading.status = Status::Read;
    reading.entries = std::move(entries);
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
