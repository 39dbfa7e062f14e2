#include "BalanceSimulator.h"
#include "SerialControl.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// The serial control on a simulated balance's pseudo-terminal: one notification and one byte per
// read, stale notifications, the errors of missing, busy and mis-set ports.
class TestSerialControl : public QObject
{
    Q_OBJECT

private:
    TempProgramFolder *m_folder = nullptr;
    BalanceSimulator *m_sim = nullptr;

    void mapPorts(const QString &extra = QString())
    {
        m_folder->put(
                "cfg/Workstation.ini",
                QStringLiteral("[Ports]\nCOM3=%1\nCOM4=%2/missing-device\nCOM5=%2/plain-file\n%3")
                        .arg(m_sim->devicePath(), m_folder->path(), extra)
                        .toUtf8());
        m_folder->put("plain-file", "not a device");
    }

    static void setUp(SerialControl &comm, int port = 3)
    {
        QVERIFY(comm.setSettings(QStringLiteral("1200,o,7,1")));
        QVERIFY(comm.setCommPort(port));
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        m_folder = new TempProgramFolder;
        m_sim = new BalanceSimulator;
        QVERIFY(m_sim->setModel(1)); // answers ESC P
        QVERIFY(m_sim->setScript(QStringLiteral("12.35")));
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        mapPorts();
    }

    void cleanup()
    {
        delete m_sim;
        delete m_folder;
    }

