#include "AtomicFile.h"
#include "AutoSaveRecovery.h"
#include "CatalogueReader.h"
#include "FileBytes.h"
#include "GbkText.h"
#include "KindFiles.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "SnapshotRestore.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using TestDataFile::fiveDigits;

const QString Data = QStringLiteral("WHSSJ.KU");
constexpr int Projects = 5;
constexpr int Samples = 500;
// The project opened in the races: the fourth, whose lines lie in the file's second half.
constexpr int Chosen = 3;

// A data file of five projects of 500 samples each, made line by line here. Lines of every shape
// the readers cut: short ones, ones whose fields reach past their first 64 bytes, Chinese text,
// blanks around fields, empty rows.
QByteArray dataFile(int projects = Projects, int samples = Samples,
                    const QString &number = QStringLiteral("P"))
{
    QStringList lines;
    lines << TestDataFile::storeCatalogueDescription() << TestDataFile::catalogueMarker();
    for (int p = 0; p < projects; ++p) {
        lines << fiveDigits(p + 1) + QLatin1Char(':') + number + QString::number(p + 1) +
                         QLatin1Char(',') + fiveDigits(qint64(p) * samples * 6 + 1) +
                         QString::fromUtf8(",2026-12-14,%1,2个土样,含水率,原始").arg(samples);
    }
    lines << TestDataFile::storeDataDescription() << TestDataFile::dataMarker();
    qint64 line = 1;
    for (int p = 0; p < projects; ++p) {
        for (int s = 0; s < samples; ++s) {
            const QString serial = fiveDigits(s + 1);
            const QString sampleNo =
                    s % 7 == 0 ? QString::fromUtf8("土样%1-%2长编号的土样编号").arg(p + 1).arg(s)
                               : QStringLiteral("S%1-%2").arg(p + 1).arg(s);
            for (int k = 0; k < 6; ++k) {
                QString text = fiveDigits(line++) + QLatin1Char(':');
                if (k == 3 && s % 5 == 0) {
                    lines << text;
                    continue;
                }
                text += (k == 0 ? serial : QStringLiteral(" ")) + QLatin1Char(',') +
                        (k == 0 ? sampleNo : QStringLiteral(" ")) +
                        QString::fromUtf8(",2个土样,%1,盒%2 ,%3,%4.25,%5.5,含水率")
                                .arg(k + 1)
                                .arg(s * 6 + k)
                                .arg(k)
                                .arg(30 + s % 50)
                                .arg(20 + s % 40);
                lines << text;
            }
        }
    }
    lines << TestDataFile::endMarker();
    return gbkLines(lines);
}

// Another program that writes over a file in its place, as cp or a file manager copying a file
// over it does: the file cut short at cut (half its size), then the rest written back, again and
// again until stopped, when it is whole again. It keeps the file it opened: a file that takes the
// name by a rename is left alone.
class Overwriter
{
public:
    Overwriter(const QString &path, const QByteArray &bytes, qsizetype cut)
        : m_bytes(bytes)
        , m_cut(cut)
        , m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY))
    {
        if (m_fd < 0)
            qFatal("cannot open %s", qPrintable(path));
        m_thread = std::thread([this] { run(); });
    }
    ~Overwriter()
    {
        m_stop.store(true);
        m_thread.join();
        ::close(m_fd);
    }
    Overwriter(const Overwriter &) = delete;
    Overwriter &operator=(const Overwriter &) = delete;

private:
    void run()
    {
        while (!m_stop.load()) {
            if (::ftruncate(m_fd, m_cut) != 0)
                qFatal("ftruncate failed");
            const char *from = m_bytes.constData() + m_cut;
            for (qsizetype at = m_cut; at < m_bytes.size();) {
                const ssize_t n = ::pwrite(m_fd, from, size_t(m_bytes.size() - at), at);
                if (n <= 0)
                    qFatal("pwrite failed");
                at += n;
                from += n;
            }
        }
    }

    const QByteArray m_bytes;
    const qsizetype m_cut;
    const int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Where the races cut the file: half its size, or at the start of a line of the file.
qsizetype cutAt(const QByteArray &bytes, const QString &where)
{
    if (where.isEmpty())
        return bytes.size() / 2;
    const qsizetype at = bytes.indexOf(GbkText::encode(QStringLiteral("\r\n") + where));
    if (at < 0)
        qFatal("no line %s", qPrintable(where));
    return at + 2;
}

// Where the races cut their file: "" for half its size, else the line that starts with it.
void cutPoints(const QString &within, const QString &line, int halfRounds = 300)
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<int>("rounds");
    QTest::newRow("half") << QString() << halfRounds;
    QTest::newRow(qPrintable(within)) << line << 60;
}

// A table as a sheet creates it before a load.
SJTable numberedTable()
{
    SJTable table;
    table.ToLineNumber();
    return table;
}

