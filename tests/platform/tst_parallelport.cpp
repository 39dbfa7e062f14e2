#include "ParallelPort.h"
#include "PpdevParallelPort.h"
#include "RecordingParallelPort.h"
#include "TestSupport.h"

#include <QFile>
#include <QTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Sees every opening of one path, by anyone, through the kernel's inotify.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_watch >= 0; }
    // True when the path was opened since the last call.
    bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};
} // namespace
#endif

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

    // Opening a device can act on it (a watchdog starts, a tape rewinds), so a path that names no
    // ppdev device is never opened, not even to be refused.
    void pathThatIsNoPpdevDeviceIsNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << "file";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("character device of another driver") << "device";
    }
    void pathThatIsNoPpdevDeviceIsNeverOpened()
    {
#ifndef Q_OS_LINUX
        QSKIP("ppdev and inotify are Linux's");
#else
        QFETCH(QString, kind);
        TempProgramFolder folder;
        const QString path = folder.file("parport0");
        const QByteArray name = QFile::encodeName(path);
        if (kind == u"file")
            folder.put("parport0", "x");
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == u"folder")
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
        else if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("no right to make a device node here"); // the null device's numbers
        OpenWatch watch(path);
        QVERIFY(watch.watching());

        PpdevParallelPort port(path);
        port.DlPortWritePortUshort(ParallelPort::CardAddress, 12);
        QVERIFY(port.lastProblem().contains(path));
        QVERIFY2(!watch.opened(), qPrintable(port.lastProblem()));
        if (kind == u"file")
            QCOMPARE(folder.bytes("parport0"), QByteArray("x"));

        // The watch does see an opening.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(watch.opened());
#endif
    }

    void ppdevDeviceIsOpened()
    {
#ifndef Q_OS_LINUX
        QSKIP("ppdev is Linux's");
#else
        // A node with the ppdev driver's numbers is opened; without the driver loaded the opening
        // fails, which the problem tells apart from a refused path.
        TempProgramFolder folder;
        const QString path = folder.file("parport0");
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(99, 255)) != 0)
            QSKIP("no right to make a device node here");
        PpdevParallelPort port(path);
        port.DlPortWritePortUshort(ParallelPort::CardAddress, 12);
        QVERIFY(!port.lastProblem().isEmpty());
        QVERIFY2(!port.lastProblem().contains(QStringLiteral("is not a parallel port")),
                 qPrintable(port.lastProblem()));
#endif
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
