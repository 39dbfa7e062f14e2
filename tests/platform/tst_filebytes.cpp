#include "AtomicFile.h"
#include "FileBytes.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

// Sets a file's time of modification an hour back, so that a change made now moves it whatever
// the clock's grain.
bool ageFile(const QString &path)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

// A whole file for reading, mapped where the system allows it: the bytes as they are on the disk,
// a file cut short or written over in its place seen and survived, a file replaced by a rename
// kept as it was read.
class TestFileBytes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void readsTheWholeFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("a page less one") << 4095;
        QTest::newRow("a page") << 4096;
        QTest::newRow("a page and one") << 4097;
        QTest::newRow("megabytes") << 3 * 1024 * 1024 + 17;
    }
    void readsTheWholeFile()
    {
        QFETCH(int, size);
        TempProgramFolder folder;
        const QByteArray bytes = pattern(size);
        folder.put(QStringLiteral("WHSSJ.KU"), bytes);
        FileBytes file;
        QString error;
        QVERIFY2(FileBytes::read(folder.file(QStringLiteral("WHSSJ.KU")), &file, &error),
                 qPrintable(error));
        QCOMPARE(file.view(), QByteArrayView(bytes));
        QVERIFY(file.intact());
        // A file with bytes is mapped and stays open for a second name; an empty one has no
        // bytes to map.
        QCOMPARE(file.descriptor() >= 0, size > 0);
    }

    // Another program cuts the file short while it is mapped: reading the pages past its new end
    // would end the program with SIGBUS. They read as zeros, and the bytes are no longer intact.
    void cutShortUnderneath_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("to nothing") << 0;
        QTest::newRow("in the middle of a page") << 10000;
        QTest::newRow("on a page's end") << 8192;
    }
    void cutShortUnderneath()
    {
        QFETCH(int, keep);
        TempProgramFolder folder;
        const QByteArray bytes = pattern(1024 * 1024 + 100);
        folder.put(QStringLiteral("WHSSJ.KU"), bytes);
        const QString path = folder.file(QStringLiteral("WHSSJ.KU"));
        FileBytes file;
        QVERIFY(FileBytes::read(path, &file));
        QVERIFY(file.intact());
        QVERIFY(::truncate(QFile::encodeName(path).constData(), keep) == 0);

        const QByteArrayView view = file.view();
        QCOMPARE(view.size(), bytes.size());
        // Every byte can be read; what the file still holds reads as it was, the pages past its
        // new end as zeros.
        qsizetype zeros = 0;
        for (qsizetype i = 0; i < view.size(); ++i) {
            if (i < keep)
                QCOMPARE(view.at(i), bytes.at(i));
            else if (view.at(i) == 0)
                ++zeros;
        }
        QVERIFY(zeros >= bytes.size() - keep - 4096);
        QVERIFY(!file.intact());
        QVERIFY(FileBytes::changedMessage(path).contains(path));
    }

    // A file written over in its place, at the same size, is no longer the file read.
    void writtenOverInPlace()
    {
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), pattern(50000));
        const QString path = folder.file(QStringLiteral("WHSSJ.KU"));
        QVERIFY(ageFile(path));
        FileBytes file;
        QVERIFY(FileBytes::read(path, &file));
        QVERIFY(file.intact());
        QFile other(path);
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY(other.seek(100));
        QCOMPARE(other.write("changed"), qint64(7));
        other.close();
        QVERIFY(!file.intact());
    }

    // The program replaces its files by a rename: what was read stays as it was read, whole.
    void replacedByRename()
    {
        TempProgramFolder folder;
        const QByteArray old = pattern(200000);
        folder.put(QStringLiteral("WHSSJ.KU"), old);
        const QString path = folder.file(QStringLiteral("WHSSJ.KU"));
        FileBytes file;
        QVERIFY(FileBytes::read(path, &file));
        QVERIFY(AtomicFile::write(path, QByteArray("new content")));
        QCOMPARE(file.view(), QByteArrayView(old));
        QVERIFY(file.intact());
    }

    void missingFile()
    {
        TempProgramFolder folder;
        FileBytes file;
        QString error;
        QVERIFY(!FileBytes::read(folder.file(QStringLiteral("WHSSJ.KU")), &file, &error));
        QVERIFY(error.contains(QStringLiteral("WHSSJ.KU")));
    }
};

QTEST_GUILESS_MAIN(TestFileBytes)
#include "tst_filebytes.moc"
