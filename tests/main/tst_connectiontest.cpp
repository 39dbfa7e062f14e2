/*
 * Runs the main window's connection test against up to three BalanceSimulator instances and
 * checks, tick by tick of the form's Timer1, which balance Combo4 selects, the Label2 indicators 5
 * to 7, the seven Shape1 bars of the countdown digit, the boxes recorded by the fixture's
 * prompter, and the writes to its recording parallel port. init() writes the three-balance
 * configuration; each test then starts simulators in balance order with startBalance(), maps their
 * device paths to COM ports through the fixture, and calls loadForm() before it double-clicks the
 * form or calls TestConnect() directly. waitForTick() pairs each value of timerTag with the digit
 * 7 - tick on the bars. The singleton's CurrentBalanceNo is 5 for balance 1 and 6 for balance 2,
 * and after a full test it returns to 5.
 */
#include "BalanceSimulator.h"
#include "Command.h"
#include "ConfigFile.h"
#include "MainForm.h"
#include "SampleSettings.h"
#include "SerialControl.h"
#include "Setup.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
const QString connected = QString::fromUtf8("已联机");
const QString notConnected = QString::fromUtf8("未联机");

// Balance 1 asks with ESC P (1200,o,7,1) on COM1, channel 11; balance 2 sends continuously
// (1200,n,8,1) on COM2, channel 12; balance 3 asks like balance 1, on COM3, channel 13.
ConfigFile threeBalances()
{
    ConfigFile config;
    // Only the first two positions differ between balances; balances 1 and 3 are otherwise
    // identical in positions and texts.
    config.balances[0].positions = {0, 0, 1, 0, 0, 2, 0};
    config.balances[0].texts = {"1200", "3", "7", "3", "27,80", ""};
    config.balances[1].positions = {1, 1, 0, 0, 0, 3, 0};
    config.balances[1].texts = {"1200", "5", "8", "4", "", ""};
    config.balances[2].positions = {2, 2, 1, 0, 0, 2, 0};
    config.balances[2].texts = {"1200", "3", "7", "3", "27,80", ""};
    // These models match what the tests pass to startBalance(): 1 for the balances that are asked,
    // 6 for the continuously sending one.
    config.models = {1, 6, 1};
    return config;
}

// The bars of the digits 6 down to 1, as the countdown shows them.
QList<int> segmentsOf(int digit)
{
    // Entry 0 is empty so that each digit indexes its own row; any digit outside 1 to 6 gives no
    // bars, which is what the form shows before the first tick and after the test ends.
    static const QList<QList<int>> digits = {
            {},           {5, 6},          {0, 1, 2, 4, 5},   {0, 1, 2, 5, 6},
            {1, 3, 5, 6}, {0, 1, 2, 3, 6}, {0, 1, 2, 3, 4, 6}};
    return digit >= 1 && digit <= 6 ? digits.at(digit) : QList<int>{};
}
} // namespace

