/*
 * Drives ReadingParser against PtyBalance, which pairs a BalanceSimulator with a SerialControl, a
 * parser, and a list of accepted values. In request mode the parser sends the balance's command
 * and asks again after each rejected answer. With no command it only listens, and accepts once
 * three readings in a row agree, counting them in the shared TongYongBianLiang state. Each success
 * must close the port and empty the frame buffers and shared readings. Every edge case runs with
 * one-byte and burst delivery. Further tests cover partial frames, late answers, two ports at
 * once, and every built-in model.
 */
#include "BalanceLink.h"
#include "BalanceModels.h"
#include "PtyBalance.h"
#include "RecordingParallelPort.h"
#include "TongYongBianLiang.h"

#include <QTest>

// The reading parser on a simulated balance: request and continuous mode, rejected answers,
// misaligned frames and the readings shared between windows, in one-byte and burst delivery.
class TestReadingParser : public QObject
{
    Q_OBJECT

private:
    // A new temporary program folder is made in init and deleted in cleanup, so workstation files
    // written by one test never reach the next.
    TempProgramFolder *m_folder = nullptr;
    TongYongBianLiang &m_state = TongYongBianLiang::instance();

    // Adds each case twice, as "<name>, one byte" and "<name>, burst". requestsAtLeast is the
    // exact request count when a reading is expected, and the minimum when none is.
    static void addDeliveries(const char *name, int sign, int number, int unit,
                              const QByteArray &command, int precision, const QString &script,
                              const QString &expected, int requestsAtLeast = 1)
    {
        for (bool burst : {false, true}) {
            QTest::addRow("%s, %s", name, burst ? "burst" : "one byte")
                    << burst << sign << number << unit << command << precision << script << expected
                    << requestsAtLeast;
        }
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        m_folder = new TempProgramFolder;
        m_state.reset();
    }

    void cleanup()
    {
        delete m_folder;
        m_state.reset();
    }

