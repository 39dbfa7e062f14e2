#include "CatalogueReader.h"
#include "DataFileLines.h"
#include "DataLines.h"
#include "DataStoreFile.h"
#include "FuzzFolder.h"
#include "GbkText.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

// Damaged data files through the data store. The first four bytes choose the call:
//   0  call: DeleteTu, DeleteGongCheng, Unite, UniteReplacing (modulo 4)
//   1  project index (modulo 8, minus one)
//   2  sample index (modulo 8, minus one)
//   3  bit 0: IsUnCover; bits 1-7: the answers to the first seven duplicate questions (1: Yes)
// The rest is the data file; what follows a line "--Temp.KU--" is the working file of a merge,
// otherwise the merge gets a sound two-sample working file for the data file's first project.
// A file with a marker line twice, or without its data description line, is refused. A call on a
// file the shape check refuses must fail and leave the file byte for byte; the working file is
// never changed; a file written must read again, through the data store, the catalogue and the
// project loader, with the projects and samples the call leaves.

namespace {

const char *const Target = "data store";

[[noreturn]] void failure(const char *what, const QString &detail = QString())
{
    FuzzFolder::failure(Target, what, detail);
}

// The texts of a file that a call must keep: per project its catalogue fields besides the line
// number, the data pointer and the sample count, and per sample group the fields of its rows that a
// rewrite keeps (row 0 whole, the rows after it without serial and sample number).
struct Model
{
    QList<QStringList> projects;
    QList<qint64> first;
    QList<qint64> count;
    QStringList groups;
};

Model modelOf(const DataStoreFile &file)
{
    Model m;
    for (qsizetype p = 0; p < file.catalogue.size(); ++p) {
        const MLRecord &r = file.catalogue.at(p);
        QStringList texts{r.GongChengNo, r.Date, r.ParallelCount, r.TestKind, r.State};
        // A catalogue line is rewritten from its text, each field trimmed of blanks: bytes that
        // are no GBK come back as "?".
        for (QString &text : texts)
            text = TextRoutines::trimBlanks(GbkText::decode(GbkText::encode(text)));
        m.projects << texts;
        // The pointer as the shape check took it: the number its text starts with.
        m.first << (qint64(TextRoutines::leadingNumber(r.DataPointer)) - 1) / DataStoreFile::Slots;
        m.count << file.sampleCount(int(p));
    }
    for (qsizetype g = 0; g < file.groupCount(); ++g) {
        QString text;
        for (int k = 0; k < DataStoreFile::Slots; ++k) {
            const SJRecord r = file.record(g, k);
            if (k == 0)
                text += r.Serial + QLatin1Char('|') + r.SampleNo + QLatin1Char('|');
            text += QStringList{r.ParallelCount, r.SpecimenNo, r.BoxNo,   r.Depth,
                                r.WetMass,       r.DryMass,    r.TestKind}
                            .join(QLatin1Char('|')) +
                    QLatin1Char('\n');
        }
        m.groups << text;
    }
    return m;
}

void removeProject(Model &m, qsizetype p)
{
    const qint64 first = m.first.at(p);
    const qint64 count = m.count.at(p);
    m.groups.remove(first, count);
    m.projects.remove(p);
    m.first.remove(p);
    m.count.remove(p);
    for (qsizetype q = p; q < m.first.size(); ++q)
        m.first[q] -= count;
}

void removeSample(Model &m, qsizetype p, qint64 s)
{
    m.groups.remove(m.first.at(p) + s);
    --m.count[p];
    for (qsizetype q = p + 1; q < m.first.size(); ++q)
        --m.first[q];
}

void append(Model &m, const Model &other)
{
    const qint64 groups = m.groups.size();
    m.projects += other.projects;
    for (qint64 first : other.first)
        m.first << first + groups;
    m.count += other.count;
    m.groups += other.groups;
}

QStringList projectGroups(const Model &m, qsizetype p)
{
    return m.groups.mid(m.first.at(p), m.count.at(p));
}

// A sound working file of two samples for the data file's first project: one with the key of
// its first stored sample, so the merge finds a duplicate, and one new.
QByteArray workingFile(const DataStoreFile &main)
{
    QString projectNo = QStringLiteral("P");
    QString sampleNo = QStringLiteral("S1");
    QString parallel = QString::fromUtf8("2个土样");
    QString kind = QString::fromUtf8("含水率");
    if (!main.catalogue.isEmpty() && main.sampleCount(0) > 0) {
        const SJRecord r = main.record(main.firstGroup(0), 0);
        projectNo = main.catalogue.at(0).GongChengNo;
        sampleNo = r.SampleNo;
        parallel = r.ParallelCount;
        kind = r.TestKind;
    }
    projectNo = TestDataFile::cleanField(projectNo);
    sampleNo = TestDataFile::cleanField(sampleNo);
    parallel = TestDataFile::cleanField(parallel);
    kind = TestDataFile::cleanField(kind);
    QStringList data;
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < DataStoreFile::Slots; ++k) {
            const bool first = k == 0;
            data << TestDataFile::fiveDigits(g * DataStoreFile::Slots + k + 1) + QLatin1Char(':') +
                            (first ? TestDataFile::fiveDigits(g + 1) : QString()) +
                            QLatin1Char(',') +
                            (first ? (g == 0 ? sampleNo : sampleNo + QStringLiteral("-new"))
                                   : QString()) +
                            QLatin1Char(',') + parallel + QLatin1Char(',') +
                            QString::number(k + 1) + QStringLiteral(",H,,1.5,1.2,") + kind;
        }
    }
    const QString catalogue = projectNo + QStringLiteral(",00001,2026-12-14,2,") + parallel +
                              QLatin1Char(',') + kind + QString::fromUtf8(",原始");
    return GbkText::joinLines(TestDataFile::wholeFile(catalogue, data));
}

