#include "ProgramLock.h"

#include "Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString ProgramLock::fileName(const QString &folder)
{
    return folder + QStringLiteral("/DianZiTianPing.lock");
}

std::unique_ptr<ProgramLock> ProgramLock::takeOrRefuse(const QString &folder, Prompter &prompter)
{
    // Two copies storing into one data file would each replace the other's rewrite. A folder
    // where no lock can be taken could not keep them apart, and the program could not store its
    // data files there anyway: it does not run there at all.
    auto lock = std::make_unique<ProgramLock>(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    switch (lock->state()) {
    case State::Held:
        return lock;
    case State::HeldByOther:
        prompter.tell(u"提示"_s, u"程序已经在文件夹 %1 中运行，不能再运行一个。"_s.arg(shown),
                      Prompter::Icon::Information);
        break;
    case State::Unavailable:
        prompter.tell(u"提示"_s,
                      u"程序不能运行：无法在文件夹 %1 中建立锁定文件 %2（%3）。\r\n"
                      "程序的数据和参数都保存在这个文件夹中，请确认它可以写入。"_s.arg(
                              shown, QFileInfo(fileName(folder)).fileName(), lock->problem()),
                      Prompter::Icon::Warning);
        break;
    }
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
    } else if (const DWORD code = ::GetLastError(); code == ERROR_SHARING_VIOLATION) {
        m_state = State::HeldByOther;
    } else {
        m_problem = qt_error_string(int(code));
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
    // nothing. Another user's lock file may be readable only; a lock needs no more. O_NONBLOCK
    // keeps a named pipe in its place from holding the start up.
    const QByteArray path = QFile::encodeName(fileName(folder));
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0666);
    if (m_fd < 0) {
        // The first failure says why: a read-only folder gives EROFS or EACCES here, and only
        // ENOENT when the file is then opened for reading.
        const int problem = errno;
        m_fd = ::open(path.constData(), O_RDONLY | flags);
        if (m_fd < 0) {
            m_problem = qt_error_string(problem);
            return;
        }
    }
    // Only a plain file serves as the lock: a folder, device or pipe put in its place is no lock
    // file of the program, and the start is refused as in a folder where none can be made.
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_problem = u"它不是普通文件"_s;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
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
    if (errno == EWOULDBLOCK)
        m_state = State::HeldByOther;
    else
        m_problem = qt_error_string(errno);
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