// The main window's balance selection and connection test, against simulated balances on
// pseudo-terminals, second by second.
class TestConnectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        // Every test starts from this configuration; tests that need other settings write over it
        // before loadForm().
        QVERIFY(threeBalances().write());
    }

    void cleanup()
    {
        m_form.reset();
        m_sims.clear();
        m_fixture.cleanup();
    }

    void timelineTickByTick()
    {
        startBalance(0, 1, QStringLiteral("12.35"));
        startBalance(1, 6, QStringLiteral("100.25"));
        m_fixture.mapPorts({m_sims[0]->devicePath(), m_sims[1]->devicePath(),
                            m_fixture.folder().file(QStringLiteral("no-such-device"))});
        loadForm();
        // Dropping the writes made while loading leaves only the card-channel changes that the
        // connection test itself makes.
        m_fixture.parallel.clear();
        m_fixture.prompter.answer(Prompter::Answer::Ok); // the error box of balance 3

        // The double-click starts Timer1, but timerTag stays "0" and no bars show until the first
        // tick.
        QTest::mouseDClick(m_form.get(), Qt::LeftButton, {}, QPoint(20, 400));
        QVERIFY(m_form->Timer1()->isActive());
        QCOMPARE(m_form->timerTag(), QStringLiteral("0"));
        for (int i = 5; i <= 7; ++i)
            QCOMPARE(m_form->Label2(i)->text(), notConnected);
        QVERIFY(shownSegments().isEmpty());

        // Each balance owns two ticks: the odd tick selects it and opens its port, and the even
        // one gives it time to answer; here balance 1 is asked once and its port is closed again
        // after the answer.
        waitForTick(1);
        QCOMPARE(m_form->Combo4()->currentIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Label2(5)->text(), connected, 900);
        QVERIFY(!m_form->Comm()->PortOpen());
        QCOMPARE(m_sims[0]->requestsReceived(), 1);

        waitForTick(2);
        QCOMPARE(m_form->Label2(6)->text(), notConnected);

        // Selecting balance 2 at tick 3 changes the singleton's current balance to 6.
        waitForTick(3);
        QCOMPARE(m_form->Combo4()->currentIndex(), 1);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 6);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Label2(6)->text(), connected, 900);
        QVERIFY(!m_form->Comm()->PortOpen());

        waitForTick(4);
        // Balance 3's missing device is not touched before tick 5, so no box has been shown yet.
        QVERIFY(m_fixture.prompter.asked().isEmpty());

        waitForTick(5);
        QCOMPARE(m_form->Combo4()->currentIndex(), 2);
        // The box appears as the failed open happens at tick 5, not at the end of balance 3's
        // slot.
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &box = m_fixture.prompter.asked().first();
        QCOMPARE(box.title, QString::fromUtf8("错误"));
        QCOMPARE(box.icon, Prompter::Icon::Warning);
        QCOMPARE(box.buttons, Prompter::Buttons::Ok);
        QVERIFY2(box.text.startsWith(QString::fromUtf8("第3台天平联机错误，错误编号:%1\r\n")
                                             .arg(int(SerialControl::ErrorInvalidPort))),
                 qPrintable(box.text));

        waitForTick(6);
        QCOMPARE(m_form->Label2(7)->text(), notConnected);

        // After tick 6 the timer stops by itself and the selection returns to balance 1, with its
        // settings copied back into CurrentBalance.
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("0"), 2500);
        QVERIFY(!m_form->Timer1()->isActive());
        QVERIFY(shownSegments().isEmpty());
        QCOMPARE(m_form->Combo4()->currentIndex(), 0);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalance,
                 TongYongBianLiang::instance().Balances[0]);
        QVERIFY(!m_form->Comm()->PortOpen());
        QCOMPARE(m_form->Label2(5)->text(), connected);
        QCOMPARE(m_form->Label2(6)->text(), connected);
        QCOMPARE(m_form->Label2(7)->text(), notConnected);
        // One card-channel write per change of balance: 2, 3, then 1 again.
        QCOMPARE(m_fixture.parallel.writes(),
                 (QList<RecordingParallelPort::Write>{{888, 9}, {888, 10}, {888, 8}}));
    }

    void secondDoubleClickOnlyClears()
    {
        startBalance(0, 1, QStringLiteral("silent"));
        startBalance(1, 6, QStringLiteral("100.25"));
        startBalance(2, 1, QStringLiteral("silent"));
        m_fixture.mapPorts(
                {m_sims[0]->devicePath(), m_sims[1]->devicePath(), m_sims[2]->devicePath()});
        loadForm();

        QTest::mouseDClick(m_form->Label1(0), Qt::LeftButton);
        // Reaching tick 3 takes two full ticks, hence the longer 4500 ms.
        waitForTick(3, 4500);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Label2(6)->text(), connected, 900);
        waitForTick(4);
        // A second double-click during the test clears the indicators but neither stops nor resets
        // the timer, which stays at tick 4 and goes on to tick 5.
        QTest::mouseDClick(m_form->Label2(2), Qt::LeftButton);
        QCOMPARE(m_form->Label2(6)->text(), notConnected);
        QCOMPARE(m_form->timerTag(), QStringLiteral("4"));
        waitForTick(5);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("0"), 2500);
        for (int i = 5; i <= 7; ++i)
            QCOMPARE(m_form->Label2(i)->text(), notConnected);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
        // Silent balances end without any box; only a port that cannot be opened raises one.
        QVERIFY(m_fixture.prompter.asked().isEmpty());
    }

    void onlyTheAnsweringBalanceIsConnected()
    {
        startBalance(0, 1, QStringLiteral("silent"));
        startBalance(1, 1, QStringLiteral("12.35"));
        startBalance(2, 1, QStringLiteral("silent"));
        ConfigFile config = threeBalances();
        config.balances[1] =
                config.balances[0].positions.size() ? config.balances[2] : config.balances[1];
        config.balances[1].positions[ConfigFile::Port] = 1;
        config.balances[1].positions[ConfigFile::Channel] = 5;
        QVERIFY(config.write());
        m_fixture.mapPorts(
                {m_sims[0]->devicePath(), m_sims[1]->devicePath(), m_sims[2]->devicePath()});
        loadForm();
        m_fixture.parallel.clear();

        // A double-click elsewhere on the form starts the same test.
        QTest::mouseDClick(m_form.get(), Qt::LeftButton, {}, QPoint(700, 100));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("6"), 9000);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("0"), 2500);
        QCOMPARE(m_form->Label2(5)->text(), notConnected);
        QCOMPARE(m_form->Label2(6)->text(), connected);
        QCOMPARE(m_form->Label2(7)->text(), notConnected);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
        // Channel "16" of balance 2 gives 13 on the parallel port.
        QCOMPARE(m_fixture.parallel.writes().first(), (RecordingParallelPort::Write{888, 13}));
        // Each silent balance still receives exactly one request during its slot.
        QCOMPARE(m_sims[0]->requestsReceived(), 1);
        QCOMPARE(m_sims[2]->requestsReceived(), 1);
    }

    void aLostDeviceIsNoAnswer_data()
    {
        QTest::addColumn<int>("vanishing");
        QTest::newRow("asked balance 1 goes away after its request") << 0;
        QTest::newRow("continuously sending balance 2 goes away") << 1;
    }

    // The balance whose simulator goes away during its slot stays "未联机"; the others answer.
    void aLostDeviceIsNoAnswer()
    {
        QFETCH(int, vanishing);
        const QStringList answers = {QStringLiteral("12.35"), QStringLiteral("100.25"),
                                     QStringLiteral("31.08")};
        for (int b = 0; b < 3; ++b)
            startBalance(b, b == 1 ? 6 : 1, b == vanishing ? QStringLiteral("silent") : answers[b]);
        m_fixture.mapPorts(
                {m_sims[0]->devicePath(), m_sims[1]->devicePath(), m_sims[2]->devicePath()});
        loadForm();
        int lost = 0;
        QObject listener;
        // The listener object ties the connection to this test, so the counting lambda does not
        // outlive the test.
        connect(m_form->Comm(), &SerialControl::OnComm, &listener, [this, &lost] {
            if (m_form->Comm()->CommEvent() == SerialControl::EventDeviceLost)
                ++lost;
        });

        QTest::mouseDClick(m_form.get(), Qt::LeftButton, {}, QPoint(20, 400));
        // Tick 1 starts balance 1's slot and tick 3 starts balance 2's; the timeout grows by 2000
        // ms for the two extra ticks.
        waitForTick(1 + 2 * vanishing, 2500 + 2000 * vanishing);
        QCOMPARE(m_form->Combo4()->currentIndex(), vanishing);
        QVERIFY(m_form->Comm()->PortOpen());
        if (vanishing == 0)
            QTRY_COMPARE_WITH_TIMEOUT(m_sims[0]->requestsReceived(), 1, 900);
        m_sims[vanishing]->stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 900);
        QCOMPARE(m_form->Combo4()->currentIndex(), vanishing);
        QCOMPARE(m_form->Label2(5 + vanishing)->text(), notConnected);
        // The loss closes the port and leaves the label at not connected, but it does not move the
        // selection.
        QVERIFY(!m_form->Comm()->PortOpen());

        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("0"), 9000);
        for (int b = 0; b < 3; ++b)
            QCOMPARE(m_form->Label2(5 + b)->text(), b == vanishing ? notConnected : connected);
        // Over the whole run the loss is reported once, and it raises no box.
        QCOMPARE(lost, 1);
        QVERIFY(m_fixture.prompter.asked().isEmpty());
    }

    void missingPortIsReported_data()
    {
        QTest::addColumn<int>("balance");
        QTest::addColumn<bool>("noPort");
        QTest::newRow("balance that is asked") << 0 << false;
        QTest::newRow("balance that sends continuously") << 1 << false;
        QTest::newRow("balance without a port") << 2 << true;
    }

    void missingPortIsReported()
    {
        QFETCH(int, balance);
        QFETCH(bool, noPort);
        if (noPort) {
            ConfigFile config = threeBalances();
            // A port position of -1 leaves the balance with no port at all.
            config.balances[balance].positions[ConfigFile::Port] = -1;
            QVERIFY(config.write());
        }
        m_fixture.mapPorts({m_fixture.folder().file("gone1"), m_fixture.folder().file("gone2"),
                            m_fixture.folder().file("gone3")});
        loadForm();
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        // TestConnect() works synchronously: the box has already been asked when it returns, and
        // the tested balance stays the current one (5 + balance).
        m_form->TestConnect(balance);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QVERIFY(m_fixture.prompter.asked().first().text.startsWith(
                QString::fromUtf8("第%1台天平联机错误，错误编号:").arg(balance + 1)));
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5 + balance);
    }

    // Balances 2 and 3 set up without a port keep none through two "确定" of the settings
    // dialog: the connection test finds only balance 1, which answers, and reports the other two
    // as balances it cannot reach.
    void balancesWithoutPortsAfterTheSettingsDialog()
    {
        startBalance(0, 1, QStringLiteral("12.35"));
        ConfigFile config = consistentConfig();
        config.balances[1].positions[ConfigFile::Port] = -1;
        config.balances[2].positions[ConfigFile::Port] = -1;
        QVERIFY(config.write());
        QVERIFY(customOfBalance3().write(3));
        // The stored bytes are taken before the dialog rounds, so each "确定" must leave Config.set
        // unchanged.
        const QByteArray stored = m_fixture.folder().bytes("cfg/Config.set");
        m_fixture.mapPorts({m_sims[0]->devicePath()});
        loadForm();
        for (int round = 1; round <= 2; ++round) {
            QTest::mouseClick(m_form->Command2(9), Qt::LeftButton);
            QVERIFY(Setup::existing());
            QTest::mouseClick(Setup::existing()->Apply(), Qt::LeftButton);
            QVERIFY(!Setup::existing());
            QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), stored);
        }
        QVERIFY(m_fixture.prompter.asked().isEmpty());

        // One answer is queued for each of the two boxes that balances 2 and 3 are expected to
        // raise.
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseDClick(m_form.get(), Qt::LeftButton, {}, QPoint(20, 400));
        waitForTick(6, 9000);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QStringLiteral("0"), 2500);
        QCOMPARE(m_form->Label2(5)->text(), connected);
        QCOMPARE(m_form->Label2(6)->text(), notConnected);
        QCOMPARE(m_form->Label2(7)->text(), notConnected);
        QCOMPARE(m_sims[0]->requestsReceived(), 1);
        QCOMPARE(m_fixture.prompter.asked().size(), 2);
        // The boxes come in balance order: first 2, then 3.
        for (int b = 2; b <= 3; ++b) {
            const QString text = m_fixture.prompter.asked().at(b - 2).text;
            QVERIFY2(text.startsWith(QString::fromUtf8("第%1台天平联机错误，错误编号:%2\r\n")
                                             .arg(b)
                                             .arg(int(SerialControl::ErrorInvalidPort))),
                     qPrintable(text));
        }

        // Choosing balance 2 gives the main window no port to ask.
        m_form->Combo4()->setCurrentIndex(1);
        QVERIFY(TongYongBianLiang::instance().CurrentBalance.ComPort.isEmpty());
        // An empty ComPort leaves the control at port 0, and opening it is refused.
        QCOMPARE(m_form->Comm()->CommPort(), 0);
        QVERIFY(!m_form->Comm()->setPortOpen(true));
    }

    void selectionWhileThePortIsOpen()
    {
        startBalance(0, 1, QStringLiteral("silent"));
        startBalance(1, 6, QStringLiteral("silent"));
        m_fixture.mapPorts({m_sims[0]->devicePath(), m_sims[1]->devicePath(),
                            m_fixture.folder().file("gone")});
        loadForm();
        // With a silent balance, TestConnect(0) returns while its port is still open.
        m_form->TestConnect(0);
        QVERIFY(m_form->Comm()->PortOpen());
        m_form->Combo4()->setCurrentIndex(1);
        // Changing the selection closes the open port and sets it up for balance 2 (COM2,
        // 1200,n,8,1) without raising a box.
        QVERIFY(!m_form->Comm()->PortOpen());
        QCOMPARE(m_form->Comm()->CommPort(), 2);
        QCOMPARE(m_form->Comm()->Settings(), QStringLiteral("1200,n,8,1"));
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 6);
        QVERIFY(m_fixture.prompter.asked().isEmpty());
    }