    void edgeCases_data()
    {
        QTest::addColumn<bool>("burst");
        QTest::addColumn<int>("sign");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected"); // empty: nothing may be accepted
        QTest::addColumn<int>("requestsAtLeast");

        // This command, codes 27 and 112, is used by most rows; an empty command below selects
        // continuous mode.
        const QByteArray esc = "\x1bp";
        addDeliveries("answer with two decimals", 3, 7, 3, esc, 0, "frame:+    12.35 g ", "12.35");
        // The negative frame is refused and a second request is sent, so the count is 2 and the
        // later 12.36 is taken.
        addDeliveries("negative answer asks again", 3, 7, 3, esc, 0,
                      "frame:-    12.35 g ;frame:+    12.36 g ", "12.36", 2);
        addDeliveries("negative answers only", 3, 7, 3, esc, 0, "frame:-    12.35 g ", "", 3);
        // At precision 0 an answer must have two decimals, so 12.350 is refused and the next
        // request brings 12.35. At precision 1 three decimals are required instead, as the
        // following rows show.
        addDeliveries("three decimals on a 1% balance asks again", 3, 7, 3, esc, 0,
                      "raw:12.350;frame:+    12.35 g ", "12.35", 2);
        addDeliveries("three decimals on a 1‰ balance", 3, 7, 3, esc, 1, "frame:+   12.350 g ",
                      "12.350");
        addDeliveries("precision -1 counts as 1‰", 3, 7, 3, esc, -1, "frame:+   12.350 g ",
                      "12.350");
        addDeliveries("two decimals on a 1‰ balance asks again", 3, 7, 3, esc, 1,
                      "raw:12.35;12.351", "12.351", 2);
        // The first five raw answers are refused one by one: a leading zero, no integer digit, one
        // decimal, two points, and a comma. The sixth request's 12.34 is therefore the first one
        // taken.
        addDeliveries("wrong forms ask again", 3, 7, 3, esc, 0,
                      "raw:012.35;raw:.35;raw:12.3;raw:1.2.3;raw:12,35;12.34", "12.34", 6);
        // The second frame still has 3 + 7 + 3 = 13 characters, with six digits and a point in the
        // number field, and the full 112.35 must come through.
        addDeliveries("overload, then an answer that must not be cut short", 3, 7, 3, esc, 0,
                      "frame:+       OL   ;frame:+   112.35   ", "112.35", 2);
        // Stray characters ahead of the frame spoil that answer, so a second request is needed for
        // 12.36.
        addDeliveries("garbage before the frame", 3, 7, 3, esc, 0, "frame:xy+    12.35 g ;12.36",
                      "12.36", 2);
        addDeliveries("a CR counts like any character in request mode", 3, 7, 3, esc, 0,
                      "frame:\\r+    12.35 g ;12.40", "12.40", 2);
        // A number field of width 0 can hold no digits, so the repeating simulator sees at least
        // three requests with nothing accepted.
        addDeliveries("number width 0 never gives a reading", 3, 0, 3, esc, 0, "12.35", "", 3);
        addDeliveries("request command of one character", 6, 7, 3, "\x03", 0, "12.35", "12.35");

        // Three readings within 0.1 of each other agree, and the value taken is the third, 12.34.
        addDeliveries("continuous: three readings agree", 3, 7, 3, "", 0, "12.35;12.36;12.34",
                      "12.34");
        // 12.35, 12.50 and 12.51 fail, since 12.35 to 12.50 is 0.15. 12.50 is kept and 12.51
        // dropped, so 12.50, 12.52 and 12.53 then agree and give 12.53.
        addDeliveries("continuous: a failed triple keeps the second reading", 3, 7, 3, "", 0,
                      "12.35;12.50;12.51;12.52;12.53", "12.53");
        // After the same failure, 12.50 stays and 12.52 then 12.51 join it, so the triple 12.50,
        // 12.52, 12.51 gives 12.51.
        addDeliveries("continuous: the third reading of a failed triple is dropped", 3, 7, 3, "", 0,
                      "12.35;12.50;12.51;12.52;12.51", "12.51");
        // At precision 1, 12.351 and 12.355 are 0.004 apart and agree. In the next row, 12.351 and
        // 12.356 are 0.005 apart and do not, so the triple restarts from 12.356 and accepts
        // 12.359.
        addDeliveries("continuous: 1‰ tolerance", 3, 7, 3, "", 1, "12.351;12.354;12.355", "12.355");
        addDeliveries("continuous: 1‰ tolerance exceeded", 3, 7, 3, "", 1,
                      "12.351;12.356;12.357;12.358;12.359", "12.359");
        // A 0.1 gap, 12.35 to 12.45, still agrees, since in double arithmetic it comes out just
        // below 0.1.
        addDeliveries("continuous: differences just below 0.1 in double precision", 3, 7, 3, "", 0,
                      "12.35;12.45;12.40", "12.40");
        // Neither a negative reading nor an overload is counted, so the 12.35, 12.36 and 12.34
        // that follow form the triple.
        addDeliveries("continuous: a negative frame does not count", 3, 7, 3, "", 0,
                      "-12.35;12.35;12.36;12.34", "12.34");
        addDeliveries("continuous: an overload does not count", 3, 7, 3, "", 0,
                      "12.35;OL;12.36;12.34", "12.34");
        // Three lone points and three double-pointed readings would each make a triple if they
        // counted; since none does, only the last three values are taken.
        addDeliveries("continuous: a lone point or two points do not count", 3, 7, 3, "", 0,
                      "raw:.;raw:.;raw:.;raw:1.2.3;raw:1.2.3;raw:1.2.3;12.35;12.36;12.34", "12.34");
        // The accepted value is formatted with two decimals at precision 0, so 12.3 becomes 12.30.
        addDeliveries("continuous: the formatted value has the balance's decimals", 3, 7, 3, "", 0,
                      "raw:12.3;raw:12.3;raw:12.3", "12.30");
        // Rounding to two decimals takes the tie to even, so 12.345 becomes 12.34.
        addDeliveries("continuous: more decimals than the balance shows, half to even", 3, 7, 3, "",
                      0, "raw:12.345;raw:12.345;raw:12.345", "12.34");
        // The third reading, 12.355, is the one taken and is formatted as 12.36.
        addDeliveries("continuous: more decimals than the balance shows, above half", 3, 7, 3, "",
                      0, "raw:12.346;raw:12.345;raw:12.355", "12.36");
    }

