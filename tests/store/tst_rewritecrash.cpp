#include "AtomicFile.h"
#include "DataStoreFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

// A process killed while it rewrites a data file leaves either the old or the new file, whole,
// and beside it at most new files that the next start recognises and removes.
class TestRewriteCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void killedAtRandomMoments()
    {
        const QString first = QStringLiteral(FIXTURES_DIR "/datafiles/main.KU");
        const QString second = QStringLiteral(FIXTURES_DIR "/datafiles/expected-unite-A-no.KU");
        DataStoreFile a;
        DataStoreFile b;
        QVERIFY(DataStoreFile::read(first, &a));
        QVERIFY(DataStoreFile::read(second, &b));
        const QByteArray aBytes = a.format(DataStoreFile::Pads::OneMore);
        const QByteArray bBytes = b.format(DataStoreFile::Pads::Exact);

        TempProgramFolder folder;
        const QString data = QStringLiteral("WHSSJ.KU");
        folder.put(data, aBytes);
        QRandomGenerator random(20240305);
        QElapsedTimer elapsed;
        elapsed.start();
        int kills = 0;
        while (kills < 60 && elapsed.elapsed() < 60000) {
            QProcess child;
            child.start(QStringLiteral(REWRITER), {folder.file(data), first, second});
            QVERIFY(child.waitForStarted(5000));
            // Wait for a few completed rewrites, then kill somewhere inside a later one.
            const int rewrites = 1 + int(random.bounded(4));
            while (child.bytesAvailable() < rewrites && child.state() == QProcess::Running)
                child.waitForReadyRead(5000);
            QCOMPARE(child.state(), QProcess::Running);
            QElapsedTimer spin;
            spin.start();
            const qint64 delay = random.bounded(2000);
            while (spin.nsecsElapsed() < delay * 1000) {
            }
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QByteArray now = folder.bytes(data);
            QVERIFY2(now == aBytes || now == bBytes, qPrintable(QString::number(kills)));
            ++kills;
        }
        QVERIFY(kills >= 50);

        // What the killed rewrites left beside the data file are leftovers by name, and only
        // they go.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QStringList expected;
        for (const QString &name : left) {
            if (name != data) {
                QVERIFY2(AtomicFile::isLeftover(name), qPrintable(name));
                expected << folder.file(name);
            }
        }
        QStringList removed = AtomicFile::removeLeftovers(folder.path());
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{data});
    }
};

QTEST_GUILESS_MAIN(TestRewriteCrash)
#include "tst_rewritecrash.moc"
