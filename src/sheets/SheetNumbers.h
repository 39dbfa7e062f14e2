#pragma once

#include "NumberFile.h"

#include <QString>
#include <QStringList>

class SheetModel;
class TongYongBianLiang;

// What a number file takes from an open sheet and gives to it: the project number and the sample
// numbers of the first row of each group, by the sheet's mode. Masses, box numbers and the other
// rows are never touched.
class SheetNumbers
{
public:
    struct Export
    {
        QString projectNo;
        QStringList sampleNumbers;
    };

    struct Imported
    {
        int taken = 0;    // sample numbers put into groups 0, 1, ...
        int leftOver = 0; // sample numbers beyond what a project may hold, not taken
    };

    // The project number a number file carries: a new project's own (the project-number box),
    // an opened project's catalogue entry at MLIndex, or the box when there is no such entry.
    static QString projectNo(const SheetModel &model, const TongYongBianLiang &state);
    // How many groups an export writes: the groups before the input group of a new project, every
    // group of a continued one (its input group last) and every group a modified one stores.
    static int exportCount(const SheetModel &model);
    static Export exportOf(const SheetModel &model, const TongYongBianLiang &state);

    // Puts a read number file into the sheet: its project number where projectNo() reads it, its
    // sample numbers into groups 0, 1, ... (a comma arrives as "，", line breaks are dropped), the
    // group count grown by the sheet's mode, the scroll bar and the three visible groups redrawn;
    // the sheet counts as edited afterwards, and as changed (IsDirty) when a sample number of any
    // group or the group count changed.
    static Imported import(SheetModel &model, TongYongBianLiang &state,
                           const NumberFile::Contents &contents);
    // A text from a number file as the sheet's fields take it.
    static QString fieldText(const QString &text);
};