private:
    void startBalance(int index, int model, const QString &script)
    {
        auto sim = std::make_unique<BalanceSimulator>();
        QVERIFY(sim->setModel(model));
        QVERIFY(sim->setScript(script));
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        // Balances must be started in order, so that m_sims[i] belongs to balance i + 1 and to the
        // i-th path given to mapPorts().
        QCOMPARE(int(m_sims.size()), index);
        m_sims.push_back(std::move(sim));
    }

    void loadForm()
    {
        m_form = std::make_unique<MainForm>();
        // If the form tries to end the program, the test fails instead of the process exiting.
        m_form->setProgramEnder([] { QFAIL("the program must not end"); });
        m_form->LoadMe();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Loading always selects balance 1.
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
    }

    // Collects the indexes 0 to 6 of the Shape1 bars that are currently visible.
    QList<int> shownSegments() const
    {
        QList<int> shown;
        for (int i = 0; i < 7; ++i) {
            if (!m_form->Shape1(i)->isHidden())
                shown << i;
        }
        return shown;
    }

    void waitForTick(int tick, int timeoutMs = 2500)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_form->timerTag(), QString::number(tick), timeoutMs);
        // Tick 1 shows digit 6 and tick 6 shows digit 1, so the digit counts down the six ticks of
        // the test.
        QCOMPARE(shownSegments(), segmentsOf(7 - tick));
    }

    // Members are destroyed in reverse order, so the form and the simulators go before the
    // fixture.
    WindowFixture m_fixture;
    std::vector<std::unique_ptr<BalanceSimulator>> m_sims;
    std::unique_ptr<MainForm> m_form;
};

QTEST_MAIN(TestConnectionTest)
#include "tst_connectiontest.moc"