// The groups a load of the chosen project may fill, and one more.
bool sameTable(const SJTable &a, const SJTable &b)
{
    for (int g = 0; g <= Samples; ++g) {
        for (int r = 0; r < SJTable::Rows; ++r) {
            if (!(a.at(g, r) == b.at(g, r)))
                return false;
        }
    }
    return true;
}

// Steps of the writes of the program that another program's write over a file is put into, so
// that it comes between the reading and the rename every time.
class OverwriteDuring
{
public:
    // At the first Write step of a write that replaces target, victim is written over.
    OverwriteDuring(const QString &target, const QString &victim)
    {
        AtomicFile::setFault([target, victim, done = std::make_shared<bool>(false)](
                                     AtomicFile::Step at, const QString &replaced) {
            if (at == AtomicFile::Step::Write && replaced == target && !*done) {
                *done = true;
                QFile file(victim);
                if (file.open(QIODevice::ReadWrite) && file.seek(file.size() / 2))
                    file.write("XXXXX");
            }
            return 0;
        });
    }
    ~OverwriteDuring() { AtomicFile::setFault({}); }
    OverwriteDuring(const OverwriteDuring &) = delete;
    OverwriteDuring &operator=(const OverwriteDuring &) = delete;
};

qint64 peakMemoryKb()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Readers of data files that another program writes over in their place while they are read:
// each reading is whole or refused, and nothing of a torn one reaches a sheet or a file.
class TestTornReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void loaderWholeOrRefused_data()
    {
        // The fourth project's 250th sample.
        cutPoints(QStringLiteral("within the project"), fiveDigits(3 * Samples * 6 + 250 * 6 + 1));
    }
    void loaderWholeOrRefused()
    {
        QFETCH(QString, cut);
        QFETCH(int, rounds);
        TempProgramFolder folder;
        const QByteArray bytes = dataFile();
        folder.put(Data, bytes);
        const QString path = folder.file(Data);
        const CatalogueReader::Reading catalogue =
                CatalogueReader::ReadFile(path, QString::fromUtf8("含水率"), Data);
        QCOMPARE(catalogue.status, CatalogueReader::Status::Read);
        SJTable whole = numberedTable();
        const ProjectLoader::Result expected =
                ProjectLoader::ReadFile(path, Data, catalogue.entries, Chosen, whole);
        QCOMPARE(expected.status, ProjectLoader::Status::Loaded);
        QCOMPARE(expected.lineCount, Samples + 1);
        const SJTable untouched = numberedTable();

        int loaded = 0;
        int refused = 0;
        {
            Overwriter other(path, bytes, cutAt(bytes, cut));
            // One table for all rounds, the groups a load may fill put back before each.
            SJTable table = numberedTable();
            for (int round = 0; round < rounds; ++round) {
                for (int g = 0; g <= Samples; ++g) {
                    for (int row = 0; row < SJTable::Rows; ++row)
                        table.at(g, row) = untouched.at(g, row);
                }
                const ProjectLoader::Result r =
                        ProjectLoader::ReadFile(path, Data, catalogue.entries, Chosen, table);
                if (r.status == ProjectLoader::Status::Loaded) {
                    ++loaded;
                    QCOMPARE(r.GongChengNo, expected.GongChengNo);
                    QCOMPARE(r.lineCount, expected.lineCount);
                    QVERIFY(r.samples == expected.samples);
                    QVERIFY2(sameTable(table, whole), qPrintable(QString::number(round)));
                } else {
                    ++refused;
                    QVERIFY(r.status == ProjectLoader::Status::Damaged ||
                            r.status == ProjectLoader::Status::Changed);
                    QVERIFY2(sameTable(table, untouched), qPrintable(QString::number(round)));
                }
            }
        }
        qInfo("loaded %d, refused %d", loaded, refused);
        QCOMPARE(folder.bytes(Data), bytes);
    }

    void catalogueWholeOrRefused_data()
    {
        cutPoints(QStringLiteral("within the catalogue"), QStringLiteral("00003:"));
    }
    void catalogueWholeOrRefused()
    {
        QFETCH(QString, cut);
        QFETCH(int, rounds);
        TempProgramFolder folder;
        const QByteArray bytes = dataFile();
        folder.put(Data, bytes);
        const QString path = folder.file(Data);
        const QString kind = QString::fromUtf8("含水率");
        const CatalogueReader::Reading expected = CatalogueReader::ReadFile(path, kind, Data);
        QCOMPARE(expected.status, CatalogueReader::Status::Read);
        QCOMPARE(expected.entries.size(), Projects);

        int read = 0;
        int refused = 0;
        {
            Overwriter other(path, bytes, cutAt(bytes, cut));
            for (int round = 0; round < rounds; ++round) {
                const CatalogueReader::Reading r = CatalogueReader::ReadFile(path, kind, Data);
                if (r.status == CatalogueReader::Status::Read) {
                    ++read;
                    QVERIFY(r.entries == expected.entries);
                } else {
                    ++refused;
                    QCOMPARE(r.status, CatalogueReader::Status::Damaged);
                    QCOMPARE(r.message, TestDataFile::damagedMessage(Data));
                }
            }
        }
        qInfo("read %d, refused %d", read, refused);
        QCOMPARE(folder.bytes(Data), bytes);
    }

    void storeWholeOrRefused_data()
    {
        // Each store flushes its file to the disk: fewer rounds, of a smaller file.
        cutPoints(QStringLiteral("within the catalogue"), QStringLiteral("00003:"), 150);
    }
    void storeWholeOrRefused()
    {
        QFETCH(QString, cut);
        QFETCH(int, rounds);
        TempProgramFolder folder;
        const QByteArray bytes = dataFile(Projects, 100);
        const QByteArray temp = dataFile(1, 3, QStringLiteral("N"));
        const QString path = folder.file(Data);
        const QString tempPath = folder.file(QStringLiteral("Temp.KU"));
        folder.put(QStringLiteral("Temp.KU"), temp);
        ScriptedPrompter prompter;
        qint32 answer = 0;
        TP tp(prompter, answer);
        tp.MainPath = path;
        tp.TempPath = tempPath;
        tp.IsUnCover = true;
        folder.put(Data, bytes);
        const TP::Result first = tp.Unite();
        QVERIFY2(first.ok, qPrintable(first.message));
        const QByteArray merged = folder.bytes(Data);
        QVERIFY(merged != bytes);

        int stored = 0;
        int refused = 0;
        for (int round = 0; round < rounds; ++round) {
            folder.put(Data, bytes);
            TP::Result r;
            {
                Overwriter other(path, bytes, cutAt(bytes, cut));
                r = tp.Unite();
            }
            if (r.ok) {
                ++stored;
                QCOMPARE(folder.bytes(Data), merged);
            } else {
                ++refused;
                QVERIFY(!r.message.isEmpty());
                QCOMPARE(folder.bytes(Data), bytes);
            }
        }
        qInfo("stored %d, refused %d", stored, refused);
        QCOMPARE(prompter.unexpected(), 0);
        for (const QString &name : folder.allFiles().keys())
            QVERIFY2(!AtomicFile::isLeftover(name), qPrintable(name));
    }

    // The restore and the recovery copy a file the program does not rewrite itself; one that is
    // written over while it is copied does not take the data file's place.
    void copyOfAFileWrittenOverIsRefused_data()
    {
        QTest::addColumn<bool>("recovery");
        QTest::newRow("restore") << false;
        QTest::newRow("auto-save recovery") << true;
    }
    void copyOfAFileWrittenOverIsRefused()
    {
        QFETCH(bool, recovery);
        TempProgramFolder folder;
        const TestKindInfo &kind = TestKinds::kind(0);
        const QByteArray current = dataFile(1, 2);
        const QByteArray copy = dataFile(2, 40);
        const QString source = recovery ? kind.autoSaveFile() : kind.snapshotFile;
        folder.put(Data, current);
        folder.put(source, copy);
        QString why;
        bool done = false;
        {
            OverwriteDuring other(folder.file(Data), folder.file(source));
            if (recovery) {
                const AutoSaveRecovery::Result r = AutoSaveRecovery::recover(0);
                done = r.ok;
                why = r.message;
            } else {
                done = SnapshotRestore::restore(kind, &why);
            }
        }
        QVERIFY(!done);
        QCOMPARE(why, FileBytes::changedMessage(folder.file(source)));
        QCOMPARE(folder.bytes(Data), current);
        QVERIFY(folder.exists(source));
        for (const QString &name : folder.allFiles().keys())
            QVERIFY2(!AtomicFile::isLeftover(name), qPrintable(name));

        // Left alone, the same copy takes the data file's place.
        folder.put(source, copy);
        if (recovery)
            QVERIFY(AutoSaveRecovery::recover(0).ok);
        else
            QVERIFY2(SnapshotRestore::restore(kind, &why), qPrintable(why));
        QCOMPARE(folder.bytes(Data), copy);
    }

    // An auto-save copy of a gigabyte, a sparse file that does not end with a line end, is
    // judged by its end: refused as incomplete without being read into memory.
    void largeIncompleteAutoSaveCostsNoMemory()
    {
        TempProgramFolder folder;
        const TestKindInfo &kind = TestKinds::kind(0);
        folder.put(Data, dataFile(1, 2));
        folder.put(kind.autoSaveFile(), QByteArray());
        const QString path = folder.file(kind.autoSaveFile());
        constexpr qint64 Size = qint64(1) << 30;
        QVERIFY(::truncate(QFile::encodeName(path).constData(), Size) == 0);
        const qint64 before = peakMemoryKb();
        const AutoSaveRecovery::Result r = AutoSaveRecovery::recover(0);
        const qint64 grown = peakMemoryKb() - before;
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QString::fromUtf8("自动保存的文件不完整"));
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
        QCOMPARE(folder.bytes(Data), dataFile(1, 2));
        QCOMPARE(QFileInfo(path).size(), Size);
    }
};

QTEST_GUILESS_MAIN(TestTornReading)
#include "tst_tornreading.moc"
