#include "BalanceSimulator.h"
#include "SerialControl.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WeighingRequest.h"
#include "WindowFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {
const QString waitText = QString::fromUtf8("请稍等…");

// A prompter whose boxes stay open, running their own event loop, until a condition holds (or two
// seconds pass), as a modal message box does while the balance keeps sending.
class LoopingPrompter : public ScriptedPrompter
{
public:
    std::function<bool()> closeWhen;
    Answer ask(const Message &message) override
    {
        QElapsedTimer open;
        open.start();
        while (closeWhen && !closeWhen() && open.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ScriptedPrompter::ask(message);
    }
};
} // namespace

// Weighing into a sheet through the real serial control, against a simulated balance on a
// pseudo-terminal mapped to COM1.
class TestSheetWindowBalance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_sheets = SheetWindowTesting();
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_sim.reset();
        Prompter::setCurrent(&m_fixture.prompter);
        m_fixture.cleanup();
    }

    void weighingLandsInTheCell_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("balanceDecimals");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const QByteArray escP("\x1bP");
        QTest::newRow("requested, two decimals") << escP << 2 << 0 << "12.35"
                                                 << "12.35";
        QTest::newRow("requested, three decimals") << escP << 3 << 1 << "12.345"
                                                   << "12.345";
        // Halves go to the even digit.
        QTest::newRow("continuous, more decimals than shown") << QByteArray() << 3 << 0 << "0.125"
                                                              << "0.12";
        QTest::newRow("continuous, three decimals") << QByteArray() << 2 << 1 << "3.5"
                                                    << "3.500";
    }

    void weighingLandsInTheCell()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, balanceDecimals);
        QFETCH(int, precision);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        startBalance(command, balanceDecimals, precision, script);
        SheetWindow *sheet = m_sheets.open(0);

        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), waitText);
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, QString());
        QVERIFY(sheet->request()->comm()->PortOpen());
        QCOMPARE(sheet->request()->comm()->CommPort(), 1);
        if (!command.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 1, 2000);
            QCOMPARE(m_sim->received(), command);
        }

        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 3)->text(), expected, 2000);
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, expected);
        // On to the box number of the next row.
        QTRY_COMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 6));
        QVERIFY(!sheet->request()->comm()->PortOpen());
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QVERIFY(sheet->model().IsDirty());
    }

    void scrollingAwayWhileWaiting()
    {
        startBalance("\x1bP", 2, 0, "12.35");
        SheetWindow *sheet = m_sheets.open(0);
        // Sample numbers in groups 3, 4 and 5 open groups 4, 5 and 6; the view shows 4-6.
        SheetWindowTesting::focusCell(sheet, 60);
        for (const char *sample : {"S3", "S4", "S5"}) {
            SheetWindowTesting::type(sheet, QString::fromLatin1(sample));
            SheetWindowTesting::focusCell(sheet, 60);
        }
        QCOMPARE(sheet->model().LineCount, 6);
        QCOMPARE(sheet->VScroll1()->value(), 3);
        QCOMPARE(sheet->grid()->Label3(0)->text(), QStringLiteral("00004"));

        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), waitText);
        // The operator scrolls to the top before the balance answers.
        sheet->VScroll1()->setValue(0);
        QCOMPARE(sheet->grid()->Label3(0)->text(), QStringLiteral("00001"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QString());

        QTRY_COMPARE_WITH_TIMEOUT(sheet->model().table().at(3, 0).WetMass, QStringLiteral("12.35"),
                                  2000);
        for (int g : {0, 1, 2})
            QCOMPARE(sheet->model().table().at(g, 0).WetMass, QString());
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QString());
        // The focus stays where the operator left it.
        QCoreApplication::processEvents();
        QCOMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 3));
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));

        sheet->VScroll1()->setValue(3);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("12.35"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QStringLiteral("S4"));
    }

    void silentBalanceEmptiesTheCell()
    {
        startBalance("\x1bP", 2, 0, "silent");
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 3);
        SheetWindowTesting::type(sheet, "7.5");
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, QStringLiteral("7.5"));
        TongYongBianLiang::instance().ReadTimeoutTicks = 5;

        QElapsedTimer waited;
        waited.start();
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), waitText);
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 3)->text(), QString(), 4000);
        QVERIFY2(waited.elapsed() >= 2000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, QString());
        QVERIFY(!sheet->request()->comm()->PortOpen());
        QCOMPARE(m_sim->requestsReceived(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 3));
    }

    void secondMassCellTakesTheRequest()
    {
        startBalance("\x1bP", 2, 0, "silent");
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 3);
        SheetWindowTesting::type(sheet, "7.5");
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        SheetWindowTesting::focusCell(sheet, 8);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 8), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("7.5"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 8)->text(), waitText);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 2, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 8)->text(), QString(), 4000);
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, QStringLiteral("7.5"));
    }

    void missingPortIsReported()
    {
        startBalance("\x1bP", 2, 0, "12.35");
        m_fixture.mapPorts({m_fixture.folder().file("no-such-device")});
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 3);
        SheetWindowTesting::type(sheet, "7.5");
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("7.5"));
        QVERIFY(!sheet->model().pendingWeighing());
        QTRY_COMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &box = m_fixture.prompter.asked().first();
        QCOMPARE(box.title, QString::fromUtf8("错误"));
        QCOMPARE(box.icon, Prompter::Icon::Warning);
        QVERIFY2(box.text.startsWith(QString::fromUtf8("天平串口COM1无法读取数据，错误编号:%1\r\n")
                                             .arg(int(SerialControl::ErrorInvalidPort))),
                 qPrintable(box.text));
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QCOMPARE(sheet->model().table().at(0, 0).WetMass, QStringLiteral("7.5"));
    }

    void balanceCopiedAtLoad()
    {
        startBalance("\x1bP", 2, 0, "12.35");
        SheetWindow *sheet = m_sheets.open(0);
        // Another balance made current afterwards does not reach the open sheet.
        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.CurrentBalance.ComPort = QStringLiteral("2");
        state.CurrentBalance.PrecisionIndex = 1;
        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 3)->text(),
                                  QStringLiteral("12.35"), 2000);
    }

    void answerDuringAMessageBox()
    {
        startBalance("\x1bP", 2, 0, "12.35");
        m_sim->setDelivery(BalanceSimulator::Delivery::OneByte);
        m_sim->setByteIntervalMs(20);
        // The sheet takes the prompter current when it opens.
        LoopingPrompter boxes;
        Prompter::setCurrent(&boxes);
        SheetWindow *sheet = m_sheets.open(0);
        boxes.closeWhen = [sheet] {
            return sheet->model().table().at(0, 0).WetMass == QStringLiteral("12.35");
        };
        boxes.answer(Prompter::Answer::Ok);
        boxes.answer(Prompter::Answer::Ok);

        // The store's first box is open when the value comes; the store takes it.
        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(boxes.asked().size(), 2);
        QCOMPARE(boxes.asked().first().text,
                 QString::fromUtf8("入库可能需要较长时间，请耐心等待。"));
        QCOMPARE(boxes.unexpected(), 0);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("12.35"));
        QVERIFY(m_fixture.folder().bytes(QStringLiteral("WHSSJ.KU")).contains(",1,,,12.35,,"));
        QTRY_COMPARE(sheet->focusWidget(), SheetWindowTesting::cell(sheet, 6));
        QCOMPARE(sheet->model().focusField(), SheetField::cellField(6));
        // Closed while its prompter is still there.
        QVERIFY(sheet->close());
        QCOMPARE(boxes.asked().size(), 2);
    }

    void closingWhileWaiting()
    {
        startBalance("\x1bP", 2, 0, "silent");
        SheetWindow *sheet = m_sheets.open(0);
        SheetWindowTesting::focusCell(sheet, 3);
        QTest::keyClick(SheetWindowTesting::cell(sheet, 3), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(17), 2000);
        QVERIFY(sheet->close());
        QVERIFY(!sheet->request()->isWaiting());
        QVERIFY(!sheet->request()->comm()->PortOpen());
        QCOMPARE(TongYongBianLiang::instance().ReadTimeoutTicks, qint16(20));
        QCOMPARE(m_sheets.closings, 1);
    }

private:
    // A balance on COM1 made current and connected: 9600,n,8,1, frames of a three-character sign,
    // seven-character number and three-character unit field.
    void startBalance(const QByteArray &command, int balanceDecimals, int precision,
                      const QString &script)
    {
        m_sim = m_fixture.startBalance(script, command, balanceDecimals, precision);
        QVERIFY(!QTest::currentTestFailed());
        TongYongBianLiang::instance().ReadTimeoutTicks = 20;
        m_sheets.connected = true;
    }

    WindowFixture m_fixture;
    SheetWindowTesting m_sheets;
    std::unique_ptr<BalanceSimulator> m_sim;
};

QTEST_MAIN(TestSheetWindowBalance)
#include "tst_sheetwindowbalance.moc"
