#include "AtomicFile.h"
#include "CatalogueReader.h"
#include "DataStoreFile.h"
#include "NumberFile.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Data = QStringLiteral("WHSSJ.KU");

// Puts something that is not a regular file where the data file belongs.
bool makeInPlace(const QString &kind, const QString &path)
{
    if (kind == u"named pipe")
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    if (kind == u"folder")
        return QDir().mkdir(path);
    if (kind == u"link to a device")
        return QFile::link(QStringLiteral("/dev/null"), path);
    return false;
}

// An open that waited for a writer would never return: the test ends itself with a signal
// after a few seconds rather than waiting for the test runner's time-out.
class Watchdog
{
public:
    Watchdog() { ::alarm(10); }
    ~Watchdog() { ::alarm(0); }
};

} // namespace

// A named pipe, a folder or a device in a data file's place: every reader refuses it at once, as
// a file that cannot be read, and no file changes.
class TestNotRegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("op");
        const char *kinds[] = {"named pipe", "folder", "link to a device"};
        const char *ops[] = {"catalogue", "load", "data store", "Unite",
                             "read",      "copy", "number file"};
        for (const char *kind : kinds) {
            for (const char *op : ops)
                QTest::addRow("%s, %s", kind, op)
                        << QString::fromLatin1(kind) << QString::fromLatin1(op);
        }
    }

    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, op);
        TempProgramFolder folder;
        folder.put(QStringLiteral("Temp.KU"),
                   fixtureBytes(QStringLiteral("datafiles/temp-A-S2.KU")));
        QVERIFY(makeInPlace(kind, folder.file(Data)));
        const QMap<QString, QByteArray> before = folder.allFiles();
        const QString named = QString::fromUtf8("无法读取文件 %1").arg(folder.file(Data));

        Watchdog watchdog;
        if (op == u"catalogue") {
            const CatalogueReader::Reading reading =
                    CatalogueReader::ReadFile(folder.file(Data), QString::fromUtf8("含水率"), Data);
            QCOMPARE(reading.status, CatalogueReader::Status::Damaged);
            QCOMPARE(reading.message, TestDataFile::damagedMessage(Data));
        } else if (op == u"load") {
            const QList<MLItem> shown = {{QStringLiteral("00001"), QStringLiteral("A"),
                                          QStringLiteral("2024-03-05"), QStringLiteral("1"),
                                          QString::fromUtf8("2个土样"), QString::fromUtf8("含水率"),
                                          QString::fromUtf8("原始")}};
            SJTable table;
            table.ToLineNumber();
            const ProjectLoader::Result loaded =
                    ProjectLoader::ReadFile(folder.file(Data), Data, shown, 0, table);
            QCOMPARE(loaded.status, ProjectLoader::Status::Damaged);
            QCOMPARE(loaded.message, TestDataFile::damagedMessage(Data));
        } else if (op == u"data store" || op == u"Unite") {
            ScriptedPrompter prompter;
            qint32 msgAnswer = 0;
            TP tp(prompter, msgAnswer);
            tp.MainPath = folder.file(Data);
            tp.TempPath = folder.file(QStringLiteral("Temp.KU"));
            const TP::Result outcome = op == u"Unite" ? tp.Unite() : tp.DeleteGongCheng(0);
            QVERIFY(!outcome.ok);
            QVERIFY2(outcome.message.contains(named), qPrintable(outcome.message));
            QCOMPARE(prompter.asked().size(), 0);
        } else if (op == u"read") {
            QByteArray bytes;
            QString why;
            QVERIFY(!AtomicFile::read(folder.file(Data), &bytes, &why));
            QVERIFY2(why.contains(named), qPrintable(why));
        } else if (op == u"copy") {
            QString why;
            QVERIFY(!AtomicFile::copy(folder.file(Data), folder.file(QStringLiteral("Backup.HSL")),
                                      &why));
            QVERIFY2(why.contains(named), qPrintable(why));
        } else {
            NumberFile::Contents contents;
            QString why;
            QVERIFY(!NumberFile::read(folder.file(Data), &contents, &why));
            QVERIFY2(why.contains(named), qPrintable(why));
        }
        QCOMPARE(folder.allFiles(), before);
        QVERIFY(!QFileInfo(folder.file(Data)).isFile());
    }
};

QTEST_GUILESS_MAIN(TestNotRegularFile)
#include "tst_notregularfile.moc"
