#pragma once

#include <QString>

// What names one soil sample of a stored project: the serial and the sample number on its first
// data line, blanks trimmed, as the data file held them when a host last read or wrote it.
struct SampleMark
{
    QString Serial;
    QString SampleNo;

    bool operator==(const SampleMark &) const = default;
};
