#include "PseudoTerminal.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

bool PseudoTerminal::open(QString *error)
{
    auto refuse = [this, error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    };
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return refuse("no pseudo-terminal");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return refuse("pseudo-terminal not granted");
    char name[256];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return refuse("pseudo-terminal without a name");
    m_path = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0)
        return refuse("terminal side cannot be opened");
    // Raw mode keeps the line discipline from turning CR into LF or echoing what it receives.
    termios raw{};
    if (::tcgetattr(m_slave, &raw) != 0)
        return refuse("terminal settings unreadable");
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_slave, TCSANOW, &raw) != 0)
        return refuse("raw mode refused");
    return true;
}

void PseudoTerminal::close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

qint64 PseudoTerminal::read(char *buffer, qint64 size)
{
    const ssize_t n = ::read(m_master, buffer, size_t(size));
    return n > 0 ? n : 0;
}

qint64 PseudoTerminal::write(const char *data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::write(m_master, data, size_t(size));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

#else

bool PseudoTerminal::open(QString *error)
{
    if (error)
        *error = QStringLiteral("no pseudo-terminals on this system");
    return false;
}

void PseudoTerminal::close() {}

qint64 PseudoTerminal::read(char *, qint64)
{
    return 0;
}

qint64 PseudoTerminal::write(const char *, qint64)
{
    return -1;
}

#endif
