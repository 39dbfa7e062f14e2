/*
 * Forwards each ReadingPort call directly to the wrapped SerialControl: the open state through
 * PortOpen, notifications through CommEvent, characters through Input and InBufferCount, and
 * commands through Output.
 */
#include "SerialReadingPort.h"

#include "SerialControl.h"

bool SerialReadingPort::isOpen() const
{
    return m_comm.PortOpen();
}

bool SerialReadingPort::open()
{
    return m_comm.setPortOpen(true);
}

void SerialReadingPort::close()
{
    m_comm.setPortOpen(false);
}

bool SerialReadingPort::receivedCharacter() const
{
    return m_comm.CommEvent() == SerialControl::EventReceive;
}

QString SerialReadingPort::read()
{
    return m_comm.Input();
}

int SerialReadingPort::waiting() const
{
    return m_comm.InBufferCount();
}

bool SerialReadingPort::send(const QString &text)
{
    return m_comm.Output(text);
}
