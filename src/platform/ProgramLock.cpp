#include "ProgramLock.h"

#include "Prompter.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString ProgramLock::fileName(const QString &folder)
{
    return folder + QStringLiteral("/DianZiTianPing.lock");
}

std::unique_ptr<ProgramLock> ProgramLock::takeOrRefuse(const QString &folder, Prompter &prompter)
{
    // Two copies storing into one data file would each replace the other's rewrite.
    auto lock = std::make_unique<ProgramLock>(folder);
    if (lock->state() != State::HeldByOther)
        return lock;
    prompter.tell(
            u"提示"_s,
            u"程序已经在文件夹 %1 中运行，不能再运行一个。"_s.arg(QDir::toNativeSeparators(folder)),
            Prompter::Icon::Information);
    return nullptr;
}

#ifdef Q_OS_WIN

ProgramLock::ProgramLock(const QString &folder)
{
    // A file opened without sharing cannot be opened again until its handle closes, which the
    // system does when the process ends.
    const QString path = QDir::toNativeSeparators(fileName(folder));
    HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ, 0,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        m_handle = handle;
        m_state = State::Held;
    } else {
        m_state = ::GetLastError() == ERROR_SHARING_VIOLATION ? State::HeldByOther
                                                              : State::Unavailable;
    }
}

ProgramLock::~ProgramLock()
{
    if (m_handle)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
}

#else

ProgramLock::ProgramLock(const QString &folder)
{
    // The file is opened without truncating, so a copy that finds the lock taken has changed
    // nothing. Another user's lock file may be readable only; a lock needs no more.
    const QByteArray path = QFile::encodeName(fileName(folder));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // flock belongs to the open file, and the kernel releases it when the last descriptor of the
    // file closes, also when the process is killed.
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldByOther : State::Unavailable;
    ::close(m_fd);
    m_fd = -1;
}

ProgramLock::~ProgramLock()
{
    // Closing releases the lock. The file stays: removing it could let a copy that has just
    // opened it lock a file no longer in the folder while a third copy locks a new one.
    if (m_fd >= 0)
        ::close(m_fd);
}

#endif
