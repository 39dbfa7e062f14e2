/*
 * Builds a data file of more than 2 MB line by line from a plain model of projects and samples,
 * and checks the data store, the catalogue reader and the loader against it. Each test changes the
 * model the way an operation should change the file, such as removing a project or a sample or
 * appending a merged one. It then rebuilds the expected bytes with dataFile and compares them with
 * what the store wrote. Store ties a temporary folder, a scripted prompter and a TP together, with
 * the data file in place and the working file path set. Other tests change the file behind a
 * reader's back, or plant marker lines far in, and check that nothing is written or that the file
 * is found damaged.
 */
#include "AtomicFile.h"
#include "CatalogueReader.h"
#include "DataStoreFile.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TestSupport.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestDataFile::fiveDigits;

struct Sample
{
    QString serial;
    QString sampleNo;
};

struct Project
{
    QString number;
    QList<Sample> samples;
};

// A field value from the last three characters of the serial and a per-line number. Serial 00004,
// k = 2, n = 3 gives "004" and 17, so "00417"; k * 7 + n never repeats within a group, so a
// misplaced field changes the bytes.
QString field(const Sample &s, int k, int n)
{
    return QStringLiteral("%1%2").arg(s.serial.right(3)).arg(k * 7 + n);
}

// A data file made line by line here, independently of the program's writers: as the data store
// writes it (pads of as many blanks as row 1's serial and sample number have characters, plus
// extra) or, with sheet set, as a sheet writes its working file.
QByteArray dataFile(const QList<Project> &projects, int extra, bool sheet = false)
{
    QStringList lines;
    lines << (sheet ? TestDataFile::sheetCatalogueDescription()
                    : TestDataFile::storeCatalogueDescription())
          << TestDataFile::catalogueMarker();
    // Each project's data pointer is the 1-based number of its first data line. Each sample writes
    // six lines, so with ten samples per project the pointers run 1, 61, 121.
    qint64 pointer = 1;
    for (qsizetype p = 0; p < projects.size(); ++p) {
        lines << fiveDigits(p + 1) + QLatin1Char(':') + projects.at(p).number + QLatin1Char(',') +
                         fiveDigits(pointer) +
                         QString::fromUtf8(",2026-12-14,%1,2个土样,含水率,原始")
                                 .arg(projects.at(p).samples.size());
        pointer += 6 * projects.at(p).samples.size();
    }
    lines << (sheet ? TestDataFile::sheetDataDescription() : TestDataFile::storeDataDescription())
          << TestDataFile::dataMarker();
    qint64 line = 1;
    for (const Project &p : projects) {
        for (const Sample &s : p.samples) {
            for (int k = 0; k < 6; ++k) {
                // Only a group's first line carries the serial and sample number; its other five
                // carry pads in the store's layout, or nothing in a sheet's. Pads count
                // characters, so sample number 土0-0 with extra 1 gets five blanks.
                const QString pad1 = sheet ? QString() : QString(s.serial.size() + extra, u' ');
                const QString pad2 = sheet ? QString() : QString(s.sampleNo.size() + extra, u' ');
                // The placeholders take the specimen number 1 to 6, a box number, a field present
                // only on the first line, then the mass ending .1 and the mass ending .2, which
                // loadAProjectFarIn reads back as wet and dry mass.
                lines << fiveDigits(line++) + QLatin1Char(':') + (k == 0 ? s.serial : pad1) +
                                 QLatin1Char(',') + (k == 0 ? s.sampleNo : pad2) +
                                 QString::fromUtf8(",2个土样,%1,H%2,%3,%4.1,%5.2,含水率")
                                         .arg(k + 1)
                                         .arg(field(s, k, 1), k == 0 ? field(s, k, 2) : QString(),
                                              field(s, k, 3), field(s, k, 4));
            }
        }
    }
    lines << TestDataFile::endMarker();
    return gbkLines(lines);
}

// 600 projects of 10 samples: a file of more than 2 MB, more than the writer's buffer holds and
// long enough for runs of groups written straight from the file read. Some sample numbers are
// Chinese, whose pads count characters, not bytes.
QList<Project> largeFile()
{
    QList<Project> projects;
    for (int p = 0; p < 600; ++p) {
        Project project{QStringLiteral("GC%1").arg(p + 1, 4, 10, QLatin1Char('0')), {}};
        for (int g = 0; g < 10; ++g) {
            const QString prefix = g % 3 == 0 ? QString::fromUtf8("土") : QStringLiteral("T");
            project.samples << Sample{fiveDigits(g + 1),
                                      prefix + QStringLiteral("%1-%2").arg(p).arg(g)};
        }
        projects << project;
    }
    return projects;
}

const QString Main = QStringLiteral("WHSSJ.KU");
const QString Temp = QStringLiteral("Temp.KU");

