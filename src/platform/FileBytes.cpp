#include "FileBytes.h"

#include "RegularFile.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

// The mapped files of the process, for the handler of SIGBUS: a page of one of them that lies
// past the end of its file is replaced by zeros and the file marked as cut short.
struct GuardSlot
{
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> cut{false};
};

constexpr int GuardSlots = 64;
GuardSlot guardSlots[GuardSlots];
struct sigaction previousHandler;
std::uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot &slot : guardSlots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end)
            continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        void *zeros = ::mmap(reinterpret_cast<void *>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = savedErrno;
        if (zeros == MAP_FAILED)
            break;
        slot.cut.store(true, std::memory_order_release);
        return;
    }
    errno = savedErrno;
    // Not a page of a mapped file: the fault goes where it went before.
    if (previousHandler.sa_flags & SA_SIGINFO) {
        previousHandler.sa_sigaction(signal, info, context);
        return;
    }
    if (previousHandler.sa_handler != SIG_DFL && previousHandler.sa_handler != SIG_IGN) {
        previousHandler.sa_handler(signal);
        return;
    }
    // The faulting access runs again and ends the program, as it would have without this handler.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

bool guardInstalled()
{
    static const bool installed = [] {
        pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action
        {
        };
        action.sa_sigaction = onBusError;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        return ::sigaction(SIGBUS, &action, &previousHandler) == 0;
    }();
    return installed;
}

int claimGuard(const void *mapping, std::size_t length)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t end = begin + ((length + pageSize - 1) & ~(pageSize - 1));
    for (int i = 0; i < GuardSlots; ++i) {
        bool free = false;
        if (guardSlots[i].used.compare_exchange_strong(free, true)) {
            guardSlots[i].cut.store(false);
            guardSlots[i].end.store(end, std::memory_order_release);
            guardSlots[i].begin.store(begin, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void releaseGuard(int slot)
{
    guardSlots[slot].begin.store(0, std::memory_order_release);
    guardSlots[slot].end.store(0, std::memory_order_release);
    guardSlots[slot].used.store(false, std::memory_order_release);
}

} // namespace
#endif

struct FileBytes::Source
{
    QFile file;
    const char *data = "";
    qsizetype size = 0;
    QByteArray copy; // the bytes when they were read into memory
#ifndef Q_OS_WIN
    void *mapping = nullptr;
    std::size_t length = 0;
    int guard = -1;
    off_t mappedSize = 0;
    struct timespec modified
    {
    };

    // Maps the open file whole; false when it cannot be mapped (and is to be read).
    bool map()
    {
        struct stat st
        {
        };
        const int fd = file.handle();
        // An empty file has nothing to map; a file larger than the address space is read.
        if (::fstat(fd, &st) != 0 || st.st_size <= 0 ||
            quint64(st.st_size) > quint64(std::numeric_limits<qsizetype>::max() / 2) ||
            !guardInstalled())
            return false;
        int flags = MAP_SHARED;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;
#endif
        void *m = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, flags, fd, 0);
        if (m == MAP_FAILED)
            return false;
        const int slot = claimGuard(m, std::size_t(st.st_size));
        if (slot < 0) {
            ::munmap(m, std::size_t(st.st_size));
            return false;
        }
        mapping = m;
        length = std::size_t(st.st_size);
        guard = slot;
        mappedSize = st.st_size;
        modified = st.st_mtim;
        data = static_cast<const char *>(m);
        size = qsizetype(st.st_size);
        return true;
    }

    ~Source()
    {
        if (mapping) {
            ::munmap(mapping, length);
            releaseGuard(guard);
        }
    }
#endif
};

FileBytes::FileBytes() = default;
FileBytes::~FileBytes() = default;
FileBytes::FileBytes(FileBytes &&other) noexcept = default;
FileBytes &FileBytes::operator=(FileBytes &&other) noexcept = default;

bool FileBytes::read(const QString &path, FileBytes *bytes, QString *error)
{
    auto source = std::make_unique<Source>();
    // Unbuffered: a file that is read goes from the kernel straight into its buffer.
    if (!RegularFile::openForRead(source->file, path, QIODevice::Unbuffered, error))
        return false;
#ifndef Q_OS_WIN
    if (source->map()) {
        bytes->m_source = std::move(source);
        return true;
    }
#endif
    // The size is a first guess: a file that grows while it is read is read to its end.
    source->copy = source->file.readAll();
    if (source->file.error() != QFileDevice::NoError) {
        if (error)
            *error = RegularFile::readProblem(path, source->file.errorString());
        return false;
    }
    source->file.close();
    source->data = source->copy.constData();
    source->size = source->copy.size();
    bytes->m_source = std::move(source);
    return true;
}

QByteArrayView FileBytes::view() const
{
    return m_source ? QByteArrayView(m_source->data, m_source->size) : QByteArrayView();
}

bool FileBytes::intact() const
{
#ifndef Q_OS_WIN
    if (!m_source || !m_source->mapping)
        return true;
    if (guardSlots[m_source->guard].cut.load(std::memory_order_acquire))
        return false;
    struct stat st
    {
    };
    return ::fstat(m_source->file.handle(), &st) == 0 && st.st_size == m_source->mappedSize &&
           st.st_mtim.tv_sec == m_source->modified.tv_sec &&
           st.st_mtim.tv_nsec == m_source->modified.tv_nsec;
#else
    return true;
#endif
}

int FileBytes::descriptor() const
{
#ifndef Q_OS_WIN
    if (m_source && m_source->mapping)
        return m_source->file.handle();
#endif
    return -1;
}

QString FileBytes::changedMessage(const QString &path)
{
    return RegularFile::readProblem(path, QStringLiteral("它在读取时被别的程序改动了"));
}
