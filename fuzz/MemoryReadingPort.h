#pragma once

#include "ReadingPort.h"

#include <QByteArray>
#include <QList>

// A serial port held in memory: bytes are queued as they arrive and read one at a time, as the
// serial control does.
class MemoryReadingPort : public ReadingPort
{
public:
    bool isOpen() const override { return m_open; }
    bool open() override
    {
        m_open = true;
        return true;
    }
    void close() override
    {
        m_open = false;
        m_queue.clear();
    }
    bool receivedCharacter() const override { return m_received; }
    QString read() override
    {
        if (m_queue.isEmpty())
            return QString();
        const uchar byte = uchar(m_queue.at(0));
        m_queue.remove(0, 1);
        return QString(QChar(byte));
    }
    bool send(const QString &text) override
    {
        m_sent << text;
        return m_open;
    }

    void arrive(char byte) { m_queue.append(byte); }
    void setReceived(bool received) { m_received = received; }
    QString peek() const
    {
        return m_queue.isEmpty() ? QString() : QString(QChar(uchar(m_queue.at(0))));
    }
    const QList<QString> &sent() const { return m_sent; }

private:
    bool m_open = false;
    bool m_received = true;
    QByteArray m_queue;
    QList<QString> m_sent;
};