// Members are built in declaration order, so the prompter and msgAnswer exist before tp takes
// them; the working file path is set, but no working file is created.
struct Store
{
    TempProgramFolder folder;
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    TP tp{prompter, msgAnswer};

    explicit Store(const QByteArray &main)
    {
        folder.put(Main, main);
        tp.MainPath = folder.file(Main);
        tp.TempPath = folder.file(Temp);
    }
};

} // namespace

// The data store, the loader and the catalogue reading on a data file of megabytes, against a
// file made independently line by line.
class TestLargeDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void readAsAWhole()
    {
        const QByteArray bytes = dataFile(largeFile(), 0);
        QVERIFY(bytes.size() > 2 * 1024 * 1024);
        TempProgramFolder folder;
        folder.put(Main, bytes);
        FileBytes read;
        QVERIFY(FileBytes::read(folder.file(Main), &read));
        QCOMPARE(read.view(), QByteArrayView(bytes));

        QString expected;
        QString error;
        QByteArray unused;
        // For a missing file, FileBytes must report the same error text that AtomicFile does.
        QVERIFY(!AtomicFile::read(folder.file(QStringLiteral("missing.KU")), &unused, &expected));
        QVERIFY(!FileBytes::read(folder.file(QStringLiteral("missing.KU")), &read, &error));
        QCOMPARE(error, expected);
    }

    void unchangedFileWrittenBackAsItWas()
    {
        const QByteArray bytes = dataFile(largeFile(), 0);
        TempProgramFolder folder;
        folder.put(Main, bytes);
        DataStoreFile file;
        QString error;
        QVERIFY2(DataStoreFile::read(folder.file(Main), &file, &error), qPrintable(error));
        // With nothing changed, both formatting with exact pads and writing a copy must give the
        // bytes back unchanged.
        QCOMPARE(file.catalogue.size(), 600);
        QCOMPARE(file.groupCount(), 6000);
        QCOMPARE(file.original(), QByteArrayView(bytes));
        QCOMPARE(file.format(DataStoreFile::Pads::Exact), bytes);
        QVERIFY2(file.write(folder.file(QStringLiteral("copy.KU")), DataStoreFile::Pads::Exact,
                            &error),
                 qPrintable(error));
        QCOMPARE(folder.bytes(QStringLiteral("copy.KU")), bytes);
    }

    void deletions_data()
    {
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("sample"); // -1: the whole project
        QTest::newRow("project in the middle") << 300 << -1;
        QTest::newRow("first project") << 0 << -1;
        QTest::newRow("last project") << 599 << -1;
        QTest::newRow("sample in the middle") << 300 << 4;
        QTest::newRow("last sample of the file") << 599 << 9;
    }
    void deletions()
    {
        QFETCH(int, project);
        QFETCH(int, sample);
        QList<Project> projects = largeFile();
        Store store(dataFile(projects, 0));
        // A negative sample removes the whole project; otherwise one sample goes and the catalogue
        // keeps its 600 entries.
        const TP::Result outcome =
                sample < 0 ? store.tp.DeleteGongCheng(project) : store.tp.DeleteTu(project, sample);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // The model gets the same change. dataFile then renumbers lines and recomputes pointers,
        // and the rewritten pads are expected one blank longer than the originals (extra 1).
        if (sample < 0)
            projects.remove(project);
        else
            projects[project].samples.remove(sample);
        QCOMPARE(outcome.catalogueSize, projects.size());
        QCOMPARE(store.folder.bytes(Main), dataFile(projects, 1));
    }

    void mergeAppends()
    {
        QList<Project> projects = largeFile();
        Store store(dataFile(projects, 0));
        // Forty samples go in a sheet-format working file, whose later group lines are left empty.
        // Merged without a single question, the new project must appear after the 600 in the
        // store's layout with no extra blank.
        Project fresh{QStringLiteral("NEW"), {}};
        for (int g = 0; g < 40; ++g)
            fresh.samples << Sample{fiveDigits(g + 1), QString::fromUtf8("新%1").arg(g)};
        store.folder.put(Temp, dataFile({fresh}, 0, true));
        const TP::Result outcome = store.tp.Unite();
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.questions, 0);
        projects << fresh;
        QCOMPARE(store.folder.bytes(Main), dataFile(projects, 0));
    }

    // Duplicates are asked about new project by new project, stored project by stored project,
    // new sample by new sample and stored sample by stored sample; those given up go.
    void mergeAsksInOrder()
    {
        QList<Project> projects = largeFile();
        auto name = [](QList<Project> &list, int p, const QStringList &numbers) {
            list[p].number = QStringLiteral("A");
            for (qsizetype s = 0; s < numbers.size(); ++s)
                list[p].samples[s].sampleNo = numbers.at(s);
        };
        // Projects 100 and 400 are renamed A, so both clash with the fresh A: project 100 holds K1
        // at samples 1 and 3 and K2 at 4, and project 400 holds K1 at 0.
        name(projects, 100,
             {QStringLiteral("X"), QStringLiteral("K1"), QStringLiteral("Y"), QStringLiteral("K1"),
              QStringLiteral("K2")});
        name(projects, 400, {QStringLiteral("K1"), QStringLiteral("Z")});
        Store store(dataFile(projects, 0));
        const Project fresh{
                QStringLiteral("A"),
                {{fiveDigits(1), QStringLiteral("K1")}, {fiveDigits(2), QStringLiteral("K2")}}};
        store.folder.put(Temp, dataFile({fresh}, 0, true));
        // Answers follow the order of the questions: Yes gives up project 100's K1 at 1, No keeps
        // its K1 at 3, Yes gives up its K2 at 4, and Yes gives up project 400's K1 at 0.
        for (const auto answer : {Prompter::Answer::Yes, Prompter::Answer::No,
                                  Prompter::Answer::Yes, Prompter::Answer::Yes})
            store.prompter.answer(answer);

        const TP::Result outcome = store.tp.Unite();

        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QStringList asked;
        for (const Prompter::Message &m : store.prompter.asked())
            asked << m.text;
        QCOMPARE(asked,
                 (QStringList{TP::duplicateQuestion(QStringLiteral("A"), QStringLiteral("K1")),
                              TP::duplicateQuestion(QStringLiteral("A"), QStringLiteral("K1")),
                              TP::duplicateQuestion(QStringLiteral("A"), QStringLiteral("K2")),
                              TP::duplicateQuestion(QStringLiteral("A"), QStringLiteral("K1"))}));
        QCOMPARE(outcome.deleted, 3);
        // Given up: project 100's K1 at 1 and K2 at 4, project 400's K1 at 0.
        projects[400].samples.remove(0);
        // Sample 4 is removed before sample 1, so the first removal does not shift the later
        // index.
        projects[100].samples.remove(4);
        projects[100].samples.remove(1);
        projects << fresh;
        // The fresh project comes last, and the rewritten file has pads one blank longer.
        QCOMPARE(store.folder.bytes(Main), dataFile(projects, 1));
    }

    // Another program changes the data file in its place between the reading and the rewrite:
    // nothing of what was read is written, and the file is left as that program left it.
    void fileChangedWhileReadIsNotWritten_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("cut short") << true;
        QTest::newRow("written over") << false;
    }
    void fileChangedWhileReadIsNotWritten()
    {
        QFETCH(bool, cut);
        const QByteArray bytes = dataFile(largeFile(), 0);
        TempProgramFolder folder;
        folder.put(Main, bytes);
        const QString path = folder.file(Main);
        // An hour back, so that the change moves the time of modification whatever its grain.
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        DataStoreFile file;
        QString error;
        QVERIFY2(DataStoreFile::read(path, &file, &error), qPrintable(error));
        QByteArray changed = bytes;
        // Cutting halves the file's size. Writing over replaces five bytes in the middle and keeps
        // the size, so only the content and the modification time differ.
        if (cut) {
            changed.truncate(bytes.size() / 2);
            QVERIFY(::truncate(QFile::encodeName(path).constData(), changed.size()) == 0);
        } else {
            changed.replace(bytes.size() / 2, 5, "XXXXX");
            QFile other(path);
            QVERIFY(other.open(QIODevice::ReadWrite));
            QVERIFY(other.seek(bytes.size() / 2));
            QCOMPARE(other.write("XXXXX"), qint64(5));
        }
        // Gives the write a change to put back, so that a write would really alter the file.
        file.deleteProject(300);
        QVERIFY(!file.write(path, DataStoreFile::Pads::OneMore, &error));
        QCOMPARE(error, FileBytes::changedMessage(path));
        QCOMPARE(folder.bytes(Main), changed);
        // The failed write must leave no working file behind in the folder.
        for (const QString &name : folder.allFiles().keys())
            QVERIFY2(!AtomicFile::isLeftover(name), qPrintable(name));
    }

    // The loader counts its way to a project far in and looks at every line that starts with
    // "[" on the way and after it: a marker line repeated anywhere makes the file damaged, other
    // lines that start with "[" do not.
    void loadPastBracketLines_data()
    {
        QTest::addColumn<int>("line"); // data line replaced, counted from 0
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a bracket line passed over") << 30000 << "[abc]" << false;
        QTest::newRow("catalogue marker passed over") << 30000 << "[目录]" << true;
        QTest::newRow("end marker passed over") << 6 << "[结束]" << true;
        QTest::newRow("data marker after the project") << 35990 << "[数据]" << true;
        QTest::newRow("a bracket line after the project") << 35990 << "[数据] " << false;
    }
    void loadPastBracketLines()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(bool, damaged);
        const QList<Project> projects = largeFile();
        QByteArray bytes = dataFile(projects, 0);
        TempProgramFolder folder;
        folder.put(Main, bytes);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Main), QString::fromUtf8("含水率"), Main);
        // The catalogue is read from the untouched file and reused after the change, so only the
        // loader sees the planted line.
        QCOMPARE(reading.status, CatalogueReader::Status::Read);

        const QByteArray dataMarker = gbkLines({TestDataFile::dataMarker()});
        // at starts after the data marker line and its line end, then skips line lines; the
        // replacement covers the line's text up to its CR and keeps the line end.
        qsizetype at = bytes.indexOf(dataMarker) + dataMarker.size();
        for (int n = 0; n < line; ++n)
            at = bytes.indexOf('\n', at) + 1;
        bytes.replace(at, bytes.indexOf('\r', at) - at, GbkText::encode(text));
        folder.put(Main, bytes);
        SJTable table;
        table.ToLineNumber();
        // Project 598 starts at data line 35880.
        const ProjectLoader::Result r =
                ProjectLoader::ReadFile(folder.file(Main), Main, reading.entries, 598, table);
        QCOMPARE(r.status == ProjectLoader::Status::Damaged, damaged);
        if (!damaged)
            QCOMPARE(r.GongChengNo, QStringLiteral("GC0599"));
    }

    void loadAProjectFarIn()
    {
        const QList<Project> projects = largeFile();
        TempProgramFolder folder;
        folder.put(Main, dataFile(projects, 0));
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Main), QString::fromUtf8("含水率"), Main);
        QCOMPARE(reading.status, CatalogueReader::Status::Read);
        QCOMPARE(reading.entries.size(), 600);
        // Project 598's pointer is 598 × 60 + 1 = 35881.
        QCOMPARE(reading.entries.at(598).DataPointer, fiveDigits(598 * 60 + 1));

        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result r =
                ProjectLoader::ReadFile(folder.file(Main), Main, reading.entries, 598, table);
        QVERIFY(r.status != ProjectLoader::Status::Damaged);
        QCOMPARE(r.GongChengNo, QStringLiteral("GC0599"));
        QCOMPARE(r.lineCount, 11);
        const Sample &s = projects.at(598).samples.at(9);
        // Row 9 is the project's tenth sample, and its columns are the six lines of its group.
        const SJItem &first = table.at(9, 0);
        QCOMPARE(first.SampleNo, s.sampleNo);
        QCOMPARE(first.BoxNo, QLatin1Char('H') + field(s, 0, 1));
        QCOMPARE(first.WetMass, field(s, 0, 3) + QStringLiteral(".1"));
        const SJItem &last = table.at(9, 5);
        // The group's last line holds only the pad, one blank per character of the sample number.
        QCOMPARE(last.SampleNo, QString(s.sampleNo.size(), u' '));
        QCOMPARE(last.SpecimenNo, QStringLiteral("6"));
        QCOMPARE(last.DryMass, field(s, 5, 4) + QStringLiteral(".2"));
        QCOMPARE(last.TestKind, QString::fromUtf8("含水率"));
        // No eleventh sample row is filled.
        QVERIFY(table.at(10, 0).SampleNo.isEmpty());

        // The last project's line counts 11 samples, one more than its lines hold: they reach one
        // line past "[结束]", and the file cannot be loaded.
        QByteArray bytes = dataFile(projects, 0);
        // The last project's catalogue line up to its sample count; its pointer is 599 × 60 + 1 =
        // 35941, so ",10," can only match the count.
        const QByteArray lastLine =
                "00600:GC0600," + fiveDigits(599 * 60 + 1).toLatin1() + ",2026-12-14,10,";
        QVERIFY(bytes.contains(lastLine));
        bytes.replace(lastLine, QByteArray(lastLine).replace(",10,", ",11,"));
        folder.put(Main, bytes);
        // The entries passed to the loader must say 11 as well, matching the changed file.
        QList<MLItem> longer = reading.entries;
        longer[599].SampleCount = QStringLiteral("11");
        // No ToLineNumber here: the table stays as constructed, and a damaged load must not fill
        // it.
        SJTable untouched;
        const ProjectLoader::Result damaged =
                ProjectLoader::ReadFile(folder.file(Main), Main, longer, 599, untouched);
        QCOMPARE(damaged.status, ProjectLoader::Status::Damaged);
        QVERIFY(untouched.at(0, 0).SampleNo.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLargeDataFile)
#include "tst_largedatafile.moc"
