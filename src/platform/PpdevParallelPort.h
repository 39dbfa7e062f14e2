#pragma once

#include "ParallelPort.h"

#include <QString>

// The parallel port through Linux ppdev. Only the data register (address 888) is reachable; a
// missing device, a path that is no ppdev device, or one the program may not open, makes every
// write silent.
class PpdevParallelPort : public ParallelPort
{
public:
    // An empty device means the one cfg/Workstation.ini names at the time of each write.
    explicit PpdevParallelPort(const QString &device = QString());

    void DlPortWritePortUshort(quint16 address, quint16 value) override;

    // Why the last write did not reach the port; empty when it did.
    QString lastProblem() const { return m_lastProblem; }

private:
    QString m_device;
    QString m_lastProblem;
};
