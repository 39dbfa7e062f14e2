#include "CatalogueEntry.h"

#include "MLRecord.h"
#include "TextRoutines.h"

using TextRoutines::leadingNumber;
using TextRoutines::trimBlanks;

MLItem CatalogueEntry::lineOf(const MLRecord &record)
{
    return {trimBlanks(record.DataPointer),   trimBlanks(record.GongChengNo),
            trimBlanks(record.Date),          trimBlanks(record.SampleCount),
            trimBlanks(record.ParallelCount), trimBlanks(record.TestKind),
            trimBlanks(record.State)};
}

bool CatalogueEntry::sameProject(const MLRecord &record) const
{
    auto same = [](const QString &a, const QString &b) {
        return trimBlanks(a) == trimBlanks(b);
    };
    return same(line.GongChengNo, record.GongChengNo) && same(line.Date, record.Date) &&
           leadingNumber(line.SampleCount) == leadingNumber(record.SampleCount) &&
           same(line.ParallelCount, record.ParallelCount) && same(line.TestKind, record.TestKind) &&
           same(line.State, record.State);
}

bool CatalogueEntry::sameLine(const MLRecord &record) const
{
    return sameProject(record) &&
           leadingNumber(line.DataPointer) == leadingNumber(record.DataPointer);
}

int CatalogueEntry::findIn(const QList<MLRecord> &catalogue, bool followMoves) const
{
    if (index >= 0 && index < catalogue.size() && sameLine(catalogue.at(index)))
        return index;
    if (!followMoves)
        return -1;
    int found = -1;
    for (qsizetype p = 0; p < catalogue.size(); ++p) {
        if (!sameProject(catalogue.at(p)))
            continue;
        if (found >= 0)
            return -1;
        found = int(p);
    }
    return found;
}
