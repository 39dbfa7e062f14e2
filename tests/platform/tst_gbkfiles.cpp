#include "AtomicFile.h"
#include "GbkText.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// GBK line files, atomic replacement and copies.
class TestGbkFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void encodesChineseAsGbk()
    {
        QCOMPARE(GbkText::encode(QString::fromUtf8("含水率")),
                 QByteArray("\xBA\xAC\xCB\xAE\xC2\xCA"));
        QCOMPARE(GbkText::decode("\xBA\xAC\xCB\xAE\xC2\xCA"), QString::fromUtf8("含水率"));
        QCOMPARE(GbkText::encode(QString::fromUtf8("（1）")), QByteArray("\xA3\xA8"
                                                                         "1\xA3\xA9"));
    }

    void unencodableBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("encodable");
        QTest::newRow("emoji") << QString::fromUtf8("A😀B") << QByteArray("A?B") << false;
        QTest::newRow("korean") << QString::fromUtf8("x한") << QByteArray("x?") << false;
        QTest::newRow("euro and chinese")
                << QString::fromUtf8("€天") << QByteArray("\x80\xCC\xEC") << true;
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc") << true;
    }
    void unencodableBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, encodable);
        QCOMPARE(GbkText::encode(text), bytes);
        QCOMPARE(GbkText::canEncode(text), encodable);
    }

    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lf only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("no last end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("lone cr kept") << QByteArray("a\rb\r\n") << QStringList{"a\rb"};
    }
    void splitsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(GbkText::splitLines(bytes), lines);
    }

    void oneLineDropsLineBreaks()
    {
        QCOMPARE(GbkText::oneLine(QString::fromUtf8("a\r\nb") + QChar(0) + "c"),
                 QStringLiteral("abc"));
    }

    void writesLinesWithCrLf()
    {
        TempProgramFolder folder;
        QVERIFY(TextFile::writeLines(folder.file("t.txt"), {QString::fromUtf8("天平"), "", "1"}));
        QCOMPARE(folder.bytes("t.txt"), QByteArray("\xCC\xEC\xC6\xBD\r\n\r\n1\r\n"));
        QStringList back;
        QVERIFY(TextFile::readLines(folder.file("t.txt"), &back));
        QCOMPARE(back, (QStringList{QString::fromUtf8("天平"), "", "1"}));
    }

    void failedWriteKeepsOldFile()
    {
        TempProgramFolder folder;
        folder.put("target/inside.txt", "old\r\n");
        QString error;
        QVERIFY(!AtomicFile::write(folder.file("target"), "new\r\n", &error));
        QVERIFY(error.contains("target"));
        QCOMPARE(folder.bytes("target/inside.txt"), QByteArray("old\r\n"));
        folder.put("copy.bak", "old backup");
        QVERIFY(!AtomicFile::copy(folder.file("missing.KU"), folder.file("copy.bak"), &error));
        QVERIFY(error.contains("missing.KU"));
        QCOMPARE(folder.bytes("copy.bak"), QByteArray("old backup"));
    }

    void writeIntoMissingFolderFails()
    {
        TempProgramFolder folder;
        QString error;
        QVERIFY(!AtomicFile::write(folder.file("nowhere/x.txt"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!TextFile::readLines(folder.file("missing.txt"), nullptr, &error));
    }

    void copyReplacesWholeAndLeavesNoTemporary()
    {
        TempProgramFolder folder;
        QByteArray big(300 * 1024, 'x');
        big[12345] = '\0';
        folder.put("a.KU", big);
        folder.put("b.bak", "short");
        QVERIFY(AtomicFile::copy(folder.file("a.KU"), folder.file("b.bak")));
        QCOMPARE(folder.bytes("b.bak"), big);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestGbkFiles)
#include "tst_gbkfiles.moc"
