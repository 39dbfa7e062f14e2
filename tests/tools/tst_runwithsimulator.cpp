#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {
// Stands in for the program: shows what Workstation.ini held when it started (seen.ini), appends
// the file "edit" to Workstation.ini when there is one, then waits to be ended when there is a file
// "hold", or ends at once with status 3.
const char *const programStub = R"sh(#!/bin/sh
here="$(dirname "$0")"
cp "$here/cfg/Workstation.ini" "$here/seen.tmp" && mv "$here/seen.tmp" "$here/seen.ini"
if [ -e "$here/edit" ]; then cat "$here/edit" >> "$here/cfg/Workstation.ini"; fi
if [ -e "$here/hold" ]; then exec sleep 120; fi
exit 3
)sh";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The balance simulator started by the script with the given process id.
pid_t simulatorOf(qint64 scriptPid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || !stat.mid(stat.indexOf('(') + 1).startsWith("balance-sim)"))
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == scriptPid)
            return pid;
    }
    return 0;
}
} // namespace

// tools/run-with-simulator.sh against the real balance simulator and a stand-in for the program:
// COM1 names the simulator's terminal while it runs, and Workstation.ini is as before afterwards.
class TestRunWithSimulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        m_build = std::make_unique<QTemporaryDir>();
        QVERIFY(m_build->isValid());
        const QDir build(m_build->path());
        QVERIFY(build.mkpath(QStringLiteral("src/app")));
        QVERIFY(build.mkpath(QStringLiteral("tools/balance-sim")));
        QVERIFY(build.mkpath(QStringLiteral("program/cfg")));
        const QString stub = build.filePath(QStringLiteral("src/app/DianZiTianPing"));
        QVERIFY(write(stub, programStub));
        QVERIFY(QFile::setPermissions(stub, QFile::permissions(stub) | QFile::ExeOwner));
        QVERIFY(QFile::link(QStringLiteral(BALANCE_SIM),
                            build.filePath(QStringLiteral("tools/balance-sim/balance-sim"))));
    }

    void cleanup()
    {
        if (m_script && m_script->state() != QProcess::NotRunning) {
            m_script->kill();
            m_script->waitForFinished(5000);
        }
        m_script.reset();
        m_build.reset();
    }

    void mappingGoesWithTheSimulator_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no Workstation.ini
        QTest::addColumn<QByteArray>("edit");   // appended by the program while it runs
        QTest::addColumn<QString>("end");       // "program", "term" or "simulator"
        QTest::addColumn<QByteArray>("after");  // "-": no Workstation.ini

        const QByteArray own = "[Ports]\r\nCOM1=/dev/ttyUSB0\r\nCOM2=/dev/ttyUSB1\r\n"
                               "[Access]\r\nWord=tamo\r\n";
        const QByteArray noPorts = "[Access]\nWord=tamo";
        QTest::newRow("no file") << QByteArray() << QByteArray() << "program" << QByteArray("-");
        QTest::newRow("operator's own COM1, CR LF") << own << QByteArray() << "program" << own;
        QTest::newRow("no [Ports], no last line end")
                << noPorts << QByteArray() << "program" << noPorts;
        QTest::newRow("ended by a signal") << own << QByteArray() << "term" << own;
        QTest::newRow("simulator ends first") << own << QByteArray() << "simulator" << own;
        QTest::newRow("a killed run's mapping is not brought back")
                << QByteArray("[Ports]\nCOM1=/dev/pts/99\nCOM2=/dev/ttyS1\n") << QByteArray()
                << "program" << QByteArray("[Ports]\nCOM2=/dev/ttyS1\n");
        QTest::newRow("edited meanwhile")
                << QByteArray("[Ports]\nCOM1=/dev/ttyUSB0\nCOM3=/dev/ttyS2\n")
                << QByteArray("[Editor]\nProgram=/usr/bin/mousepad\n") << "program"
                << QByteArray("[Ports]\nCOM3=/dev/ttyS2\nCOM1=/dev/ttyUSB0\n"
                              "[Editor]\nProgram=/usr/bin/mousepad\n");
        QTest::newRow("edited meanwhile, [Ports] added by the script")
                << noPorts << QByteArray("\n[Dates]\nShort=yyyy/M/d\n") << "program"
                << QByteArray("[Access]\nWord=tamo\n[Dates]\nShort=yyyy/M/d\n");
        QTest::newRow("edited meanwhile, file made by the script")
                << QByteArray() << QByteArray("\n") << "program" << QByteArray("-");
    }

    void mappingGoesWithTheSimulator()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, edit);
        QFETCH(QString, end);
        QFETCH(QByteArray, after);
        const QDir program(m_build->filePath(QStringLiteral("program")));
        const QString ini = program.filePath(QStringLiteral("cfg/Workstation.ini"));
        if (!before.isEmpty())
            QVERIFY(write(ini, before));
        if (!edit.isEmpty())
            QVERIFY(write(program.filePath(QStringLiteral("edit")), edit));
        const bool hold = end != QLatin1String("program");
        if (hold)
            QVERIFY(write(program.filePath(QStringLiteral("hold")), {}));

        m_script = std::make_unique<QProcess>();
        m_script->setProcessChannelMode(QProcess::MergedChannels);
        m_script->start(QStringLiteral("bash"), {QStringLiteral(RUN_SCRIPT), m_build->path()});
        QVERIFY(m_script->waitForStarted(5000));

        // While the simulator runs, COM1 names its terminal, once, in [Ports].
        const QString seen = program.filePath(QStringLiteral("seen.ini"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen), 15000);
        const QString during = QString::fromUtf8(readAll(seen));
        static const QRegularExpression com1(QStringLiteral("^COM1=(/dev/pts/\\d+)\\r?$"),
                                             QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = com1.match(during);
        QVERIFY2(match.hasMatch(), qPrintable(during));
        QCOMPARE(during.count(QStringLiteral("COM1=")), 1);
        QVERIFY(during.contains(QStringLiteral("[Ports]")));
        for (const QString &kept :
             {QStringLiteral("COM2=/dev/ttyUSB1"), QStringLiteral("Word=tamo")})
            QCOMPARE(during.contains(kept), QString::fromUtf8(before).contains(kept));

        int expectedStatus = 3;
        if (end == QLatin1String("term")) {
            m_script->terminate();
            expectedStatus = 143;
        } else if (end == QLatin1String("simulator")) {
            const pid_t simulator = simulatorOf(m_script->processId());
            QVERIFY(simulator > 0);
            QCOMPARE(::kill(simulator, SIGTERM), 0);
            // The program still runs, and the mapping is already gone.
            QTRY_COMPARE_WITH_TIMEOUT(readAll(ini), after, 10000);
            QCOMPARE(m_script->state(), QProcess::Running);
            m_script->terminate();
            expectedStatus = 143;
        }
        // The stand-in program ends at once, so the script may have finished while the test
        // waited above; waitForFinished is false for a process that has already ended.
        QVERIFY(m_script->state() == QProcess::NotRunning || m_script->waitForFinished(15000));
        const QByteArray output = m_script->readAll();
        QCOMPARE(m_script->exitStatus(), QProcess::NormalExit);
        QVERIFY2(m_script->exitCode() == expectedStatus, output.constData());
        if (after == "-")
            QVERIFY2(!QFile::exists(ini), readAll(ini).constData());
        else
            QCOMPARE(readAll(ini), after);
        QVERIFY(!QFile::exists(ini + QStringLiteral(".new")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_build;
    std::unique_ptr<QProcess> m_script;
};

QTEST_GUILESS_MAIN(TestRunWithSimulator)
#include "tst_runwithsimulator.moc"
