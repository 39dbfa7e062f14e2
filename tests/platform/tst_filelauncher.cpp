#include "DesktopLauncher.h"
#include "RecordingFileLauncher.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The editor an exported file opens in, and how another program is started on a file.
class TestFileLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void editorProgram_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("program"); // "@" stands for the program folder
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("empty") << "[Editor]\nProgram=\n"
                               << "";
        QTest::newRow("absolute") << "[Editor]\nProgram=/usr/bin/mousepad\n"
                                  << "/usr/bin/mousepad";
        QTest::newRow("bare name on the search path") << "[Editor]\nProgram=gedit\n"
                                                      << "gedit";
        QTest::newRow("bare name of a file in the program folder")
                << "[Editor]\nProgram=notepad.exe\n"
                << "@/notepad.exe";
        QTest::newRow("relative path") << "[Editor]\nProgram=tools/../bin/ed\n"
                                       << "@/bin/ed";
    }

    void editorProgram()
    {
        QFETCH(QString, ini);
        QFETCH(QString, program);
        TempProgramFolder folder;
        folder.put(QStringLiteral("cfg/Workstation.ini"), ini.toUtf8());
        folder.put(QStringLiteral("notepad.exe"), "#!/bin/sh\n");
        program.replace(QStringLiteral("@"), folder.path());
        QCOMPARE(FileLauncher::editorProgram(), program);

        RecordingFileLauncher launcher;
        const QString file = folder.file(QStringLiteral("a b.BH"));
        QVERIFY(launcher.openInEditor(file));
        QCOMPARE(launcher.starts(), (QList<RecordingFileLauncher::Start>{{program, file}}));
        launcher.setResult(false);
        QVERIFY(!launcher.openInEditor(file));
    }

    // A real start: the program gets the file's name as its one argument, exactly, with no
    // shell to split it or run what it holds.
    void startsWithTheFileAsItsOneArgument()
    {
        TempProgramFolder folder;
        const QString seen = folder.file(QStringLiteral("seen.txt"));
        const QString script = folder.file(QStringLiteral("editor.sh"));
        folder.put(QStringLiteral("editor.sh"),
                   QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1.part'\n"
                                  "mv '%1.part' '%1'\n")
                           .arg(seen)
                           .toUtf8());
        QVERIFY(QFile::setPermissions(script,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString file =
                folder.file(QString::fromUtf8("编号 文件;$(touch hit) `touch hit` 'a'.BH"));

        // A shell would run the commands in the name in the current folder.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        DesktopLauncher launcher;
        const bool started = launcher.startProgram(script, file);
        QVERIFY(QDir::setCurrent(current));
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen), 10000);
        QFile out(seen);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()), QStringLiteral("1\n") + file + u'\n');
        QVERIFY(!folder.exists(QStringLiteral("hit")));
    }

    void programThatCannotStart()
    {
        TempProgramFolder folder;
        DesktopLauncher launcher;
        QVERIFY(!launcher.startProgram(folder.file(QStringLiteral("no-such-editor")),
                                       folder.file(QStringLiteral("a.BH"))));
    }

    // Without an installed launcher nothing is started.
    void nothingStartsUninstalled()
    {
        FileLauncher::setCurrent(nullptr);
        QVERIFY(dynamic_cast<RecordingFileLauncher *>(&FileLauncher::current()));
        RecordingFileLauncher installed;
        FileLauncher::setCurrent(&installed);
        QCOMPARE(&FileLauncher::current(), &installed);
        FileLauncher::setCurrent(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestFileLauncher)
#include "tst_filelauncher.moc"
