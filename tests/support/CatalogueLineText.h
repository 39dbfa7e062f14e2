#pragma once

#include "MLItem.h"
#include "TextRoutines.h"

#include <QString>

// A catalogue line read from its text, the way the project list shows it: the fields untrimmed,
// the kind and the state trimmed when the line has a state, "未知" for a missing state. The
// program cuts catalogue lines on their GBK bytes instead; the tests and fuzz replays hold what
// it reads to this form of the line. False when the line has fewer than five ",".
namespace CatalogueLineText {

inline bool parse(const QString &line, MLItem *item)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    QString rest = colon < 0 ? line : line.mid(colon + 1);
    QString *fields[] = {&item->GongChengNo, &item->DataPointer, &item->Date, &item->SampleCount,
                         &item->ParallelCount};
    for (QString *field : fields) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            return false;
        *field = rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        item->TestKind = TextRoutines::trimBlanks(rest.left(comma));
        item->State = TextRoutines::trimBlanks(rest.mid(comma + 1));
    } else {
        item->TestKind = rest;
        item->State = QString::fromUtf8("未知");
    }
    return true;
}

} // namespace CatalogueLineText
