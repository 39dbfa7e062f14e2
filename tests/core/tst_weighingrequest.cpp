/*
 * Drives a WeighingRequest through the real serial control against a BalanceSimulator whose device
 * path the temporary folder's cfg/Workstation.ini maps to COM1, and checks which of its countdown,
 * accepted, silent and failed signals fire. Each test starts the simulator, builds a request with
 * the settings dialog or sheet countdown, hands it settings from balanceOn(), calls start(), and
 * then either waits on the request's own timer or calls tick() itself. Watched records every
 * signal, and its endedIdle() checks what every end must leave behind: not waiting, port closed,
 * timer stopped and the countdown back at its start. The shared TongYongBianLiang singleton is
 * reset before each test with ReadTimeoutTicks at 20, and most tests check that the request puts
 * that value back.
 */
#include "BalanceSimulator.h"
#include "ReadingParser.h"
#include "SerialControl.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"
#include "WeighingRequest.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Rows pass these values through QFETCH as plain ints, which is why countdownOf() takes an int.
enum Kind { Dialog, Sheet };

// The countdown of the settings dialog or of a sheet; by hand, its timer never fires by itself
// within a test and the test calls tick().
WeighingRequest::Countdown countdownOf(int kind, bool byHand)
{
    // Any value other than Dialog selects the sheet countdown.
    WeighingRequest::Countdown countdown = kind == Dialog
                                                   ? WeighingRequest::settingsDialogCountdown()
                                                   : WeighingRequest::sheetCountdown();
    if (byHand)
        countdown.tickMs = 3600 * 1000;
    return countdown;
}

// The settings of a balance with a sign field of 3, a number field of 7 and a unit field of 3
// characters at 9600,n,8,1 on the given COM number.
BalanceSettings balanceOn(int com, const QByteArray &command, int precision)
{
    BalanceSettings b;
    // The COM number goes in as text, so 1 gives "1", which matches the COM1 entry that
    // startBalance() writes.
    b.ComPort = QString::number(com);
    b.CardChannel = QStringLiteral("11");
    b.BaudRate = QStringLiteral("9600");
    b.ParityEnabled = QStringLiteral("0");
    b.ParityType = QStringLiteral("1");
    b.StopBits = QStringLiteral("1");
    b.DataBits = QStringLiteral("8");
    b.SignWidth = QStringLiteral("3");
    b.NumberWidth = QStringLiteral("7");
    b.UnitWidth = QStringLiteral("3");
    // fromLatin1 maps each byte to one character, so an empty command stays empty; the accepted()
    // rows use that for a continuously sending balance.
    b.RequestCommand = QString::fromLatin1(command);
    b.PrecisionIndex = qint16(precision);
    return b;
}

// Takes the first argument of each emission in order, so a countdown spy gives the sequence of
// remaining ticks, for example {20, 19, 20} for start, one tick, then cancel.
QList<int> countsOf(const QSignalSpy &spy)
{
    QList<int> counts;
    for (const QList<QVariant> &arguments : spy)
        counts << arguments.at(0).toInt();
    return counts;
}

// The signals of one request, and what every end leaves behind.
struct Watched
{
    // The spies connect in the constructor, so a Watched must exist before start() to catch the
    // first countdown emission.
    explicit Watched(WeighingRequest &r)
        : request(r)
        , countdown(&r, &WeighingRequest::countdown)
        , accepted(&r, &WeighingRequest::accepted)
        , silent(&r, &WeighingRequest::silent)
        , failed(&r, &WeighingRequest::failed)
    {}

    // Comparing ticksLeft with from means that every way of ending must reset the countdown to its
    // start, not leave it where it stopped.
    bool endedIdle() const
    {
        return !request.isWaiting() && !request.comm()->PortOpen() &&
               !request.timer()->isActive() &&
               request.ticksLeft() == request.countdownSettings().from;
    }

    WeighingRequest &request;
    QSignalSpy countdown;
    QSignalSpy accepted;
    QSignalSpy silent;
    QSignalSpy failed;
};
} // namespace