// A file the data store wrote must read again everywhere the program reads data files.
void checkWritten(const FuzzFolder &folder, const QString &name, const DataStoreFile &written)
{
    const QByteArray bytes = folder.bytes(name);
    const QString copy = QStringLiteral("copy.KU");
    folder.put(copy, bytes);
    const CatalogueReader::Reading reading =
            CatalogueReader::ReadFile(folder.file(copy), QStringLiteral("k"), copy);
    if (written.catalogue.isEmpty()) {
        if (reading.status != CatalogueReader::Status::EmptyDeleted)
            failure("written file of no project not taken as empty", reading.message);
        return;
    }
    if (reading.status != CatalogueReader::Status::Read)
        failure("written file refused by the catalogue reading", reading.message);
    if (reading.entries.size() != written.catalogue.size())
        failure("catalogue reading counts other projects");
    for (int e = 0; e < reading.entries.size(); ++e) {
        if (written.sampleCount(e) >= SJTable::Groups)
            continue;
        SJTable table;
        const ProjectLoader::Result loaded =
                ProjectLoader::ReadFile(folder.file(copy), copy, reading.entries, e, table);
        if (loaded.status == ProjectLoader::Status::Damaged)
            failure("written project refused by the loader", QString::number(e));
        if (loaded.lineCount != written.sampleCount(e) + 1)
            failure("loader counts other samples", QString::number(e));
    }
    if (folder.bytes(copy) != bytes)
        failure("reading changed the file");
}

// The data lines of a sound file rewritten unchanged, written field by field from what fields
// cuts: the rewrite's copies of whole lines and groups must come to the same bytes.
QByteArray fieldByField(const QByteArray &file, int extra)
{
    const QList<QByteArrayView> lines = DataFileLines::split(file);
    const QByteArray dataMarker = GbkText::encode(TestDataFile::dataMarker());
    const QByteArray endMarker = GbkText::encode(TestDataFile::endMarker());
    qsizetype at = 0;
    while (lines.at(at) != dataMarker)
        ++at;
    QByteArray out;
    for (++at; lines.at(at) != endMarker; at += DataStoreFile::Slots) {
        std::array<DataLines::Fields, DataStoreFile::Slots> f;
        for (int k = 0; k < DataStoreFile::Slots; ++k)
            f[size_t(k)] = *DataLines::fields(lines.at(at + k));
        const QByteArray pads[] = {QByteArray(DataLines::characters(f[0].field[0]) + extra, ' '),
                                   QByteArray(DataLines::characters(f[0].field[1]) + extra, ' ')};
        for (int k = 0; k < DataStoreFile::Slots; ++k) {
            out += f[size_t(k)].lineNo.toByteArray() + ':';
            for (size_t i = 0; i < 9; ++i) {
                out += i < 2 && k > 0 ? pads[i] : f[size_t(k)].field[i].toByteArray();
                out += i < 8 ? "," : "\r\n";
            }
        }
    }
    return out;
}

QByteArray dataSection(const QByteArray &file)
{
    const QByteArray start = GbkText::encode(TestDataFile::dataMarker()) + "\r\n";
    const qsizetype from = file.indexOf(start) + start.size();
    return file.mid(from, file.lastIndexOf(GbkText::encode(TestDataFile::endMarker())) - from);
}

} // namespace