    void settingsTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("odd parity") << "1200,o,7,1" << true;
        QTest::newRow("no parity two stop bits") << "2400,n,8,2" << true;
        QTest::newRow("even parity") << "2400,e,7,1" << true;
        QTest::newRow("capital letter") << "600,N,8,1" << true;
        QTest::newRow("empty baud") << ",n,8,1" << false;
        QTest::newRow("baud not a number") << "fast,n,8,1" << false;
        QTest::newRow("zero baud") << "0,n,8,1" << false;
        QTest::newRow("empty parity letter") << "1200,,7,1" << false;
        QTest::newRow("unknown parity letter") << "1200,x,7,1" << false;
        QTest::newRow("four data bits") << "1200,n,4,1" << false;
        QTest::newRow("nine data bits") << "1200,n,9,1" << false;
        QTest::newRow("three stop bits") << "1200,n,8,3" << false;
        QTest::newRow("one and a half stop bits") << "1200,n,8,1.5" << false;
        QTest::newRow("too few parts") << "1200,n,8" << false;
        QTest::newRow("empty") << "" << false;
    }

    void settingsTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        SerialControl comm;
        QCOMPARE(comm.setSettings(text), valid);
        QCOMPARE(comm.Settings(), text);
        QVERIFY(comm.setCommPort(3));
        QCOMPARE(comm.setPortOpen(true), valid);
        QCOMPARE(comm.PortOpen(), valid);
        if (!valid) {
            QCOMPARE(comm.errorNumber(), int(SerialControl::ErrorInvalidValue));
            QVERIFY(comm.errorDescription().contains(text));
        }
    }

    void portsThatCannotOpen_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("error");
        QTest::newRow("port number 0") << 0 << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("port number 17") << 17 << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("missing device") << 4 << int(SerialControl::ErrorInvalidPort);
        QTest::newRow("not a character device") << 5 << int(SerialControl::ErrorInvalidPort);
    }

    void portsThatCannotOpen()
    {
        QFETCH(int, port);
        QFETCH(int, error);
        SerialControl comm;
        setUp(comm, port);
        QVERIFY(!comm.setPortOpen(true));
        QVERIFY(!comm.PortOpen());
        QCOMPARE(comm.errorNumber(), error);
        QVERIFY(!comm.errorDescription().isEmpty());
        QVERIFY(!comm.Output(QStringLiteral("\x1bP")));
        QCOMPARE(comm.errorNumber(), int(SerialControl::ErrorPortNotOpen));
    }

    void portHeldByAnotherControlIsBusy()
    {
        // COM6 reaches the same device through a link.
        const QString link = m_folder->file("balance-link");
        QVERIFY(QFile::link(m_sim->devicePath(), link));
        mapPorts(QStringLiteral("COM6=%1\n").arg(link));
        SerialControl mainWindow;
        SerialControl sheet;
        SerialControl other;
        setUp(mainWindow);
        setUp(sheet);
        setUp(other, 6);
        QVERIFY2(mainWindow.setPortOpen(true), qPrintable(mainWindow.errorDescription()));
        QVERIFY(!sheet.setPortOpen(true));
        QCOMPARE(sheet.errorNumber(), int(SerialControl::ErrorPortAlreadyOpen));
        QVERIFY(!other.setPortOpen(true));
        QCOMPARE(other.errorNumber(), int(SerialControl::ErrorPortAlreadyOpen));
        QVERIFY(mainWindow.setPortOpen(false));
        QVERIFY2(sheet.setPortOpen(true), qPrintable(sheet.errorDescription()));
    }

    void portNumberCannotChangeWhileOpen()
    {
        SerialControl comm;
        setUp(comm);
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        QVERIFY(!comm.setCommPort(4));
        QCOMPARE(comm.errorNumber(), int(SerialControl::ErrorPortOpen));
        QCOMPARE(comm.CommPort(), 3);
    }

    void oneNotificationAndOneBytePerRead_data()
    {
        QTest::addColumn<bool>("burst");
        QTest::newRow("one byte at a time") << false;
        QTest::newRow("burst") << true;
    }

    void oneNotificationAndOneBytePerRead()
    {
        QFETCH(bool, burst);
        m_sim->setDelivery(burst ? BalanceSimulator::Delivery::Burst
                                 : BalanceSimulator::Delivery::OneByte);
        SerialControl comm;
        setUp(comm);
        QString received;
        int notifications = 0;
        connect(&comm, &SerialControl::OnComm, &comm, [&] {
            ++notifications;
            QCOMPARE(comm.CommEvent(), int(SerialControl::EventReceive));
            const QString x = comm.Input();
            QCOMPARE(x.size(), 1);
            received += x;
        });
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        QVERIFY(comm.Output(QStringLiteral("\x1bP")));
        const QString frame = QStringLiteral("+    12.35 g \r\n");
        QTRY_COMPARE_WITH_TIMEOUT(received, frame, 5000);
        QCOMPARE(notifications, frame.size());
        QCOMPARE(m_sim->received(), QByteArray("\x1bP"));
    }

    void aReadThatIsThrownAwayTakesTheNextByte()
    {
        SerialControl comm;
        setUp(comm);
        QStringList reads;
        int notifications = 0;
        connect(&comm, &SerialControl::OnComm, &comm, [&] {
            ++notifications;
            reads << comm.Input();
            if (notifications == 1)
                reads << comm.Input();
        });
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        QVERIFY(comm.Output(QStringLiteral("\x1bP")));
        QTRY_COMPARE_WITH_TIMEOUT(notifications, 15, 5000);
        QCOMPARE(reads.size(), 16);
        QCOMPARE(reads.join(QString()), QStringLiteral("+    12.35 g \r\n"));
        QCOMPARE(reads.last(), QString());
    }

    void closingDropsWhatAnEarlierOpeningReceived()
    {
        SerialControl comm;
        setUp(comm);
        int notifications = 0;
        QString received;
        connect(&comm, &SerialControl::OnComm, &comm, [&] {
            ++notifications;
            if (notifications > 1) {
                received += comm.Input();
                return;
            }
            // Closing empties the queue; the fourteen notifications still on their way belong
            // to that opening and must not reach the next one.
            comm.setPortOpen(false);
            QCOMPARE(comm.InBufferCount(), 0);
            QCOMPARE(comm.Input(), QString());
            QVERIFY(comm.setPortOpen(true));
        });
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        QVERIFY(comm.Output(QStringLiteral("\x1bP")));
        QTRY_COMPARE_WITH_TIMEOUT(notifications, 1, 5000);
        QVERIFY(comm.PortOpen());
        QVERIFY(comm.Output(QStringLiteral("\x1bP")));
        const QString frame = QStringLiteral("+    12.35 g \r\n");
        QTRY_COMPARE_WITH_TIMEOUT(received, frame, 5000);
        QCOMPARE(notifications, 1 + int(frame.size()));
        QCOMPARE(m_sim->requestsReceived(), 2);
    }

    void bytesOutsideLatin1AreRefused()
    {
        SerialControl comm;
        setUp(comm);
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        QVERIFY(!comm.Output(QString::fromUtf8("天")));
        QCOMPARE(comm.errorNumber(), int(SerialControl::ErrorInvalidValue));
        QVERIFY(comm.Output(QString(QChar(0xff))));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(), QByteArray("\xff"), 5000);
    }

    void aVanishedDeviceIsReported()
    {
        SerialControl comm;
        setUp(comm);
        QSignalSpy spy(&comm, &SerialControl::OnComm);
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorDescription()));
        m_sim->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 5000);
        QCOMPARE(comm.CommEvent(), int(SerialControl::EventDeviceLost));
        QVERIFY(!comm.Output(QStringLiteral("\x1bP")));
        QVERIFY(comm.setPortOpen(false));
    }

    void tagIsKept()
    {
        SerialControl comm;
        comm.setTag(QStringLiteral("17"));
        QCOMPARE(comm.Tag(), QStringLiteral("17"));
    }
};

QTEST_MAIN(TestSerialControl)
#include "tst_serialcontrol.moc"
