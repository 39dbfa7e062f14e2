#include "ProgramLock.h"
#include "TestSupport.h"
#include "UnattendedPrompter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
            QFile f(file);
            found.insert(relative, it.fileInfo().isDir() || !f.open(QIODevice::ReadOnly)
                                           ? QByteArray("<folder>")
                                           : f.readAll());
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
};

// One run of the program on the offscreen platform, its message boxes written to its standard
// error and answered with their default answers.
class Run
{
public:
    explicit Run(const ProgramCopyFolder &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(UnattendedPrompter::Variable), QStringLiteral("1"));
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
    // Everything the run has said so far on its standard error.
    QString said()
    {
        m_said += m_process.readAllStandardError();
        return QString::fromUtf8(m_said);
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

const QString startupAsked = QString::fromUtf8("提示: 参数未设置，请初始化参数！");

QString refusal(const ProgramCopyFolder &folder)
{
    return QString::fromUtf8("提示: 程序已经在文件夹 %1 中运行，不能再运行一个。")
            .arg(QDir::toNativeSeparators(folder.path()));
}
} // namespace

// One copy of the program per program folder: a second copy ends before any file step, and a
// copy that was killed does not block the next one.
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

    void copyOnAHeldFolderEndsAndChangesNothing()
    {
        ProgramCopyFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "[目录]\r\n");
        folder.put(QStringLiteral("cfg/PX.set"), QByteArray("\x01\x02\x03\x04\x05\x00", 6));
        folder.put(QStringLiteral("cfg/Config.set"), "[一号天平]\r\n0\r\n");
        const ProgramLock held(folder.path());
        QCOMPARE(held.state(), ProgramLock::State::Held);
        const QMap<QString, QByteArray> before = folder.contents();

        Run second(folder);
        QVERIFY(second.process().waitForFinished(60000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 1);
        QVERIFY2(second.said().contains(refusal(folder)), qPrintable(second.said()));
        QCOMPARE(folder.contents(), before);
    }

    void secondCopyRefusesAndAKilledOneBlocksNothing()
    {
        ProgramCopyFolder folder;
        folder.put(QStringLiteral("WHSSJ.KU"), "[目录]\r\n");
        folder.put(QStringLiteral("cfg/PX.set"), QByteArray("\x01\x02\x03\x04\x05\x00", 6));

        // The first copy backs the data file up and, without settings, asks for them: by then
        // its start-up file steps are done.
        Run first(folder);
        QTRY_VERIFY2_WITH_TIMEOUT(first.said().contains(startupAsked), qPrintable(first.said()),
                                  60000);
        QVERIFY(QFileInfo(folder.path() + QStringLiteral("/Backup/WHSSJ")).isDir());
        QCOMPARE(ProgramLock(folder.path()).state(), ProgramLock::State::HeldByOther);
        const QMap<QString, QByteArray> before = folder.contents();

        Run second(folder);
        QVERIFY(second.process().waitForFinished(60000));
        QCOMPARE(second.process().exitCode(), 1);
        QVERIFY2(second.said().contains(refusal(folder)), qPrintable(second.said()));
        QVERIFY(!second.said().contains(startupAsked));
        QCOMPARE(folder.contents(), before);
        QCOMPARE(first.process().state(), QProcess::Running);

        // SIGKILL: no closing step of the first copy runs.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(10000));
        QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);

        Run third(folder);
        QTRY_VERIFY2_WITH_TIMEOUT(third.said().contains(startupAsked), qPrintable(third.said()),
                                  60000);
        QVERIFY(!third.said().contains(refusal(folder)));
        QCOMPARE(third.process().state(), QProcess::Running);
        QCOMPARE(ProgramLock(folder.path()).state(), ProgramLock::State::HeldByOther);
    }
};

QTEST_GUILESS_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
