/*
 * Runs the BALANCE_SIM executable as a separate process, the way a start script would. The first
 * test reads the device path from its first output line and maps COM2 to the symlink the process
 * made. It then weighs twice through BalanceLink and ReadingParser with model 8's settings, closes
 * the process's input, and expects a normal exit with the link gone. The second test passes bad
 * options and expects exit code 2, no standard output, and the message on standard error.
 */
#include "BalanceLink.h"
#include "BalanceModels.h"
#include "ReadingParser.h"
#include "RecordingParallelPort.h"
#include "SerialControl.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

// The balance-sim command as a start script uses it: the device on the first line of its output,
// served until its input closes; bad options end it with a message.
class TestBalanceSimCommand : public QObject
{
    Q_OBJECT

private:
    // Polls in 100 ms steps for up to 10 s until a whole line is buffered. On time-out it returns
    // whatever is there, trimmed and possibly empty, and the caller's /dev/ check then fails.
    static QString firstLine(QProcess &process)
    {
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 10000)
            process.waitForReadyRead(100);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void servesUntilItsInputCloses()
    {
        TempProgramFolder folder;
        const QString link = folder.file("balance");
        QProcess sim;
        sim.start(QStringLiteral(BALANCE_SIM),
                  {"--model", "8", "--values", "12.35;OL", "--one-byte", "--link", link});
        QVERIFY(sim.waitForStarted(5000));
        const QString device = firstLine(sim);
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
        QCOMPARE(QFileInfo(link).symLinkTarget(), device);
        // The workstation file names the symlink rather than the device, so the port is opened
        // through the link the process maintains.
        folder.put("cfg/Workstation.ini", QStringLiteral("[Ports]\nCOM2=%1\n").arg(link).toUtf8());

        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.reset();
        BalanceSettings stored;
        stored.ComPort = QStringLiteral("2");
        state.Balances[0] = BalanceModels::at(8)->appliedTo(stored);
        SerialControl comm;
        ReadingParser parser(comm);
        QStringList accepted;
        // Each notification is parsed against the current balance, and only accepted readings are
        // kept, so rejected overload answers leave no trace in the list.
        connect(&comm, &SerialControl::OnComm, &comm, [&] {
            const ReadingParser::Result r = parser.OnComm(state.CurrentBalance);
            if (r.outcome == ReadingParser::Outcome::Accepted)
                accepted << r.formatted;
        });
        RecordingParallelPort parallel;
        BalanceLink::selectBalance(0, state, comm, parallel);
        // The two weighings run in turn, each waiting for its own accepted reading before the next
        // request, so the script "12.35;OL" is met at a different point each time.
        for (int weighing = 0; weighing < 2; ++weighing) {
            QVERIFY2(parser.startRequest(state.CurrentBalance),
                     qPrintable(comm.errorDescription()));
            QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), weighing + 1, 10000);
        }
        // The overload in between was asked again each time.
        QCOMPARE(accepted, QStringList({"12.35", "12.35"}));
        state.reset();

        // Closing the input ends the process, which must then remove its link, so neither the link
        // nor a dangling symlink may remain.
        sim.closeWriteChannel();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void badOptionsEndWithAMessage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("custom model") << QStringList{"--model", "9"} << "no built-in model 9";
        QTest::newRow("script item")
                << QStringList{"--values", "12.35;heavy"} << "not a script item: heavy";
        QTest::newRow("partial without count")
                << QStringList{"--values", "partial:12.35"} << "partial needs a value and a count";
        QTest::newRow("script file missing")
                << QStringList{"--script", "/nonexistent/script"} << "cannot read";
    }

    void badOptionsEndWithAMessage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess sim;
        sim.start(QStringLiteral(BALANCE_SIM), arguments);
        QVERIFY(sim.waitForFinished(5000));
        // Bad options end with code 2 before any device line is printed.
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_MAIN(TestBalanceSimCommand)
#include "tst_balancesimcommand.moc"
