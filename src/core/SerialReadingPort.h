/*
 * Adapts a SerialControl, held by reference, to the interface the reading parser reads through.
 */
#pragma once

#include "ReadingPort.h"

class SerialControl;

// The reading parser's view of a SerialControl.
class SerialReadingPort : public ReadingPort
{
public:
    explicit SerialReadingPort(SerialControl &comm)
        : m_comm(comm)
    {}

    bool isOpen() const override;
    bool open() override;
    void close() override;
    bool receivedCharacter() const override;
    QString read() override;
    int waiting() const override;
    bool send(const QString &text) override;

private:
    // This is a reference, not an owned object, so the control must outlive this port.
    SerialControl &m_comm;
};
