#include "CatalogueLineText.h"
#include "CatalogueReader.h"
#include "DataFileLines.h"
#include "FuzzFolder.h"
#include "GbkText.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "TestDataFile.h"

#include <cstdint>

// Damaged data files through the catalogue reading and the loading of each project it lists.
// The catalogue reading never changes a file (it deletes one whose catalogue holds no project),
// lists one entry per catalogue line, and the loader either loads a project or calls the file
// damaged, leaving the file as it was. A file with a marker line twice, or with a catalogue line
// where the data description line belongs, is damaged for both.

namespace {

const char *const Target = "catalogue";

[[noreturn]] void failure(const char *what, const QString &detail = QString())
{
    FuzzFolder::failure(Target, what, detail);
}

} // namespace

long fuzzAcceptedInputs = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    static const FuzzFolder folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Lines and marker lines are found on the bytes, as the program's readers find them: the text
    // of a line drops a lead byte at its end, which makes "[目录]" and a lead byte read as the
    // marker.
    const QList<QByteArrayView> lines = DataFileLines::split(bytes);

    // Every line as a catalogue line: a line it takes has its five fields.
    for (const QByteArrayView line : lines) {
        MLItem item;
        CatalogueReader::LineBytes lineBytes;
        if (lineBytes.parse(line, &item) && line.count(',') < 5)
            failure("line of too few fields taken", GbkText::decode(line.toByteArray()));
    }

    // The head's judgement of the line above "[数据]" is the whole file's.
    if (CatalogueReader::readHead(bytes).lacksDescription !=
        DataFileLines::lacksDataDescription(bytes))
        failure("line above the data marker judged otherwise than in the whole file");

    const QString name = QStringLiteral("WHSSJ.KU");
    folder.put(name, bytes);
    const CatalogueReader::Reading reading =
            CatalogueReader::ReadFile(folder.file(name), QStringLiteral("k"), name);
    QList<MLItem> shown{MLItem{}};
    CatalogueReader::ShowML(reading, shown);
    if (!DataFileLines::repeatedMarker(bytes).isEmpty() ||
        DataFileLines::lacksDataDescription(bytes)) {
        if (reading.status != CatalogueReader::Status::Damaged)
            failure("file with a repeated marker line or without its data description not refused");
        static SJTable refusedTable;
        MLItem entry;
        entry.DataPointer = QStringLiteral("00001");
        entry.GongChengNo = QStringLiteral("P");
        entry.Date = QStringLiteral("d");
        entry.SampleCount = QStringLiteral("1");
        const QList<MLItem> first{entry};
        if (ProjectLoader::ReadFile(folder.file(name), name, first, 0, refusedTable).status !=
            ProjectLoader::Status::Damaged)
            failure("project loaded from a file with a repeated marker line or without its data "
                    "description");
    }
    switch (reading.status) {
    case CatalogueReader::Status::Missing:
        failure("existing file called missing");
    case CatalogueReader::Status::EmptyDeleted:
        if (folder.exists(name))
            failure("empty catalogue not deleted");
        if (shown.size() != 1)
            failure("deleted file changed the shown catalogue");
        return 0;
    case CatalogueReader::Status::Damaged:
        if (folder.bytes(name) != bytes)
            failure("refused file changed");
        if (!shown.isEmpty())
            failure("damaged file left a catalogue shown");
        if (reading.message.isEmpty())
            failure("damaged file without a message");
        return 0;
    case CatalogueReader::Status::Read:
        break;
    }
    ++fuzzAcceptedInputs;
    if (folder.bytes(name) != bytes)
        failure("read file changed");
    if (reading.entries.isEmpty() || shown != reading.entries)
        failure("catalogue of no project read");
    // Each entry is its catalogue line, the lines after "[目录]", as the line's text reads.
    const qsizetype catalogue =
            DataFileLines::markerLine(lines, TestDataFile::catalogueMarker()) + 1;
    if (catalogue == 0 || catalogue + reading.entries.size() > lines.size())
        failure("more entries than lines after the catalogue marker");
    for (qsizetype e = 0; e < reading.entries.size(); ++e) {
        MLItem item;
        const QString line = GbkText::decode(lines.at(catalogue + e).toByteArray());
        if (!CatalogueLineText::parse(line, &item) || item != reading.entries.at(e))
            failure("entry other than its line's text gives",
                    line + QStringLiteral(" | ") +
                            QStringList{item.GongChengNo, item.DataPointer, item.Date,
                                        item.SampleCount, item.ParallelCount, item.TestKind,
                                        item.State}
                                    .join(QLatin1Char('|')) +
                            QStringLiteral(" | ") +
                            QStringList{reading.entries.at(e).GongChengNo,
                                        reading.entries.at(e).DataPointer,
                                        reading.entries.at(e).Date,
                                        reading.entries.at(e).SampleCount,
                                        reading.entries.at(e).ParallelCount,
                                        reading.entries.at(e).TestKind, reading.entries.at(e).State}
                                    .join(QLatin1Char('|')));
    }

    // One table for every input: a load writes only the groups it loads.
    static SJTable table;
    for (int e = 0; e < reading.entries.size(); ++e) {
        const ProjectLoader::Result loaded =
                ProjectLoader::ReadFile(folder.file(name), name, reading.entries, e, table);
        if (folder.bytes(name) != bytes)
            failure("loading changed the file");
        if (loaded.status == ProjectLoader::Status::Damaged) {
            if (loaded.message != TestDataFile::damagedMessage(name))
                failure("damaged project without its message");
            continue;
        }
        if (loaded.status != ProjectLoader::Status::Loaded || loaded.lineCount < 1 ||
            loaded.lineCount > SJTable::Groups)
            failure("project loaded with a count a sheet cannot hold",
                    QString::number(loaded.lineCount));
        if (loaded.GongChengNo != reading.entries.at(e).GongChengNo)
            failure("project loaded under another number");
    }
    // An index outside the catalogue loads nothing.
    const ProjectLoader::Result outside = ProjectLoader::ReadFile(
            folder.file(name), name, reading.entries, int(reading.entries.size()), table);
    if (outside.status != ProjectLoader::Status::Damaged)
        failure("project outside the catalogue loaded");
    return 0;
}
