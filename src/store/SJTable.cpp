#include "SJTable.h"

#include "TestDataFile.h"

#include <algorithm>

SJTable::SJTable()
    : m_items(Groups * Rows)
{}

SJItem &SJTable::at(int group, int row)
{
    Q_ASSERT(contains(group, row));
    return m_items[group * Rows + row];
}

const SJItem &SJTable::at(int group, int row) const
{
    Q_ASSERT(contains(group, row));
    return m_items.at(group * Rows + row);
}

bool SJTable::contains(int group, int row)
{
    return group >= 0 && group < Groups && row >= 0 && row < Rows;
}

void SJTable::clear()
{
    std::fill(m_items.begin(), m_items.end(), SJItem());
}

void SJTable::ToLineNumber()
{
    CLXuHao(Groups);
}

void SJTable::CLXuHao(int lineCount)
{
    const int last = std::min(lineCount, Groups);
    for (int g = 0; g < last; ++g)
        at(g, 0).Serial = TestDataFile::fiveDigits(g + 1);
}