    void edgeCases()
    {
        QFETCH(bool, burst);
        QFETCH(int, sign);
        QFETCH(int, number);
        QFETCH(int, unit);
        QFETCH(QByteArray, command);
        QFETCH(int, precision);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(int, requestsAtLeast);

        PtyBalance balance;
        balance.setLayout(sign, number, unit, command, qint16(precision));
        balance.sim.setDelivery(burst ? BalanceSimulator::Delivery::Burst
                                      : BalanceSimulator::Delivery::OneByte);
        balance.sim.setByteIntervalMs(1);
        balance.sim.setPeriodMs(30);
        // An empty command marks continuous mode. There the script is set only after startRequest,
        // so no reading is sent before the port listens.
        const bool continuous = command.isEmpty();
        if (!continuous)
            QVERIFY(balance.sim.setScript(script));
        // Repeating is on only for request rows that must accept nothing, so every new request
        // still gets an answer while requests are counted.
        balance.sim.setRepeat(!continuous && expected.isEmpty());
        QVERIFY(balance.start(*m_folder, 3));

        QVERIFY2(balance.parser->startRequest(balance.settings),
                 qPrintable(balance.comm.errorDescription()));
        // A continuous balance starts its script once the port listens.
        if (continuous)
            QVERIFY(balance.sim.setScript(script));

        // For rows expecting no reading, wait until the minimum number of requests has passed,
        // then check that nothing was accepted and the port is still open for further tries.
        if (expected.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(balance.sim.requestsReceived() >= requestsAtLeast, 10000);
            QVERIFY(balance.accepted.isEmpty());
            QVERIFY(balance.comm.PortOpen());
            return;
        }
        // The list must hold exactly the one value; a second acceptance would fail the compare.
        QTRY_COMPARE_WITH_TIMEOUT(balance.accepted, QStringList{expected}, 10000);
        QVERIFY(!balance.comm.PortOpen());
        // A continuous balance receives no requests, so the exact count is checked in request mode
        // only.
        if (!continuous)
            QCOMPARE(balance.sim.requestsReceived(), requestsAtLeast);
        // After acceptance, the shared readings, their count, both frame buffers and
        // FrameStartSeen must all be back to empty for the next weighing.
        QCOMPARE(m_state.ReadingCount, qint16(0));
        for (const QString &reading : m_state.Readings)
            QVERIFY(reading.isEmpty());
        QVERIFY(balance.parser->FrameBufferA.isEmpty());
        QVERIFY(balance.parser->FrameBufferB.isEmpty());
        QVERIFY(!balance.parser->FrameStartSeen);
    }

    void incompleteAnswerWaits()
    {
        PtyBalance balance;
        balance.setLayout(3, 7, 3, "\x1bp", 0);
        // partial:12.35:12 sends 12 of the 13 frame characters, "+    12.35 g". They must wait in
        // FrameBufferB, with no acceptance and no reset, until the thirteenth character, a blank,
        // arrives; only one request is sent.
        QVERIFY(balance.sim.setScript(QStringLiteral("partial:12.35:12")));
        balance.sim.setRepeat(false);
        QVERIFY(balance.start(*m_folder, 3));
        QVERIFY(balance.parser->startRequest(balance.settings));
        QTRY_COMPARE_WITH_TIMEOUT(balance.parser->FrameBufferB, QStringLiteral("+    12.35 g"),
                                  5000);
        QVERIFY(balance.accepted.isEmpty());
        QCOMPARE(balance.resets, 0);
        balance.sim.send(" ");
        QTRY_COMPARE_WITH_TIMEOUT(balance.accepted, QStringList{"12.35"}, 5000);
        QCOMPARE(balance.sim.requestsReceived(), 1);
    }

