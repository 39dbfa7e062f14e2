#include "AtomicFile.h"
#include "LeftoverFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QTest>

// The new files of killed writes beside the program's files go at start; nothing else does.
class TestLeftoverFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void removed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("removed");
        QTest::newRow("beside a data file") << "WHSSJ.KU.writing-0a1b2c3d" << true;
        QTest::newRow("beside a snapshot") << "Backup.HSL.writing-00000000" << true;
        QTest::newRow("beside the working file") << "Temp.KU.writing-ffffffff" << true;
        QTest::newRow("beside a settings file") << "cfg/Config.set.writing-12345678" << true;
        QTest::newRow("beside a model file") << "cfg/Another2.set.writing-9abcdef0" << true;
        QTest::newRow("beside a daily backup")
                << "Backup/WLHSJ/HL-2024-03-05.bak.writing-0000beef" << true;
        QTest::newRow("beside a save-history copy")
                << QString::fromUtf8("BZAutoBak/A2024年3月5日9_7_5.KU.writing-01234567") << true;
        QTest::newRow("a user's copy") << "WHSSJ.KU.backup" << false;
        QTest::newRow("another writer's temporary") << "WHSSJ.KU.aB3dEf" << false;
        QTest::newRow("capital hex") << "cfg/Config.set.writing-0123ABCD" << false;
        QTest::newRow("short suffix") << "WHSSJ.KU.writing-0123456" << false;
        QTest::newRow("in a folder of the user's") << "mine/WHSSJ.KU.writing-01234567" << false;
        QTest::newRow("below the backup folder") << "Backup/WHSSJ.KU.writing-01234567" << false;
        QTest::newRow("below a backup folder")
                << "Backup/WHSSJ/old/WHSSJ.KU.writing-01234567" << false;
    }
    void removed()
    {
        QFETCH(QString, file);
        QFETCH(bool, removed);
        TempProgramFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "data");
        folder.put(file, "left");
        const QStringList gone = LeftoverFiles::remove();
        QCOMPARE(folder.exists(file), !removed);
        QCOMPARE(gone, removed ? QStringList{folder.file(file)} : QStringList{});
        QCOMPARE(folder.bytes(QStringLiteral("WHSSJ.KU")), QByteArray("data"));
    }

    // Every folder the program replaces files in is looked at.
    void foldersOfEveryWrite()
    {
        TempProgramFolder folder;
        const QStringList folders = LeftoverFiles::folders();
        for (const char *name : {"", "cfg", "Backup/WHSSJ", "Backup/WYXSJ", "Backup/WSXSJ",
                                 "Backup/WMDSJ", "Backup/WBZSJ", "Backup/WLHSJ", "HSLAutoBak",
                                 "YXAutoBak", "SXAutoBak", "MDAutoBak", "BZAutoBak", "LHAutoBak"}) {
            const QString path = QDir::cleanPath(folder.file(QString::fromLatin1(name)));
            QVERIFY2(folders.contains(path), name);
        }
        QCOMPARE(folders.size(), 14);
    }
};

QTEST_GUILESS_MAIN(TestLeftoverFiles)
#include "tst_leftoverfiles.moc"
