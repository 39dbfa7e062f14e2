#include "ProgramLock.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
const QString programName = QFileInfo(QStringLiteral(PROGRAM_PATH)).fileName();

// A program folder of its own with a copy of the program in it, since the program keeps its
// files beside its executable.
class ProgramCopyFolder
{
public:
    ProgramCopyFolder()
    {
        if (!QFile::copy(QStringLiteral(PROGRAM_PATH), program()))
            qFatal("cannot copy the program into %s", qPrintable(path()));
    }
    QString path() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(programName); }
    void put(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write test file %s", qPrintable(file));
    }
    // Every file and folder below the folder with the bytes of each file (the program's own
    // copy aside).
    QMap<QString, QByteArray> contents() const
    {
        QMap<QString, QByteArray> found;
        QDirIterator it(path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(path()).relativeFilePath(file);
            if (relative == programName)
                continue;
            if (!it.fileInfo().isFile()) {
                // A named pipe would hold the reading up until a writer came.
                found.insert(relative, it.fileInfo().isDir() ? QByteArray("<folder>")
                                                             : QByteArray("<not a file>"));
                continue;
            }
            QFile f(file);
            found.insert(relative, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
};

// One run of the program on the offscreen platform. Its folder is set up so that it starts
// without any message box, since a box would wait for an operator.
class Run
{
public:
    explicit Run(const ProgramCopyFolder &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(folder.path());
        m_process.start(folder.program(), {});
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QProcess &process() { return m_process; }
    // Everything the run has said so far on its standard error, for a failing test's message.
    QByteArray said()
    {
        m_said += m_process.readAllStandardError();
        return m_said;
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

const QByteArray waterData("[目录]\r\n");
const QStringList kindBackupFolders = {"WHSSJ", "WYXSJ", "WSXSJ", "WMDSJ", "WBZSJ", "WLHSJ"};
const QString leftover = QStringLiteral("WHSSJ.KU.writing-0123abcd");

// What a copy needs to start without a box: settings of three balances without ports (so no
// first-start question and no balance error) and no parallel port device. A data file and a
// leftover of a killed write show its start-up steps in the folder.
void prepare(const ProgramCopyFolder &folder)
{
    QStringList config;
    for (const char *header : {"[一号天平]", "[二号天平]", "[三号天平]"}) {
        config << QString::fromUtf8(header) << QStringLiteral("-1");
        for (int i = 0; i < 6; ++i)
            config << QStringLiteral("0");
        for (int i = 0; i < 6; ++i)
            config << QString();
    }
    config << QStringLiteral(" 0 ") << QStringLiteral(" 0 ") << QStringLiteral(" 0 ");
    folder.put(QStringLiteral("cfg/Config.set"), gbkLines(config));
    folder.put(QStringLiteral("cfg/PX.set"), QByteArray("\x01\x02\x03\x04\x05\x00", 6));
    folder.put(
            QStringLiteral("cfg/Workstation.ini"),
            QStringLiteral("[Parallel]\nDevice=%1/no-parallel-port\n").arg(folder.path()).toUtf8());
    folder.put(QStringLiteral("WHSSJ.KU"), waterData);
    folder.put(leftover, "cut");
}

// Whether a copy has done its start-up file steps, the last of which is the day's backup: the
// leftover is gone, every kind has its backup folder and the data file its copy of the day.
bool startedUp(const ProgramCopyFolder &folder)
{
    const QDir dir(folder.path());
    if (dir.exists(leftover))
        return false;
    for (const QString &kind : kindBackupFolders) {
        if (!QFileInfo(dir.filePath(QStringLiteral("Backup/") + kind)).isDir())
            return false;
    }
    const QDir water(dir.filePath(QStringLiteral("Backup/WHSSJ")));
    const QStringList copies = water.entryList(QDir::Files | QDir::Hidden);
    if (copies.size() != 1 || !copies.first().endsWith(QStringLiteral(".bak")))
        return false;
    QFile copy(water.filePath(copies.first()));
    return copy.open(QIODevice::ReadOnly) && copy.readAll() == waterData;
}

const QString refusalTitle = QString::fromUtf8("提示");

QString refusal(const QString &folder)
{
    return QString::fromUtf8("程序已经在文件夹 %1 中运行，不能再运行一个。")
            .arg(QDir::toNativeSeparators(folder));
}

void checkRefusal(const ScriptedPrompter &prompter, const QString &folder)
{
    QCOMPARE(prompter.asked().size(), 1);
    const Prompter::Message &told = prompter.asked().first();
    QCOMPARE(told.title, refusalTitle);
    QCOMPARE(told.text, refusal(folder));
    QCOMPARE(told.buttons, Prompter::Buttons::Ok);
    QCOMPARE(told.icon, Prompter::Icon::Information);
    QCOMPARE(prompter.unexpected(), 0);
}
} // namespace

// One copy of the program per program folder: the start of a second copy refuses before any
// file step, and a copy that was killed does not block the next one.
class TestSingleCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void lockIsOnePerFolder()
    {
        QTemporaryDir one;
        QTemporaryDir other;
        {
            const ProgramLock first(one.path());
            QCOMPARE(first.state(), ProgramLock::State::Held);
            QCOMPARE(ProgramLock(one.path()).state(), ProgramLock::State::HeldByOther);
            QCOMPARE(ProgramLock(other.path()).state(), ProgramLock::State::Held);
        }
        QCOMPARE(ProgramLock(one.path()).state(), ProgramLock::State::Held);
        QCOMPARE(QDir(one.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(ProgramLock::fileName(one.path())).fileName()});
    }

    void startOnAHeldFolderRefusesAndChangesNothing()
    {
        ProgramCopyFolder folder;
        prepare(folder);
        const ProgramLock held(folder.path());
        QCOMPARE(held.state(), ProgramLock::State::Held);
        const QMap<QString, QByteArray> before = folder.contents();

        ScriptedPrompter prompter;
        prompter.answer(Prompter::Answer::Ok);
        QVERIFY(!ProgramLock::takeOrRefuse(folder.path(), prompter));
        checkRefusal(prompter, folder.path());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folder.contents(), before);
        QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/Backup")));
    }

    void folderWhereNoLockCanBeTakenRefusesTheStart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a folder in the lock file's place") << "folder";
#ifdef Q_OS_UNIX
        QTest::newRow("a named pipe in the lock file's place") << "pipe";
#endif
        QTest::newRow("a program folder that is not there") << "missing";
    }

    // Where no lock can be taken (as in a program folder nothing can be written to, which the
    // tests, running as root, cannot make) two copies could run and both write the settings: the
    // start is refused with the reason, before any file step.
    void folderWhereNoLockCanBeTakenRefusesTheStart()
    {
        QFETCH(QString, what);
        ProgramCopyFolder copy;
        QString folder = copy.path();
        const QString lockFile = ProgramLock::fileName(folder);
        if (what == QLatin1String("folder")) {
            prepare(copy);
            QVERIFY(QDir().mkpath(lockFile));
        } else if (what == QLatin1String("pipe")) {
            prepare(copy);
#ifdef Q_OS_UNIX
            QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
#endif
        } else {
            folder = copy.path() + QStringLiteral("/no-such-folder");
        }
        const QMap<QString, QByteArray> before = copy.contents();
        QCOMPARE(ProgramLock(folder).state(), ProgramLock::State::Unavailable);

        ScriptedPrompter prompter;
        prompter.answer(Prompter::Answer::Ok);
        QVERIFY(!ProgramLock::takeOrRefuse(folder, prompter));
        QCOMPARE(prompter.asked().size(), 1);
        const Prompter::Message &told = prompter.asked().first();
        QCOMPARE(told.title, refusalTitle);
        QCOMPARE(told.buttons, Prompter::Buttons::Ok);
        QCOMPARE(told.icon, Prompter::Icon::Warning);
        const QString start = QString::fromUtf8("程序不能运行：无法在文件夹 %1 中建立锁定文件 "
                                                "DianZiTianPing.lock（")
                                      .arg(QDir::toNativeSeparators(folder));
        QVERIFY2(told.text.startsWith(start), qPrintable(told.text));
        if (what != QLatin1String("missing"))
            QVERIFY2(told.text.contains(QString::fromUtf8("不是普通文件")), qPrintable(told.text));
        QCOMPARE(prompter.unexpected(), 0);
        QCOMPARE(copy.contents(), before);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Backup")));
    }

    void runningCopyRefusesAStartAndAKilledOneBlocksNothing()
    {
        ProgramCopyFolder folder;
        prepare(folder);

        // The program takes the lock before its first file step.
        Run first(folder);
        QTRY_VERIFY2_WITH_TIMEOUT(startedUp(folder), first.said().constData(), 60000);
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(ProgramLock(folder.path()).state(), ProgramLock::State::HeldByOther);
        const QMap<QString, QByteArray> before = folder.contents();

        ScriptedPrompter refused;
        refused.answer(Prompter::Answer::Ok);
        QVERIFY(!ProgramLock::takeOrRefuse(folder.path(), refused));
        checkRefusal(refused, folder.path());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folder.contents(), before);
        QCOMPARE(first.process().state(), QProcess::Running);

        // SIGKILL: no closing step of the first copy runs.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(10000));
        QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        QCOMPARE(folder.contents(), before);

        ScriptedPrompter taken;
        {
            const std::unique_ptr<ProgramLock> lock =
                    ProgramLock::takeOrRefuse(folder.path(), taken);
            QVERIFY(lock);
            QCOMPARE(lock->state(), ProgramLock::State::Held);
            QVERIFY(taken.asked().isEmpty());
        }

        // A new copy starts on the folder, its start-up shown by the backup made anew.
        QVERIFY(QDir(folder.path() + QStringLiteral("/Backup")).removeRecursively());
        folder.put(leftover, "cut");
        Run next(folder);
        QTRY_VERIFY2_WITH_TIMEOUT(startedUp(folder), next.said().constData(), 60000);
        QCOMPARE(next.process().state(), QProcess::Running);
        QCOMPARE(ProgramLock(folder.path()).state(), ProgramLock::State::HeldByOther);
    }
};

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