    void aRequestStartsWithEmptyFrameBuffers()
    {
        PtyBalance balance;
        balance.setLayout(3, 7, 3, "\x1bp", 0);
        QVERIFY(balance.sim.setScript(QStringLiteral("12.35")));
        QVERIFY(balance.start(*m_folder, 3));
        // Leftovers from an earlier answer are planted here, and startRequest must discard them
        // for 12.35 to come through.
        balance.parser->FrameBufferB = QStringLiteral("+  ");
        balance.parser->FrameBufferA = QStringLiteral("9");
        balance.parser->FrameStartSeen = true;
        QVERIFY(balance.parser->startRequest(balance.settings));
        QTRY_COMPARE_WITH_TIMEOUT(balance.accepted, QStringList{"12.35"}, 5000);
    }

    void charactersStillQueuedKeepTheLineBusy()
    {
        // The rest of a rejected answer came in while the window was busy: when the quiet gap
        // runs out its characters still wait to be handled, so the command is not sent yet and
        // they are never taken for the start of the next answer.
        PtyBalance balance;
        balance.setLayout(3, 7, 3, "\x1bp", 0);
        // The wait below is 1900 ms, shorter than this 2 s gap, so the real gap never runs out
        // before the test acts.
        balance.settings.BaudRate = QStringLiteral("24"); // a quiet gap of 2 s
        QVERIFY(balance.sim.setScript(QStringLiteral("frame:+       OL   ;frame:+   112.35   ")));
        balance.sim.setRepeat(false);
        QVERIFY(balance.start(*m_folder, 3));
        bool armed = false;
        bool waitedWhileQueued = false;
        // Fires once, on the first notification after arming that finds bytes queued. It forces
        // the quiet gap to end and records whether the parser still waits because characters
        // remain.
        QObject::connect(&balance.comm, &SerialControl::OnComm, &balance.comm, [&] {
            if (!armed || balance.comm.InBufferCount() == 0)
                return;
            armed = false;
            balance.parser->lineQuiet(); // the quiet gap runs out now
            waitedWhileQueued = balance.parser->waitingForQuiet();
        });
        QVERIFY(balance.parser->startRequest(balance.settings));
        // Waits until the overload answer has been read, exactly one request has gone out, nothing
        // is queued, and the parser is waiting for quiet.
        QTRY_VERIFY_WITH_TIMEOUT(balance.parser->waitingForQuiet() &&
                                         balance.sim.requestsReceived() == 1 &&
                                         balance.comm.InBufferCount() == 0,
                                 1900);
        armed = true;
        // These characters finish the overload frame and arrive while the handler runs; the
        // retry's 112.35 must still be taken, after exactly two requests.
        balance.sim.send(" g \r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!armed, 1000);
        QVERIFY(waitedWhileQueued);
        QTRY_COMPARE_WITH_TIMEOUT(balance.accepted, QStringList{"112.35"}, 5000);
        QCOMPARE(balance.sim.requestsReceived(), 2);
    }

    void notificationWhileClosedChangesNothing()
    {
        PtyBalance balance;
        balance.setLayout(3, 7, 3, "", 0);
        QVERIFY(balance.start(*m_folder, 3));
        balance.parser->FrameBufferB = QStringLiteral("+   ");
        // OnComm is called directly while the port is closed. It must return Nothing and leave the
        // buffer as it was.
        const ReadingParser::Result r = balance.parser->OnComm(balance.settings);
        QCOMPARE(r.outcome, ReadingParser::Outcome::Nothing);
        QCOMPARE(balance.parser->FrameBufferB, QStringLiteral("+   "));
    }

    void lateAnswerAfterTimeOutIsIgnored()
    {
        PtyBalance balance;
        balance.setLayout(3, 7, 3, "\x1bp", 0);
        QVERIFY(balance.sim.setScript(QStringLiteral("silent")));
        QVERIFY(balance.start(*m_folder, 3));
        QVERIFY(balance.parser->startRequest(balance.settings));
        QTRY_COMPARE_WITH_TIMEOUT(balance.sim.requestsReceived(), 1, 5000);
        // The window gives up waiting and closes the port; the answer comes too late.
        QVERIFY(balance.comm.setPortOpen(false));
        balance.sim.send("+    12.35 g \r\n");
        QVERIFY(balance.comm.setPortOpen(true));
        balance.sim.send("+    ");
        QTRY_COMPARE_WITH_TIMEOUT(balance.parser->FrameBufferB, QStringLiteral("+    "), 5000);
        QVERIFY(balance.accepted.isEmpty());
    }

    void framesOfTwoPortsNeverMix()
    {
        // The settings dialog tests one balance while a sheet waits for another, both sending
        // one byte at a time: each port keeps its own frame buffers.
        PtyBalance dialog;
        PtyBalance sheet;
        dialog.setLayout(3, 7, 3, "\x1bp", 0);
        sheet.setLayout(3, 7, 3, "\x1bP", 0);
        for (PtyBalance *b : {&dialog, &sheet}) {
            b->sim.setDelivery(BalanceSimulator::Delivery::OneByte);
            b->sim.setByteIntervalMs(1);
        }
        QVERIFY(dialog.sim.setScript(QStringLiteral("11.11")));
        QVERIFY(sheet.sim.setScript(QStringLiteral("22.22")));
        QVERIFY(dialog.start(*m_folder, 3));
        // COM3 and COM7 lead to two simulators sending one byte at a time, and each parser must
        // assemble only its own port's bytes.
        QVERIFY(sheet.start(*m_folder, 7));
        QVERIFY(dialog.parser->startRequest(dialog.settings));
        QVERIFY(sheet.parser->startRequest(sheet.settings));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.accepted, QStringList{"11.11"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.accepted, QStringList{"22.22"}, 5000);
    }

    void readingsOutliveATimeOutAndAreShared()
    {
        // Two readings from one continuously sending balance, then the window gives up; the
        // next listening, on another balance, completes the triple with its first reading.
        PtyBalance first;
        PtyBalance second;
        first.setLayout(3, 7, 3, "", 0);
        second.setLayout(3, 7, 3, "", 0);
        // Repeat is off, so each simulator sends its script only once.
        first.sim.setRepeat(false);
        second.sim.setRepeat(false);
        first.sim.setPeriodMs(20);
        second.sim.setPeriodMs(20);
        QVERIFY(first.start(*m_folder, 3));
        QVERIFY(second.start(*m_folder, 7));
        QVERIFY(first.parser->startRequest(first.settings));
        QVERIFY(first.sim.setScript(QStringLiteral("12.35;12.36")));
        // Two of the three readings are collected, and they stay in the shared state after the
        // port is closed.
        QTRY_COMPARE_WITH_TIMEOUT(m_state.ReadingCount, qint16(2), 5000);
        QVERIFY(first.comm.setPortOpen(false));
        QCOMPARE(m_state.Readings[0], QStringLiteral("12.35"));
        QCOMPARE(m_state.Readings[1], QStringLiteral("12.36"));

        // The second parser, on another port, finds two readings already counted. Its first
        // reading, 12.34, completes the triple with 12.35 and 12.36, all within 0.1, and the count
        // returns to 0.
        QVERIFY(second.parser->startRequest(second.settings));
        QVERIFY(second.sim.setScript(QStringLiteral("12.34")));
        QTRY_COMPARE_WITH_TIMEOUT(second.accepted, QStringList{"12.34"}, 5000);
        QVERIFY(first.accepted.isEmpty());
        QCOMPARE(m_state.ReadingCount, qint16(0));
    }

    void nineModelsEndToEnd_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("expected");
        // Positions 0 to 8 are the built-in models. Precision 0 expects two decimals, and any
        // other precision expects three.
        for (int i = 0; i < 9; ++i) {
            const BalanceModel *model = BalanceModels::at(i);
            QTest::addRow("%d %s", i, qPrintable(model->routine))
                    << i << (model->precision == 0 ? "123.45" : "123.456");
        }
    }

