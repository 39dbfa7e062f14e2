#pragma once

#include <QString>

// The controlling side of a pseudo-terminal in raw mode. The terminal side, whose path a serial
// port opens, is held open here too, so the line stays up while the program under test closes
// and reopens its port.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;
    ~PseudoTerminal() { close(); }

    // False with a reason where no pseudo-terminal can be had.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const { return m_master >= 0; }

    // The terminal side's device, "/dev/pts/3".
    QString path() const { return m_path; }
    // Descriptor to watch for bytes the program sends.
    int descriptor() const { return m_master; }

    // Bytes the program sent, without waiting; 0 when none wait.
    qint64 read(char *buffer, qint64 size);
    // Bytes written, without waiting; 0 when nobody reads and the line's buffer is full, -1 on a
    // failure.
    qint64 write(const char *data, qint64 size);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