long fuzzAcceptedInputs = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 200000)
        return 0;
    static const FuzzFolder folder;
    const int call = data[0] % 4;
    const int p = data[1] % 8 - 1;
    const int s = data[2] % 8 - 1;
    const bool unCover = data[3] & 1;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 4, qsizetype(size) - 4);
    const QByteArray separator("--Temp.KU--\r\n");
    const qsizetype split = rest.indexOf(separator);
    const QByteArray mainBytes = split < 0 ? rest : rest.left(split);

    DataStoreFile main;
    QString mainWhy;
    const bool mainSound = DataStoreFile::parse(mainBytes, &main, &mainWhy);
    const bool repeated = !DataFileLines::repeatedMarker(mainBytes).isEmpty();
    if (mainSound && repeated)
        failure("file with a repeated marker line taken");
    // The reading judges the line above "[数据]" as it passes it, as the whole file's bytes do.
    const bool lacking = DataFileLines::lacksDataDescription(mainBytes);
    if (mainSound && lacking)
        failure("file without its data description line taken");
    if (!repeated && mainWhy.contains(QString::fromUtf8("[数据]前缺少说明行")) != lacking)
        failure("line above the data marker judged otherwise than in the whole file", mainWhy);
    const QByteArray tempBytes = split < 0 ? workingFile(main) : rest.mid(split + separator.size());
    DataStoreFile temp;
    const bool tempSound = DataStoreFile::parse(tempBytes, &temp);

    // A file read and written unchanged reads again as the same file.
    if (mainSound) {
        ++fuzzAcceptedInputs;
        const QByteArray once = main.format(DataStoreFile::Pads::Exact);
        DataStoreFile again;
        QString why;
        if (!DataStoreFile::parse(once, &again, &why))
            failure("rewritten file refused", why);
        if (again.format(DataStoreFile::Pads::Exact) != once)
            failure("second rewrite differs");
        if (modelOf(again).groups != modelOf(main).groups)
            failure("rewrite changed the samples");
        if (dataSection(once) != fieldByField(mainBytes, 0) ||
            dataSection(main.format(DataStoreFile::Pads::OneMore)) != fieldByField(mainBytes, 1))
            failure("rewrite's data lines differ from those cut field by field");
    }

    const QString mainName = QStringLiteral("WHSSJ.KU");
    const QString tempName = QStringLiteral("Temp.KU");
    folder.put(mainName, mainBytes);
    folder.put(tempName, tempBytes);
    ScriptedPrompter prompter;
    for (int i = 1; i < 8; ++i)
        prompter.answer((data[3] >> i) & 1 ? Prompter::Answer::Yes : Prompter::Answer::No);
    qint32 msgAnswer = 0;
    TP tp(prompter, msgAnswer);
    tp.MainPath = folder.file(mainName);
    tp.TempPath = folder.file(tempName);
    tp.IsUnCover = unCover;
    TP::Result outcome;
    switch (call) {
    case 0:
        outcome = tp.DeleteTu(p, s);
        break;
    case 1:
        outcome = tp.DeleteGongCheng(p);
        break;
    case 2:
        outcome = tp.Unite();
        break;
    default:
        outcome = tp.UniteReplacing(p);
        break;
    }
    const bool merge = call >= 2;
    if (folder.bytes(tempName) != tempBytes)
        failure("working file changed");
    if (!outcome.ok) {
        if (folder.bytes(mainName) != mainBytes)
            failure("failed call changed the file", outcome.message);
        if (outcome.message.isEmpty())
            failure("failure without a reason");
        return 0;
    }
    if (!mainSound)
        failure("call wrote over a damaged data file");
    if (merge && !tempSound)
        failure("merge took a damaged working file");

    DataStoreFile written;
    QString why;
    if (!DataStoreFile::read(folder.file(mainName), &written, &why))
        failure("written file refused", why);
    if (written.catalogue.size() != outcome.catalogueSize)
        failure("catalogue size reported wrongly");
    checkWritten(folder, mainName, written);

    const Model before = modelOf(main);
    const Model after = modelOf(written);
    Model expected = before;
    if (call == 0) {
        if (before.count.at(p) > 1)
            removeSample(expected, p, s);
        else
            removeProject(expected, p);
    } else if (call == 1) {
        removeProject(expected, p);
    } else {
        const Model added = modelOf(temp);
        if (unCover || outcome.deleted == 0) {
            append(expected, added);
            if (call == 3 && p >= 0)
                removeProject(expected, p);
        } else {
            // The merge gave up stored samples: the new projects come last as they were, and
            // the stored ones lost exactly that many samples.
            const qsizetype n = added.projects.size();
            const qsizetype total = after.projects.size();
            if (total < n)
                failure("merge lost new projects");
            for (qsizetype t = 0; t < n; ++t) {
                if (after.projects.at(total - n + t) != added.projects.at(t) ||
                    projectGroups(after, total - n + t) != projectGroups(added, t))
                    failure("merge changed a new project");
            }
            if (call == 2 &&
                after.groups.size() != before.groups.size() + added.groups.size() - outcome.deleted)
                failure("merge gave up other samples than it says");
            return 0;
        }
    }
    if (after.projects != expected.projects)
        failure("projects other than the call's");
    // Compared element by element: the list comparison of Qt hands memcmp a null pointer for an
    // empty list.
    if (!std::ranges::equal(after.count, expected.count) ||
        !std::ranges::equal(after.first, expected.first))
        failure("counts other than the call's");
    if (after.groups != expected.groups)
        failure("samples other than the call's");
    return 0;
}