    void nineModelsEndToEnd()
    {
        QFETCH(int, model);
        QFETCH(QString, expected);
        BalanceSettings stored;
        stored.ComPort = QStringLiteral("5");
        stored.CardChannel = QStringLiteral("14");
        // Balance index 1 gets the model's settings with port "5" and channel "14", so selection
        // must set port 5 and write 14 - 3 = 11.
        m_state.Balances[1] = BalanceModels::at(model)->appliedTo(stored);

        PtyBalance balance;
        QVERIFY(balance.sim.setModel(model));
        balance.sim.setDelivery(BalanceSimulator::Delivery::OneByte);
        balance.sim.setWirePace(true);
        balance.sim.setPeriodMs(50);
        QVERIFY(balance.start(*m_folder, 5));

        RecordingParallelPort parallel;
        BalanceLink::selectBalance(1, m_state, balance.comm, parallel);
        QCOMPARE(balance.comm.Settings(), BalanceLink::commSettingsOf(m_state.Balances[1]));
        QCOMPARE(balance.comm.CommPort(), 5);
        const QList<RecordingParallelPort::Write> card{{888, 11}};
        QCOMPARE(parallel.writes(), card);

        // The selected balance replaces the helper's own settings, so later uses of them follow
        // the model just applied.
        balance.settings = m_state.CurrentBalance;
        QVERIFY2(balance.parser->startRequest(m_state.CurrentBalance),
                 qPrintable(balance.comm.errorDescription()));
        // The script is set after startRequest, so a continuously sending model starts only once
        // the port listens.
        QVERIFY(balance.sim.setScript(expected));
        QTRY_COMPARE_WITH_TIMEOUT(balance.accepted, QStringList{expected}, 10000);
        QCOMPARE(balance.cut, QStringList{expected});
        if (!m_state.CurrentBalance.RequestCommand.isEmpty())
            QCOMPARE(balance.sim.requestsReceived(), 1);
    }

