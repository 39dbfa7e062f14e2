#pragma once

#include "ParallelPort.h"

#include <QList>

// A parallel port that keeps every write, for tests.
class RecordingParallelPort : public ParallelPort
{
public:
    struct Write
    {
        quint16 address = 0;
        quint16 value = 0;
        bool operator==(const Write &) const = default;
    };

    void DlPortWritePortUshort(quint16 address, quint16 value) override
    {
        m_writes.append({address, value});
    }

    const QList<Write> &writes() const { return m_writes; }
    void clear() { m_writes.clear(); }

private:
    QList<Write> m_writes;
};
