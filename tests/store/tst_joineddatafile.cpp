/*
 * Crosses seven refused files with eleven operations in refused. Each row puts the file in a
 * temporary program folder beside a snapshot and a working file. It runs one catalogue read,
 * project load, store read, TP operation, project deletion or store, then compares every file in
 * the folder with what it held before. The catalogue that loads and deletions use comes from
 * reading the unjoined fixtures one by one, as a window would have shown it. descriptionLine feeds
 * variants of main.KU's description line to the line scanner, the catalogue head reader, the store
 * reader, the catalogue reader and the loader, and requires them all to agree.
 */
#include "CatalogueReader.h"
#include "DataFileLines.h"
#include "DataStoreFile.h"
#include "GbkText.h"
#include "ProjectDeletion.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QMap>
#include <QTest>

namespace {

// Bytes of a fixture kept under datafiles/; the files built below all start from these.
QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

// File names inside the temporary folder: the data file under test, a snapshot beside it and the
// working file. refused seeds all three, so a write to any of them shows in the final comparison.
const QString Data = QStringLiteral("WHSSJ.KU");
const QString Snapshot = QStringLiteral("Backup.HSL");
const QString Temp = QStringLiteral("Temp.KU");

// The catalogue a window showed before the two files were joined: both files' projects.
QList<MLItem> catalogueOf(const QStringList &names)
{
    QList<MLItem> entries;
    TempProgramFolder folder;
    // One folder serves all names: each fixture overwrites Data before its catalogue is read, and
    // entries are appended in the order of names, so {main.KU, temp-A-S2.KU} gives main's projects
    // first.
    for (const QString &name : names) {
        folder.put(Data, fixture(name));
        entries += CatalogueReader::ReadFile(folder.file(Data), QStringLiteral("k"), Data).entries;
    }
    return entries;
}

// The bytes without the data description line above "[数据]".
QByteArray withoutDataDescription(const QByteArray &bytes)
{
    // The marker is searched with line ends on both sides, so only a whole marker line matches; at
    // is the position of the CRLF before it.
    const QByteArray marker = "\r\n" + GbkText::encode(TestDataFile::dataMarker()) + "\r\n";
    const qsizetype at = bytes.indexOf(marker);
    // start is the first byte of the line above the marker, or 0 when no LF precedes it. mid(at +
    // 2) skips that CRLF, so the description line and its end both go and the marker line follows
    // the line before.
    const qsizetype start = bytes.lastIndexOf('\n', at - 1) + 1;
    return bytes.left(start) + bytes.mid(at + 2);
}

// main.KU with another line, or none, in place of its data description line, and its lines
// ended by LF alone when lf is set.
QByteArray withDataDescription(const QByteArray &line, bool lf = false)
{
    QByteArray bytes = fixture(QStringLiteral("main.KU"));
    const QByteArray marker = "\r\n" + GbkText::encode(TestDataFile::dataMarker()) + "\r\n";
    const qsizetype at = bytes.indexOf(marker);
    const qsizetype start = bytes.lastIndexOf('\n', at - 1) + 1;
    // Unlike withoutDataDescription, mid(at) keeps the CRLF before the marker, so line replaces
    // only the description text; an empty line leaves an empty line in its place.
    bytes = bytes.left(start) + line + bytes.mid(at);
    // Replaces every CRLF in the file, not only those around the marker.
    return lf ? bytes.replace("\r\n", "\n") : bytes;
}

// Saves a one-sample project A of the first test kind with a fixed time and date format, and
// returns the store's outcome.
ProjectStore::Result store()
{
    SJTable table;
    table.ToLineNumber();
    table.at(0, 0).SampleNo = QStringLiteral("S7");
    table.at(0, 0).WetMass = QStringLiteral("13.01");
    ProjectStore::Request request;
    request.kind = &TestKinds::kind(0);
    request.GongChengNo = QStringLiteral("A");
    request.Date = QStringLiteral("2024-03-07");
    request.ParallelCount = QString::fromUtf8("2个土样");
    request.State = QString::fromUtf8("原始");
    request.table = &table;
    request.lineCount = 2;
    ScriptedPrompter prompter;
    qint32 msgAnswer = 0;
    return ProjectStore::SaveAs(request, prompter, msgAnswer,
                                QDateTime(QDate(2024, 3, 7), QTime(9, 5, 7)),
                                QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// A data file joined from two data files, or with a marker line twice otherwise, or without its
// data description line above "[数据]": every reader refuses it and no operation changes it, byte
// for byte.
class TestJoinedDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void refused_data()
    {
        // Seven files times eleven operations give 77 rows named "file, op".
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("op");
        const QByteArray main = fixture(QStringLiteral("main.KU"));
        const QByteArray temp = fixture(QStringLiteral("temp-A-S2.KU"));
        const QByteArray endLine = gbkLines({TestDataFile::endMarker()});
        const QString mainKU = QStringLiteral("main.KU");
        const QString tempKU = QStringLiteral("temp-A-S2.KU");
        // Each refused file with the fixtures it was made of, which are read separately to give
        // the shown catalogue. "The first cut before its end" stops main just before its end
        // marker line, so temp's markers follow main's data unclosed.
        const struct
        {
            const char *name;
            QByteArray bytes;
            QStringList parts;
        } files[] = {
                {"two data files", main + temp, {mainKU, tempKU}},
                {"two data files the other way", temp + main, {tempKU, mainKU}},
                {"one data file twice", main + main, {mainKU, mainKU}},
                {"the first cut before its end",
                 main.left(main.indexOf(endLine)) + temp,
                 {mainKU, tempKU}},
                {"end marker twice", main + endLine, {mainKU}},
                // Every reader would take B's catalogue line for the description.
                {"no data description line", withoutDataDescription(main), {mainKU}},
                // The catalogue reader would take it for an empty catalogue and delete the file.
                {"one project, no data description line", withoutDataDescription(temp), {tempKU}},
        };
        // An operation is a name and up to two indexes separated by blanks, split apart in
        // refused.
        const char *ops[] = {"catalogue",         "load",         "read",
                             "DeleteTu 0 0",      "DeleteTu 1 0", "DeleteGongCheng 0",
                             "DeleteGongCheng 1", "Unite",        "UniteReplacing 0",
                             "project deletion",  "store"};
        for (const auto &file : files) {
            for (const char *op : ops)
                QTest::addRow("%s, %s", file.name, op)
                        << file.bytes << file.parts << QString::fromLatin1(op);
        }
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, parts);
        QFETCH(QString, op);
        // Guards the rows themselves: each file must be one the plain scans already flag, by a
        // repeated marker or a missing description.
        QVERIFY(!DataFileLines::repeatedMarker(bytes).isEmpty() ||
                DataFileLines::lacksDataDescription(bytes));
        // What a window showed before the join; loads and the project deletion take their indexes
        // and entries from it, so it must not be empty.
        const QList<MLItem> shown = catalogueOf(parts);
        QVERIFY(!shown.isEmpty());

        TempProgramFolder folder;
        folder.put(Data, bytes);
        folder.put(Snapshot, fixture(QStringLiteral("expected-deletegc-0.KU")));
        folder.put(Temp, fixture(QStringLiteral("temp-C-S2.KU")));
        const QMap<QString, QByteArray> before = folder.allFiles();
        ScriptedPrompter prompter;
        qint32 msgAnswer = 0;
        TP tp(prompter, msgAnswer);
        tp.MainPath = folder.file(Data);
        tp.TempPath = folder.file(Temp);
        const QStringList words = op.split(QLatin1Char(' '));
        // Absent or non-numeric words give 0, so "Unite" and "project deletion" run with a = b =
        // 0, and "DeleteGongCheng 1" with b = 0.
        const int a = words.value(1).toInt();
        const int b = words.value(2).toInt();
        QStringList goneAfter;

        if (op == u"catalogue") {
            const CatalogueReader::Reading reading =
                    CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
            QCOMPARE(reading.status, CatalogueReader::Status::Damaged);
            QCOMPARE(reading.message, TestDataFile::damagedMessage(Data));
            QList<MLItem> list = shown;
            // ShowML on a damaged reading must empty the list even though it held the shown
            // entries.
            CatalogueReader::ShowML(reading, list);
            QVERIFY(list.isEmpty());
        } else if (op == u"load") {
            // Every shown entry, from each part of the joined file, must be refused and must leave
            // the table's first cell empty.
            for (int e = 0; e < shown.size(); ++e) {
                SJTable table;
                table.ToLineNumber();
                const ProjectLoader::Result loaded =
                        ProjectLoader::ReadFile(folder.file(Data), Data, shown, e, table);
                QVERIFY2(loaded.status == ProjectLoader::Status::Damaged,
                         qPrintable(QString::number(e)));
                QCOMPARE(loaded.message, TestDataFile::damagedMessage(Data));
                QVERIFY(table.at(0, 0).SampleNo.isEmpty());
            }
        } else if (op == u"read") {
            DataStoreFile file;
            QString why;
            QVERIFY(!DataStoreFile::read(folder.file(Data), &file, &why));
            QVERIFY(why.contains(QString::fromUtf8("数据文件已损坏")));
        } else {
            TP::Result outcome;
            if (words.first() == u"DeleteTu") {
                outcome = tp.DeleteTu(a, b);
            } else if (words.first() == u"DeleteGongCheng") {
                outcome = tp.DeleteGongCheng(a);
            } else if (op == u"Unite") {
                outcome = tp.Unite();
            } else if (words.first() == u"UniteReplacing") {
                outcome = tp.UniteReplacing(a);
            } else if (op == u"project deletion") {
                outcome =
                        ProjectDeletion::deleteProject(TestKinds::kind(0), {0, shown.first()}, tp);
            } else {
                const ProjectStore::Result stored = store();
                outcome.ok = stored.ok;
                outcome.message = stored.message;
                // The store removes its working file whatever happens.
                goneAfter << Temp;
            }
            QVERIFY(!outcome.ok);
            QVERIFY(!outcome.message.isEmpty());
        }

        // The store's working file is the only file allowed to disappear; everything else, the
        // data file above all, must match the snapshot taken before the operation.
        QMap<QString, QByteArray> expected = before;
        for (const QString &name : goneAfter)
            expected.remove(name);
        QCOMPARE(folder.allFiles(), expected);
        QCOMPARE(folder.bytes(Data), bytes);
        // No operation may ask anything before refusing.
        QCOMPARE(prompter.asked().size(), 0);
    }

    // The line above "[数据]" as every reader judges it while it reads the file: a catalogue line
    // there (a number before its ":", five "," or more after it) makes the file damaged, as
    // the plain scan of the whole file says; any other line is a description.
    void descriptionLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lacking");
        const QByteArray store = GbkText::encode(TestDataFile::storeDataDescription());
        const QByteArray c = GbkText::encode(
                QString::fromUtf8("00003:C,00019,2024-03-07,1,1个土样,含水率,原始"));
        // Rows where lacking is false must read like main.KU itself; rows where it is true must be
        // refused by every reader.
        QTest::newRow("a description") << withDataDescription(store) << false;
        QTest::newRow("a description, LF line ends") << withDataDescription(store, true) << false;
        QTest::newRow("an empty line") << withDataDescription("") << false;
        QTest::newRow("a catalogue line") << withDataDescription(c) << true;
        QTest::newRow("a catalogue line, LF line ends") << withDataDescription(c, true) << true;
        // Blanks around the number still make a catalogue line, while four commas, a missing
        // number or a number followed by a letter do not.
        QTest::newRow("blanks around the number")
                << withDataDescription(" 3 :C,00019,d,1,p,k") << true;
        QTest::newRow("four commas") << withDataDescription("3:C,00019,d,1,p") << false;
        QTest::newRow("no number") << withDataDescription(":C,00019,d,1,p,k") << false;
        QTest::newRow("a number and a letter")
                << withDataDescription("3a:C,00019,d,1,p,k") << false;
        QTest::newRow("a description with a colon and commas")
                << withDataDescription(store + ":a,b,c,d,e") << false;
        // Only a whole marker line counts: the first line starting with the marker does not.
        const QByteArray notWhole = GbkText::encode(TestDataFile::dataMarker()) + "x";
        QTest::newRow("a line that starts as the marker") << withDataDescription(notWhole) << false;
        QTest::newRow("the marker, CR and more")
                << withDataDescription(GbkText::encode(TestDataFile::dataMarker()) + "\rx")
                << false;
        // notWhole has no line end, so it joins main.KU's first line; the judgment of the line
        // above the real marker must not change because of it.
        QTest::newRow("a first line that starts as the marker, a description")
                << notWhole + withDataDescription(store) << false;
        QTest::newRow("a first line that starts as the marker, a catalogue line")
                << notWhole + withDataDescription(c) << true;
        // With the marker on the first line there is no line above it at all, which counts as
        // lacking.
        QTest::newRow("the marker on the first line")
                << gbkLines({TestDataFile::dataMarker(), QStringLiteral("00001:"),
                             TestDataFile::endMarker()})
                << true;
    }