    void portsThatFailGiveAnError()
    {
        PtyBalance held;
        held.setLayout(3, 7, 3, "\x1bp", 0);
        QVERIFY(held.start(*m_folder, 3));
        // COM3 is held open by one control, so a second control on COM3 must fail with
        // ErrorPortAlreadyOpen.
        QVERIFY(held.comm.setPortOpen(true));

        BalanceSettings busy;
        busy.RequestCommand = QStringLiteral("\x1bp");
        SerialControl sheet;
        sheet.setSettings(QStringLiteral("600,n,8,1"));
        sheet.setCommPort(3);
        ReadingParser parser(sheet);
        QVERIFY(!parser.startRequest(busy));
        QCOMPARE(sheet.errorNumber(), int(SerialControl::ErrorPortAlreadyOpen));

        // COM9 is mapped to a path that does not exist, which gives ErrorInvalidPort and leaves
        // the port closed.
        m_folder->put("cfg/Workstation.ini",
                      QStringLiteral("[Ports]\nCOM9=%1/gone\n").arg(m_folder->path()).toUtf8());
        sheet.setCommPort(9);
        QVERIFY(!parser.startRequest(busy));
        QCOMPARE(sheet.errorNumber(), int(SerialControl::ErrorInvalidPort));
        QVERIFY(!sheet.PortOpen());
    }
};

QTEST_MAIN(TestReadingParser)
#include "tst_readingparser.moc"
