#pragma once

#include "SJItem.h"

#include <QList>

// The open sheet's samples: 3000 sample groups of six parallel specimens each.
class SJTable
{
public:
    static constexpr int Groups = 3000;
    static constexpr int Rows = 6;
    // The most soil samples a stored project may hold, so that a sheet opening it keeps one
    // empty input group after them; the store and the loader both hold to it.
    static constexpr int MaxSamples = Groups - 1;

    SJTable();

    SJItem &at(int group, int row);
    const SJItem &at(int group, int row) const;
    static bool contains(int group, int row);

    // Every text of every item emptied, as a newly created table.
    void clear();
    // Serials of the first row of all groups: "00001".."03000".
    void ToLineNumber();
    // The same for groups 0..lineCount-1 only (bounded by the table).
    void CLXuHao(int lineCount);

private:
    QList<SJItem> m_items;
};