    void descriptionLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lacking);
        // The line scan, the catalogue head, the store reader's message and, below, the catalogue
        // reader and the loader must all give the same judgment.
        QCOMPARE(DataFileLines::lacksDataDescription(bytes), lacking);
        QCOMPARE(CatalogueReader::readHead(bytes).lacksDescription, lacking);

        TempProgramFolder folder;
        folder.put(Data, bytes);
        DataStoreFile file;
        QString why;
        const bool read = DataStoreFile::read(folder.file(Data), &file, &why);
        QCOMPARE(why.contains(QString::fromUtf8("[数据]前缺少说明行")), lacking);
        const CatalogueReader::Reading reading =
                CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
        SJTable table;
        table.ToLineNumber();
        const ProjectLoader::Result loaded = ProjectLoader::ReadFile(
                folder.file(Data), Data, catalogueOf({QStringLiteral("main.KU")}), 0, table);
        // No reading may change the file, whether it is damaged or not.
        QCOMPARE(folder.bytes(Data), bytes);
        if (lacking) {
            QVERIFY(!read);
            QCOMPARE(reading.status, CatalogueReader::Status::Damaged);
            QCOMPARE(loaded.status, ProjectLoader::Status::Damaged);
            QVERIFY(table.at(0, 0).SampleNo.isEmpty());
            return;
        }
        QVERIFY2(read, qPrintable(why));
        // A readable variant must give main.KU's two catalogue entries and load the first project,
        // whose second sample row holds S2.
        QCOMPARE(file.catalogue.size(), 2);
        QCOMPARE(reading.status, CatalogueReader::Status::Read);
        QCOMPARE(reading.entries, catalogueOf({QStringLiteral("main.KU")}));
        QVERIFY(loaded.status != ProjectLoader::Status::Damaged);
        QCOMPARE(table.at(1, 0).SampleNo, QStringLiteral("S2"));
    }
};

QTEST_GUILESS_MAIN(TestJoinedDataFile)
#include "tst_joineddatafile.moc"
