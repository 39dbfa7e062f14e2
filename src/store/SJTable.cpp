#include "SJTable.h"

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
    for (int g = 0; g < last; ++g) {
        // A serial that already reads so is kept as it is.
        char16_t digits[5];
        for (int i = 4, n = g + 1; i >= 0; --i, n /= 10)
            digits[i] = char16_t(u'0' + n % 10);
        QString &serial = at(g, 0).Serial;
        if (serial != QStringView(digits, 5))
            serial = QString(reinterpret_cast<const QChar *>(digits), 5);
    }
}
