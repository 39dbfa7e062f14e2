/*
 * Tests BalanceLink against the shared TongYongBianLiang state, a SerialControl, and a
 * RecordingParallelPort that logs writes instead of touching hardware. selectBalance copies one of
 * the three stored balances into the state, derives the serial settings text, sets up the control
 * and writes the card channel. The tests check each of those results, including choices outside
 * the list and a port left open. SendRequest is checked opening the port against a
 * BalanceSimulator and sending the request command. The state is a single instance, so each test
 * starts and ends with a reset, and serve points a temporary folder's workstation file at the
 * simulator.
 */
#include "BalanceLink.h"
#include "BalanceSimulator.h"
#include "RecordingParallelPort.h"
#include "SerialControl.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"

#include <QTest>

// Making a balance current: the serial settings text, the control's set-up, the card channel.
class TestBalanceLink : public QObject
{
    Q_OBJECT

private:
    // This is the one shared instance, reset in init and cleanup so no test sees settings left by
    // another.
    TongYongBianLiang &m_state = TongYongBianLiang::instance();

    // Builds BalanceSettings from text exactly as stored, with the arguments in this order: port,
    // channel, baud rate, parity on, parity type, data bits, stop bits.
    static BalanceSettings balance(const char *port, const char *channel, const char *baud,
                                   const char *parityOn, const char *parity, const char *data,
                                   const char *stop)
    {
        BalanceSettings b;
        b.ComPort = QString::fromUtf8(port);
        b.CardChannel = QString::fromUtf8(channel);
        b.BaudRate = QString::fromUtf8(baud);
        b.ParityEnabled = QString::fromUtf8(parityOn);
        b.ParityType = QString::fromUtf8(parity);
        b.DataBits = QString::fromUtf8(data);
        b.StopBits = QString::fromUtf8(stop);
        return b;
    }

    // Starts the simulated balance and makes it COM<com> of the folder's workstation file.
    static bool serve(BalanceSimulator &sim, const TempProgramFolder &folder, int com)
    {
        // Without a running simulator there is no device to name, so the caller's QVERIFY fails
        // here rather than later on the port.
        if (!sim.start())
            return false;
        // put writes the whole file, so only COM<com> is mapped; for example, com 1 gives a
        // [Ports] section holding COM1= followed by the simulator's device path.
        folder.put("cfg/Workstation.ini",
                   QStringLiteral("[Ports]\nCOM%1=%2\n").arg(com).arg(sim.devicePath()).toUtf8());
        return true;
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }
    void init() { m_state.reset(); }
    void cleanup() { m_state.reset(); }

    // The expected text is baud,parity letter,data bits,stop bits. The letter is o for parity on
    // with type 1, e for type 2, n whenever parity is "0", and empty for any other combination;
    // for example, "1" with "3" gives "2400,,7,2".
    void commSettings_data()
    {
        QTest::addColumn<QString>("parityOn");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("expected");
        QTest::newRow("odd") << "1"
                             << "1"
                             << "2400,o,7,2";
        QTest::newRow("even") << "1"
                              << "2"
                              << "2400,e,7,2";
        QTest::newRow("no parity whatever the type") << "0"
                                                     << "2"
                                                     << "2400,n,7,2";
        QTest::newRow("no parity, no type") << "0"
                                            << ""
                                            << "2400,n,7,2";
        QTest::newRow("parity without a type") << "1"
                                               << ""
                                               << "2400,,7,2";
        QTest::newRow("parity of an unknown type") << "1"
                                                   << "3"
                                                   << "2400,,7,2";
        QTest::newRow("no parity setting") << ""
                                           << "1"
                                           << "2400,,7,2";
    }

