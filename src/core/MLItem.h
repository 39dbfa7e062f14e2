#pragma once

#include <QString>

// One project of a test data file's catalogue, as its catalogue line gives it.
struct MLItem
{
    QString DataPointer;   // five-digit line number of the project's first data line
    QString GongChengNo;   // project number
    QString Date;          // sampling date
    QString SampleCount;   // number of sample groups, as text
    QString ParallelCount; // "1个土样".."6个土样"
    QString TestKind;
    QString State; // "原始", "修改", or "未知" when the line has no state

    bool operator==(const MLItem &) const = default;
};