// A request for a weighing through the real serial control on a simulated balance: accepted
// readings, the countdowns of the settings dialog and of a sheet, and the ways a request fails.
class TestWeighingRequest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<BalanceSimulator> m_sim;
    // This is the same instance the code under test reads and writes; init() resets it before each
    // test.
    TongYongBianLiang &m_state = TongYongBianLiang::instance();

    // Starts the simulated balance as COM1, with the layout of balanceOn(). A continuous balance
    // sends its script once from the first period on, so a request started at once hears it from
    // its first item.
    void startBalance(const QByteArray &command, int precision, const QString &script)
    {
        // Assigning here destroys any earlier simulator before the new one starts.
        m_sim = std::make_unique<BalanceSimulator>();
        BalanceSimulator::Layout layout;
        layout.command = command;
        // Precision index 0 goes with two decimals and any other index with three, matching the
        // rows where "12.35" stays "12.35" and "7.5" becomes "7.500".
        layout.decimals = precision == 0 ? 2 : 3;
        layout.baud = 9600;
        m_sim->setLayout(layout);
        QVERIFY(m_sim->setScript(script));
        // A balance with a command repeats its script, so every request it receives gets an item;
        // an empty command means continuous sending, which runs the script once.
        m_sim->setRepeat(!command.isEmpty());
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        // COM2 points to a path under the temporary folder that was never created, which
        // failedStart() uses as its missing device.
        m_folder->put("cfg/Workstation.ini", QStringLiteral("[Ports]\nCOM1=%1\nCOM2=%2/gone\n")
                                                     .arg(m_sim->devicePath(), m_folder->path())
                                                     .toUtf8());
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        m_state.reset();
        // Starting the sheet countdown writes its start into ReadTimeoutTicks and each tick lowers
        // it (17 after three ticks in failedStart()), so every test begins from a known 20.
        m_state.ReadTimeoutTicks = 20;
        m_folder = std::make_unique<TempProgramFolder>();
    }

    void cleanup()
    {
        m_sim.reset();
        m_folder.reset();
    }

    void accepted_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("requests"); // commands the balance receives

        const QByteArray esc = "\x1bp";
        QTest::newRow("request, 1%") << esc << 0 << "12.35"
                                     << "12.35"
                                     << "12.35" << 1;
        QTest::newRow("request, 1‰") << esc << 1 << "7.5"
                                     << "7.500"
                                     << "7.500" << 1;
        // The first item carries three decimals where two are expected; the request rejects it and
        // sends the command again, so the balance receives two commands and the second item "7.5"
        // is reported as "7.50".
        QTest::newRow("request, wrong decimals asked again") << esc << 0 << "raw:12.350;7.5"
                                                             << "7.50"
                                                             << "7.50" << 2;
        // A continuous balance receives no command at all; the value reported is the third
        // reading, 100.24.
        QTest::newRow("continuous, 1%, three agreeing readings")
                << QByteArray() << 0 << "100.25;100.26;100.24"
                << "100.24"
                << "100.24" << 0;
        QTest::newRow("continuous, 1‰") << QByteArray() << 1 << "12.351;12.354;12.355"
                                        << "12.355"
                                        << "12.355" << 0;
        // The value reported is the fifth item, so the readings before it do not end the request.
        QTest::newRow("continuous, a triple that disagrees")
                << QByteArray() << 0 << "12.35;12.50;12.51;12.52;12.51"
                << "12.51"
                << "12.51" << 0;
    }

    void accepted()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, precision);
        QFETCH(QString, script);
        QFETCH(QString, formatted);
        QFETCH(QString, raw);
        QFETCH(int, requests);
        startBalance(command, precision, script);
        // This uses the sheet countdown with its real timer, so the balance's answer arrives while
        // the timer is running.
        WeighingRequest request(WeighingRequest::sheetCountdown());
        Watched watched(request);
        BalanceSettings balance = balanceOn(1, command, precision);
        const BalanceSettings given = balance;
        request.setBalance(balance);
        // The request holds a copy: what becomes of the settings it was given does not reach it.
        balance.PrecisionIndex = qint16(precision == 0 ? 1 : 0);
        balance.RequestCommand = QStringLiteral("x");
        QVERIFY(request.start());
        QVERIFY(request.isWaiting());
        QVERIFY(request.timer()->isActive());
        // Each tick of the sheet countdown is 100 ms, so its 20 ticks give the balance about two
        // seconds to answer.
        QCOMPARE(request.timer()->interval(), 100);

        QTRY_COMPARE_WITH_TIMEOUT(watched.accepted.size(), 1, 5000);
        QCOMPARE(watched.accepted.first().at(0).toString(), formatted);
        QCOMPARE(watched.accepted.first().at(1).toString(), raw);
        QCOMPARE(request.balance(), given);
        QVERIFY(watched.endedIdle());
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        // Even after a continuous balance has delivered three readings, the shared reading count
        // is left at zero.
        QCOMPARE(m_state.ReadingCount, qint16(0));
        QCOMPARE(watched.silent.size(), 0);
        QCOMPARE(watched.failed.size(), 0);
        QCOMPARE(m_sim->requestsReceived(), requests);
        // A continuous balance must not receive a single byte, not only no complete command.
        if (command.isEmpty())
            QVERIFY(m_sim->received().isEmpty());
    }

    void rejectedAnswer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("counts");
        // Start, two ticks, then a rejected answer before the accepted one.
        QTest::newRow("settings dialog restarts its three seconds")
                << int(Dialog) << QList<int>{3, 2, 1, 3, 3};
        // For the dialog, the last two 3s are the restart caused by the rejected answer and the
        // reset at the end; the sheet emits nothing for the rejected answer, and its final 20 is
        // the reset.
        QTest::newRow("sheet goes on counting") << int(Sheet) << QList<int>{20, 19, 18, 20};
    }

    void rejectedAnswer()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, counts);
        startBalance("\x1bp", 0, QStringLiteral("raw:12.350;7.5"));
        WeighingRequest request(countdownOf(kind, true));
        Watched watched(request);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        // Both ticks run synchronously before the event loop can deliver any answer, which fixes
        // the order of the counts the rows expect.
        request.tick();
        request.tick();
        QTRY_COMPARE_WITH_TIMEOUT(watched.accepted.size(), 1, 5000);
        QCOMPARE(watched.accepted.first().at(0).toString(), QStringLiteral("7.50"));
        QCOMPARE(countsOf(watched.countdown), counts);
        // One command gets the rejected answer, and the second gets the accepted one.
        QCOMPARE(m_sim->requestsReceived(), 2);
        QVERIFY(watched.endedIdle());
    }

    void silentBalance_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ticks");
        // The dialog counts from 3: tick 1 shows 2, tick 2 shows 1, and tick 3 reports silence
        // without ever showing 0.
        QTest::newRow("settings dialog: \"2\", \"1\", silent") << int(Dialog) << 3;
        // The sheet counts from 20: twenty ticks bring it down to 0 while it is still waiting, and
        // the 21st tick reports silence.
        QTest::newRow("sheet: silent on the 21st tick") << int(Sheet) << 21;
    }

    void silentBalance()
    {
        QFETCH(int, kind);
        QFETCH(int, ticks);
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        // Readings a continuously sending balance gave so far outlive a request that gets none.
        m_state.ReadingCount = 1;
        m_state.Readings[0] = QStringLiteral("12.35");
        WeighingRequest request(countdownOf(kind, true));
        Watched watched(request);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        const int from = request.countdownSettings().from;
        // This runs ticks - 1 ticks, and after each one the request must still be waiting with its
        // port open.
        for (int tick = 1; tick < ticks; ++tick) {
            request.tick();
            QCOMPARE(request.ticksLeft(), from - tick);
            QVERIFY(request.isWaiting());
            QVERIFY(request.comm()->PortOpen());
        }
        QCOMPARE(watched.silent.size(), 0);
        request.tick();
        QCOMPARE(watched.silent.size(), 1);
        QVERIFY(watched.endedIdle());
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(m_state.ReadingCount, qint16(1));
        QCOMPARE(m_state.Readings[0], QStringLiteral("12.35"));
        QCOMPARE(watched.accepted.size(), 0);
        QCOMPARE(watched.failed.size(), 0);
        // The command goes out asynchronously, so it is waited for rather than checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 1, 5000);
        // Ticks after the end change nothing.
        request.tick();
        QCOMPARE(watched.silent.size(), 1);
        // The countdown stays at its reset value, because a tick with nothing waiting does not
        // count down.
        QCOMPARE(request.ticksLeft(), from);
    }

    // Runs the sheet countdown on its real 100 ms timer; the 21 timeouts take about 2.1 s, well
    // within the 10 s allowed.
    void silentOnTheSheetsOwnTimer()
    {
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        WeighingRequest request(WeighingRequest::sheetCountdown());
        Watched watched(request);
        QSignalSpy ticks(request.timer(), &QTimer::timeout);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        QTRY_COMPARE_WITH_TIMEOUT(watched.silent.size(), 1, 10000);
        // There are exactly 21 timeouts because the tick that reports silence also stops the
        // timer.
        QCOMPARE(ticks.size(), 21);
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        QVERIFY(watched.endedIdle());
        // The expected counts are the start at 20, then 19 down to 0 from twenty ticks, then the
        // reset to 20 after the 21st tick: 22 emissions in all.
        QList<int> counts{20};
        for (int left = 19; left >= 0; --left)
            counts << left;
        counts << 20;
        QCOMPARE(countsOf(watched.countdown), counts);
    }

    void failedStart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("whileWaiting");
        QTest::addColumn<int>("number");
        QTest::newRow("missing device")
                << "missing" << false << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("missing device, while waiting")
                << "missing" << true << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("no port chosen")
                << "no port" << false << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("port held by another control")
                << "held" << false << int(SerialControl::ErrorPortAlreadyOpen);
        QTest::newRow("empty baud rate")
                << "baud" << false << int(SerialControl::ErrorInvalidValue);
        QTest::newRow("command that cannot be sent")
                << "command" << false << int(SerialControl::ErrorInvalidValue);
        QTest::newRow("command that cannot be sent, while waiting")
                << "command" << true << int(SerialControl::ErrorInvalidValue);
    }

    void failedStart()
    {
        QFETCH(QString, what);
        QFETCH(bool, whileWaiting);
        QFETCH(int, number);
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        WeighingRequest request(countdownOf(Sheet, true));
        Watched watched(request);
        // In the while-waiting rows, a good request first runs three ticks down to 17, and then
        // the failing settings are started on top of it.
        if (whileWaiting) {
            request.setBalance(balanceOn(1, "\x1bp", 0));
            QVERIFY(request.start());
            for (int tick = 0; tick < 3; ++tick)
                request.tick();
            QCOMPARE(m_state.ReadTimeoutTicks, qint16(17));
        }
        // The holder is declared outside the branches so that, in the "held" row, it keeps COM1
        // open until the test ends.
        SerialControl holder;
        BalanceSettings balance = balanceOn(1, "\x1bp", 0);
        if (what == QLatin1String("missing")) {
            balance.ComPort = QStringLiteral("2");
        } else if (what == QLatin1String("no port")) {
            balance.ComPort.clear();
        } else if (what == QLatin1String("held")) {
            holder.setCommPort(1);
            QVERIFY(holder.setPortOpen(true));
        } else if (what == QLatin1String("baud")) {
            balance.BaudRate.clear();
        } else {
            balance.RequestCommand = QString::fromUtf8("天");
        }
        request.setBalance(balance);
        // Clearing here leaves only the countdown emitted by the failing start.
        watched.countdown.clear();
        QVERIFY(!request.start());
        QCOMPARE(watched.failed.size(), 1);
        QCOMPARE(watched.failed.first().at(0).toInt(), number);
        QVERIFY(!watched.failed.first().at(1).toString().isEmpty());
        QVERIFY(watched.endedIdle());
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        // A failed start emits one count, the reset to 20, even when the earlier request had
        // already got down to 17.
        QCOMPARE(countsOf(watched.countdown), QList<int>{20});
        // Nothing waits: no tick ends it a second time.
        for (int tick = 0; tick < 25; ++tick)
            request.tick();
        QCOMPARE(watched.silent.size(), 0);
        QCOMPARE(watched.failed.size(), 1);
        QCOMPARE(watched.accepted.size(), 0);
    }

    void deviceGoesAway_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("settings dialog") << int(Dialog);
        QTest::newRow("sheet") << int(Sheet);
    }

    void deviceGoesAway()
    {
        QFETCH(int, kind);
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        WeighingRequest request(countdownOf(kind, true));
        Watched watched(request);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        // One tick happens before the device goes away, so the loss arrives during a request that
        // has already started counting.
        request.tick();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 1, 5000);
        m_sim->stop();
        // Stopping the simulator removes the device under the open port; the request reports
        // EventDeviceLost, and the message names COM1.
        QTRY_COMPARE_WITH_TIMEOUT(watched.failed.size(), 1, 5000);
        QCOMPARE(watched.failed.first().at(0).toInt(), int(SerialControl::EventDeviceLost));
        QVERIFY(watched.failed.first().at(1).toString().contains(QStringLiteral("COM1")));
        QVERIFY(watched.endedIdle());
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(watched.accepted.size(), 0);
        QCOMPARE(watched.silent.size(), 0);
    }

    void secondStartKeepsTheCountdown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("before"); // ticks before the second start
        QTest::addColumn<int>("ticks");  // ticks from the first start to silence
        QTest::newRow("settings dialog") << int(Dialog) << 1 << 3;
        QTest::newRow("sheet") << int(Sheet) << 5 << 21;
    }

    void secondStartKeepsTheCountdown()
    {
        QFETCH(int, kind);
        QFETCH(int, before);
        QFETCH(int, ticks);
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        // A count left behind elsewhere: a request from idle starts from the beginning.
        m_state.ReadTimeoutTicks = 7;
        WeighingRequest request(countdownOf(kind, true));
        Watched watched(request);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        const int from = request.countdownSettings().from;
        QCOMPARE(request.ticksLeft(), from);
        // The sheet countdown writes its start into ReadTimeoutTicks, while the dialog countdown
        // leaves the 7 left behind untouched.
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(kind == Sheet ? 20 : 7));
        for (int tick = 0; tick < before; ++tick)
            request.tick();
        QCOMPARE(request.ticksLeft(), from - before);

        const qsizetype counted = watched.countdown.size();
        // A start while waiting sends the command again (the balance sees two) but keeps ticksLeft
        // and emits no countdown.
        QVERIFY(request.start());
        QCOMPARE(request.ticksLeft(), from - before);
        QCOMPARE(watched.countdown.size(), counted);
        QVERIFY(request.isWaiting());
        QVERIFY(request.timer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 2, 5000);

        // Ticking resumes from before + 1, so the total counted from the first start reaches the
        // row's ticks; for the sheet that is 5 + 15 = 20 ticks, and the 21st reports silence.
        for (int tick = before + 1; tick < ticks; ++tick)
            request.tick();
        QCOMPARE(watched.silent.size(), 0);
        request.tick();
        QCOMPARE(watched.silent.size(), 1);
        QVERIFY(watched.endedIdle());
    }

    void cancelEndsWithoutASignal()
    {
        startBalance("\x1bp", 0, QStringLiteral("12.35"));
        WeighingRequest request(countdownOf(Sheet, true));
        Watched watched(request);
        request.setBalance(balanceOn(1, "\x1bp", 0));
        QVERIFY(request.start());
        request.tick();
        request.cancel();
        QVERIFY(watched.endedIdle());
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        // Cancel emits only the reset to 20, and no accepted, silent or failed signal.
        QCOMPARE(countsOf(watched.countdown), (QList<int>{20, 19, 20}));
        QCOMPARE(watched.accepted.size(), 0);
        QCOMPARE(watched.silent.size(), 0);
        QCOMPARE(watched.failed.size(), 0);
        // The next request starts from idle and is answered.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->itemsSent(), 1, 5000);
        // Because the answer to the cancelled request went out while the port was closed, the
        // accepted 12.35 must come from this second request, which is why two requests are
        // expected.
        QVERIFY(request.start());
        QTRY_COMPARE_WITH_TIMEOUT(watched.accepted.size(), 1, 5000);
        QCOMPARE(watched.accepted.first().at(0).toString(), QStringLiteral("12.35"));
        QCOMPARE(m_sim->requestsReceived(), 2);
    }

    void destroyedWhileWaiting()
    {
        startBalance("\x1bp", 0, QStringLiteral("silent"));
        {
            WeighingRequest request(countdownOf(Sheet, true));
            request.setBalance(balanceOn(1, "\x1bp", 0));
            QVERIFY(request.start());
            // Two ticks take ReadTimeoutTicks from 20 to 18 before the request goes out of scope.
            request.tick();
            request.tick();
            QCOMPARE(m_state.ReadTimeoutTicks, qint16(18));
        }
        // Destroying a waiting request restores the shared count, just as the other ways of ending
        // do.
        QCOMPARE(m_state.ReadTimeoutTicks, qint16(20));
        // The port went with it: another control can open it.
        SerialControl other;
        other.setCommPort(1);
        QVERIFY2(other.setPortOpen(true), qPrintable(other.errorDescription()));
    }
};

QTEST_MAIN(TestWeighingRequest)
#include "tst_weighingrequest.moc"
