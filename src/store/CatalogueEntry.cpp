#include "CatalogueEntry.h"

#include "MLRecord.h"
#include "TextRoutines.h"

using TextRoutines::leadingNumber;
using TextRoutines::trimBlanks;

namespace {

// The catalogue line as the data store reads it (MLRecord) and as the project list reads it
// (MLItem) have the same fields by the same names.
template<typename Line> bool sameProjectFields(const MLItem &line, const Line &other)
{
    auto same = [](const QString &a, const QString &b) {
        return trimBlanks(a) == trimBlanks(b);
    };
    return same(line.GongChengNo, other.GongChengNo) && same(line.Date, other.Date) &&
           leadingNumber(line.SampleCount) == leadingNumber(other.SampleCount) &&
           same(line.ParallelCount, other.ParallelCount) && same(line.TestKind, other.TestKind) &&
           same(line.State, other.State);
}

template<typename Line> bool sameLineFields(const MLItem &line, const Line &other)
{
    return sameProjectFields(line, other) &&
           leadingNumber(line.DataPointer) == leadingNumber(other.DataPointer);
}

template<typename Line>
int find(const CatalogueEntry &entry, const QList<Line> &catalogue, bool followMoves)
{
    const int index = entry.index;
    if (index >= 0 && index < catalogue.size() && sameLineFields(entry.line, catalogue.at(index)))
        return index;
    if (!followMoves)
        return -1;
    int found = -1;
    for (qsizetype p = 0; p < catalogue.size(); ++p) {
        if (!sameProjectFields(entry.line, catalogue.at(p)))
            continue;
        if (found >= 0)
            return -1;
        found = int(p);
    }
    return found;
}

} // namespace

MLItem CatalogueEntry::lineOf(const MLRecord &record)
{
    return {trimBlanks(record.DataPointer),   trimBlanks(record.GongChengNo),
            trimBlanks(record.Date),          trimBlanks(record.SampleCount),
            trimBlanks(record.ParallelCount), trimBlanks(record.TestKind),
            trimBlanks(record.State)};
}

bool CatalogueEntry::sameProject(const MLRecord &record) const
{
    return sameProjectFields(line, record);
}

bool CatalogueEntry::sameLine(const MLRecord &record) const
{
    return sameLineFields(line, record);
}

bool CatalogueEntry::sameLine(const MLItem &other) const
{
    return sameLineFields(line, other);
}

int CatalogueEntry::findIn(const QList<MLRecord> &catalogue, bool followMoves) const
{
    return find(*this, catalogue, followMoves);
}

int CatalogueEntry::findIn(const QList<MLItem> &catalogue, bool followMoves) const
{
    return find(*this, catalogue, followMoves);
}