    void commSettings()
    {
        QFETCH(QString, parityOn);
        QFETCH(QString, parity);
        QFETCH(QString, expected);
        BalanceSettings b = balance("1", "11", "2400", "", "", "7", "2");
        b.ParityEnabled = parityOn;
        b.ParityType = parity;
        // commSettingsOf only derives the text, while SetComm0 must leave the same text in the
        // state's CommSettings for the current balance.
        QCOMPARE(BalanceLink::commSettingsOf(b), expected);
        m_state.CurrentBalance = b;
        BalanceLink::SetComm0(m_state);
        QCOMPARE(m_state.CommSettings, expected);
    }

    // Only whole numbers from 11 to 16 are written, as the channel minus 3 (11 gives 8, 16 gives
    // 13). A leading blank is tolerated, and every other value writes nothing at all.
    void cardChannel_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("value"); // -1: nothing written
        QTest::newRow("11") << "11" << 8;
        QTest::newRow("16") << "16" << 13;
        QTest::newRow("list entry with a blank") << " 13" << 10;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("blank") << " " << -1;
        QTest::newRow("10") << "10" << -1;
        QTest::newRow("17") << "17" << -1;
        QTest::newRow("not a number") << "ab" << -1;
        QTest::newRow("fraction") << "11.5" << -1;
        QTest::newRow("negative") << "-11" << -1;
    }

    void cardChannel()
    {
        QFETCH(QString, channel);
        QFETCH(int, value);
        RecordingParallelPort port;
        BalanceLink::writeCardChannel(port, channel);
        QList<RecordingParallelPort::Write> expected;
        // Every write expected in this file goes to 888; a value of -1 means the log must stay
        // empty.
        if (value >= 0)
            expected.append({888, quint16(value)});
        QCOMPARE(port.writes(), expected);
    }

    void selectingTheSecondBalance()
    {
        TempProgramFolder folder;
        m_state.Balances[0] = balance("1", "11", "600", "0", "1", "8", "1");
        m_state.Balances[1] = balance("4", "16", "2400", "1", "2", "7", "2");
        m_state.Balances[1].RequestCommand = QStringLiteral("\x1bP");
        m_state.Balances[2] = balance("3", "13", "1200", "1", "1", "7", "1");
        SerialControl comm;
        RecordingParallelPort parallel;
        // Index 1 is the second balance, so its port "4" must reach the control as port 4 and its
        // channel "16" must reach the card as 16 - 3 = 13.
        BalanceLink::selectBalance(1, m_state, comm, parallel);
        // The state numbers the current balance differently from the list index: index 1 is
        // expected here as 6.
        QCOMPARE(m_state.CurrentBalanceNo, 6);
        QCOMPARE(m_state.CurrentBalance, m_state.Balances[1]);
        QCOMPARE(m_state.CommSettings, QStringLiteral("2400,e,7,2"));
        QCOMPARE(comm.Settings(), QStringLiteral("2400,e,7,2"));
        QCOMPARE(comm.CommPort(), 4);
        const QList<RecordingParallelPort::Write> expected{{888, 13}};
        QCOMPARE(parallel.writes(), expected);
    }

    void selectionOutsideTheListChangesNothing()
    {
        SerialControl comm;
        RecordingParallelPort parallel;
        m_state.Balances[0] = balance("1", "11", "600", "0", "1", "8", "1");
        // Both -1 and 3 lie outside the three stored balances, so neither call may change the
        // current balance or write a channel.
        BalanceLink::selectBalance(-1, m_state, comm, parallel);
        BalanceLink::selectBalance(3, m_state, comm, parallel);
        QCOMPARE(m_state.CurrentBalanceNo, 0);
        QCOMPARE(m_state.CurrentBalance, BalanceSettings());
        QVERIFY(parallel.writes().isEmpty());
    }

    void selectionWhilePortIsOpen()
    {
        // The connection test holds the port of balance 1 open when balance 2 is chosen.
        TempProgramFolder folder;
        BalanceSimulator sim;
        QVERIFY(serve(sim, folder, 1));
        m_state.Balances[0] = balance("1", "11", "1200", "1", "1", "7", "1");
        m_state.Balances[1] = balance("2", "12", "2400", "0", "1", "8", "1");
        SerialControl comm;
        RecordingParallelPort parallel;
        BalanceLink::selectBalance(0, m_state, comm, parallel);
        // Opening works only because serve mapped COM1 to the simulator, so the second selection
        // really meets an open port.
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        BalanceLink::selectBalance(1, m_state, comm, parallel);
        // After choosing balance 2, the port is closed and already carries balance 2's port number
        // and serial text.
        QVERIFY(!comm.PortOpen());
        QCOMPARE(comm.CommPort(), 2);
        QCOMPARE(comm.Settings(), QStringLiteral("2400,n,8,1"));
        QCOMPARE(m_state.CurrentBalanceNo, 6);
    }

    // Each row breaks one setting. Selection must still succeed, and only the request may fail,
    // with the row's error number.
    void unusableSettingsKeepTheProgramRunning_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("parityOn");
        QTest::addColumn<int>("error");
        QTest::newRow("no port") << ""
                                 << "1200"
                                 << "0" << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("empty baud rate") << "1"
                                         << ""
                                         << "0" << int(SerialControl::ErrorInvalidValue);
        QTest::newRow("no parity letter") << "1"
                                          << "1200"
                                          << "" << int(SerialControl::ErrorInvalidValue);
    }

    void unusableSettingsKeepTheProgramRunning()
    {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(QString, parityOn);
        QFETCH(int, error);
        TempProgramFolder folder;
        BalanceSimulator sim;
        QVERIFY(serve(sim, folder, 1));
        // An empty channel leaves the card untouched, so the parallel log stays empty while the
        // other fields vary per row.
        BalanceSettings b = balance("1", "", "1200", "0", "1", "8", "1");
        b.ComPort = port;
        b.BaudRate = baud;
        b.ParityEnabled = parityOn;
        b.RequestCommand = QStringLiteral("\x1bp");
        m_state.Balances[2] = b;
        SerialControl comm;
        RecordingParallelPort parallel;
        BalanceLink::selectBalance(2, m_state, comm, parallel);
        // Index 2 is expected as 7, the same offset as index 1 giving 6.
        QCOMPARE(m_state.CurrentBalanceNo, 7);
        QVERIFY(parallel.writes().isEmpty());
        // The failed request must leave the port closed and send nothing, so the simulator on COM1
        // counts no request.
        QVERIFY(!BalanceLink::SendRequest(comm, m_state.CurrentBalance));
        QCOMPARE(comm.errorNumber(), error);
        QVERIFY(!comm.PortOpen());
        QCOMPARE(sim.requestsReceived(), 0);
    }

    void sendRequestOpensAndSends()
    {
        TempProgramFolder folder;
        BalanceSimulator sim;
        QVERIFY(sim.setModel(8));
        QVERIFY(serve(sim, folder, 2));
        SerialControl comm;
        BalanceSettings b = balance("2", "12", "2400", "1", "1", "7", "2");
        b.RequestCommand = QStringLiteral("P\r\n");
        // SetComm takes the settings text and the port text, here "2400,o,7,2" on "2", which serve
        // mapped to the simulator.
        QVERIFY(BalanceLink::SetComm(comm, BalanceLink::commSettingsOf(b), b.ComPort));
        QVERIFY2(BalanceLink::SendRequest(comm, b), qPrintable(comm.errorDescription()));
        QVERIFY(comm.PortOpen());
        // The simulator receives asynchronously, so the count is polled for up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requestsReceived(), 1, 5000);
        QCOMPARE(sim.received(), QByteArray("P\r\n"));

        // A continuously sending balance is only listened to.
        b.RequestCommand.clear();
        // With an empty command, SendRequest still succeeds on the open port, and the bytes the
        // simulator received stay "P\r\n".
        QVERIFY(BalanceLink::SendRequest(comm, b));
        QCOMPARE(sim.received(), QByteArray("P\r\n"));
    }
};

QTEST_MAIN(TestBalanceLink)
#include "tst_balancelink.moc"
