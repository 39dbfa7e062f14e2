#include "ParallelPort.h"
#include "PpdevParallelPort.h"
#include "RecordingParallelPort.h"
#include "TestSupport.h"

#include <QTest>

// The parallel port stays silent where there is none; the recorder keeps what was written.
class TestParallelPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void missingDeviceIsSilent()
    {
        TempProgramFolder folder;
        folder.put("cfg/Workstation.ini",
                   QStringLiteral("[Parallel]\nDevice=%1/no-port\n").arg(folder.path()).toUtf8());
        PpdevParallelPort port;
        port.DlPortWritePortUshort(ParallelPort::CardAddress, 13);
        QVERIFY(port.lastProblem().contains(folder.path() + QStringLiteral("/no-port")));
    }

    void deviceThatIsNoParallelPortIsSilent()
    {
        TempProgramFolder folder;
        folder.put("not-a-port", "x");
        PpdevParallelPort port(folder.file("not-a-port"));
        port.DlPortWritePortUshort(ParallelPort::CardAddress, 8);
        QVERIFY(!port.lastProblem().isEmpty());
        QCOMPARE(folder.bytes("not-a-port"), QByteArray("x"));
    }

    void onlyTheDataRegisterIsReachable()
    {
        PpdevParallelPort port(QStringLiteral("/dev/null"));
        port.DlPortWritePortUshort(889, 8);
        QVERIFY(port.lastProblem().contains(QStringLiteral("889")));
    }

    void installedPortIsTheCurrentOne()
    {
        RecordingParallelPort recorder;
        ParallelPort::setCurrent(&recorder);
        ParallelPort::current().DlPortWritePortUshort(ParallelPort::CardAddress, 10);
        ParallelPort::setCurrent(nullptr);
        const QList<RecordingParallelPort::Write> expected{{888, 10}};
        QCOMPARE(recorder.writes(), expected);
        QVERIFY(&ParallelPort::current() != &recorder);
    }
};

QTEST_MAIN(TestParallelPort)
#include "tst_parallelport.moc"
