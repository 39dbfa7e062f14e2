#pragma once

#include <QString>

// One data line of a test data file as the data store reads it: every field trimmed, the test
// kind holding the rest of the line after the eighth ",".
struct SJRecord
{
    QString LineNo;
    QString Serial;
    QString SampleNo;
    QString ParallelCount;
    QString SpecimenNo;
    QString BoxNo;
    QString Depth;
    QString WetMass;
    QString DryMass;
    QString TestKind;

    bool operator==(const SJRecord &) const = default;
};
