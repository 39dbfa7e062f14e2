#pragma once

#include <QString>

// One catalogue line of a test data file as the data store reads it: every field trimmed.
struct MLRecord
{
    QString LineNo;
    QString GongChengNo;
    QString DataPointer;
    QString Date;
    QString SampleCount; // decimal text of the number the field starts with
    QString ParallelCount;
    QString TestKind;
    QString State; // "未知" when the line has no state

    bool operator==(const MLRecord &) const = default;
};
