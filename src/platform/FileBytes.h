#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// The bytes of a whole regular file for reading. Where the system allows it they are the file
// itself, mapped read-only and brought in up front, so that a reader copies nothing and touches
// no fresh memory; elsewhere (Windows, where a mapped file cannot be replaced by a rename, or a
// file system that maps nothing) they are read into memory.
//
// A mapped file stays open to the program while another program may change it. A file replaced
// by a rename changes nothing here: the mapping keeps the old file. A file written over or cut
// short in its place is the danger: pages past its new end would end the program (SIGBUS) when
// read. They read as zeros instead, and intact() turns false, as it does when the file's size or
// time of modification moves. The bytes may then be anything, but reading them stays safe;
// whoever acts on what was read asks intact() first.
class FileBytes
{
public:
    FileBytes();
    ~FileBytes();
    FileBytes(FileBytes &&other) noexcept;
    FileBytes &operator=(FileBytes &&other) noexcept;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // Reads a whole file; false (and why, as AtomicFile::read says it) when it cannot be read.
    static bool read(const QString &path, FileBytes *bytes, QString *error = nullptr);

    QByteArrayView view() const;
    // False when the file was written over or cut short since it was read; always true for bytes
    // read into memory, which are the program's own.
    bool intact() const;
    // The open file the bytes are mapped from, for a second name (a hard link) to exactly this
    // file; -1 for bytes read into memory.
    int descriptor() const;

    // What the file's change in its place says, for the messages of the readers.
    static QString changedMessage(const QString &path);

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};
