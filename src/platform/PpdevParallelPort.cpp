#include "PpdevParallelPort.h"

#include "Workstation.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/major.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Opening a device can act on it by itself: a watchdog starts counting down, a tape rewinds. So
// a path is opened only when it names a character device of the ppdev driver, and anything else
// a mistyped setting names (a file, a folder, a pipe, another device) is left unopened.
bool isPpdevDevice(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode) &&
           major(st.st_rdev) == PP_MAJOR;
}
} // namespace
#endif

PpdevParallelPort::PpdevParallelPort(const QString &device)
    : m_device(device)
{}

void PpdevParallelPort::DlPortWritePortUshort(quint16 address, quint16 value)
{
    if (address != CardAddress) {
        m_lastProblem = QStringLiteral("address %1 is not the data register").arg(address);
        return;
    }
    const QString device = m_device.isEmpty() ? Workstation::load().parallelDevice() : m_device;
#ifdef Q_OS_LINUX
    const QByteArray path = QFile::encodeName(device);
    if (!isPpdevDevice(path)) {
        m_lastProblem = QStringLiteral("%1 is not a parallel port device").arg(device);
        return;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastProblem = QStringLiteral("%1 cannot be opened").arg(device);
        return;
    }
    // The data register holds eight bits; the card reads the low byte.
    unsigned char data = static_cast<unsigned char>(value & 0xff);
    if (::ioctl(fd, PPCLAIM) != 0) {
        m_lastProblem = QStringLiteral("%1 cannot be claimed").arg(device);
    } else {
        m_lastProblem = ::ioctl(fd, PPWDATA, &data) == 0
                                ? QString()
                                : QStringLiteral("%1 refused the write").arg(device);
        ::ioctl(fd, PPRELEASE);
    }
    ::close(fd);
#else
    Q_UNUSED(value);
    m_lastProblem = QStringLiteral("%1: no ppdev on this system").arg(device);
#endif
}
