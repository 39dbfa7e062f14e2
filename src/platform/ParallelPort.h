#pragma once

#include <QtGlobal>

// Writes to the I/O ports of the parallel port that selects the interface card's channel.
class ParallelPort
{
public:
    // The data register of the first parallel port.
    static constexpr quint16 CardAddress = 888;

    virtual ~ParallelPort() = default;
    // Writes value to the I/O port at address. A machine without the port ignores the write.
    virtual void DlPortWritePortUshort(quint16 address, quint16 value) = 0;

    // The port the program writes to; a ppdev port unless one is installed.
    static ParallelPort &current();
    static void setCurrent(ParallelPort *port);
};
