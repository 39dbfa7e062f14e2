#pragma once

#include <QByteArrayView>
#include <QString>

// The bytes of a whole file, read into large pages (LargePages) so that a data file of megabytes
// costs a few page faults rather than one for every 4 KB.
class FileBytes
{
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes &&other) noexcept;
    FileBytes &operator=(FileBytes &&other) noexcept;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // Reads a whole file; false (and why, as AtomicFile::read says it) when it cannot be read.
    static bool read(const QString &path, FileBytes *bytes, QString *error = nullptr);

    QByteArrayView view() const { return {m_data, m_size}; }

private:
    void reserve(qsizetype capacity);

    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
