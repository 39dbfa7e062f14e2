#pragma once

#include <QString>

// One data line of a soil sample: one parallel specimen of a sample group, as the sheet holds it.
struct SJItem
{
    QString Serial;        // group number as five digits on the group's first row
    QString SampleNo;      // 土样编号
    QString ParallelCount; // "1个土样".."6个土样"
    QString SpecimenNo;    // "1".."6"
    QString Depth;         // 入土深度
    QString BoxNo;         // 盒号 (ring number, pycnometer number)
    QString WetMass;       // first mass column: box + wet soil
    QString DryMass;       // second mass column: box + dry soil
    QString TestKind;

    bool operator==(const SJItem &) const = default;
};
