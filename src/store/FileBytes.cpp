#include "FileBytes.h"

#include "LargePages.h"
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

FileBytes::~FileBytes()
{
    LargePages::release(m_data, std::size_t(m_capacity));
}

FileBytes::FileBytes(FileBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{}

FileBytes &FileBytes::operator=(FileBytes &&other) noexcept
{
    if (this != &other) {
        LargePages::release(m_data, std::size_t(m_capacity));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void FileBytes::reserve(qsizetype capacity)
{
    auto *data = static_cast<char *>(LargePages::allocate(std::size_t(capacity)));
    if (m_size > 0)
        std::memcpy(data, m_data, std::size_t(m_size));
    LargePages::release(m_data, std::size_t(m_capacity));
    m_data = data;
    m_capacity = capacity;
}

bool FileBytes::read(const QString &path, FileBytes *bytes, QString *error)
{
    // Unbuffered: the bytes go from the kernel straight into the large pages.
    QFile file;
    if (!RegularFile::openForRead(file, path, QIODevice::Unbuffered, error))
        return false;
    FileBytes out;
    // The size is a first guess: a file that grows while it is read is read to its end.
    out.reserve(std::max<qsizetype>(file.size() + 1, 4096));
    for (;;) {
        if (out.m_size == out.m_capacity)
            out.reserve(out.m_capacity * 2);
        const qint64 n = file.read(out.m_data + out.m_size, out.m_capacity - out.m_size);
        if (n < 0) {
            if (error)
                *error = RegularFile::readProblem(path, file.errorString());
            return false;
        }
        if (n == 0)
            break;
        out.m_size += n;
    }
    *bytes = std::move(out);
    return true;
}
