#pragma once

#include "SJTable.h"

#include <QList>
#include <QString>

// The density sheet's water-content box numbers, one text per row of each of the 3000 sample
// groups, indexed like SJTable. The placeholder and the empty text both mean "no box number".
// The table lives only while the sheet is open; no data file holds it.
class HeHaoTable
{
public:
    static constexpr int Groups = SJTable::Groups;
    static constexpr int Rows = SJTable::Rows;

    // "请在此处输入盒号", the text of an entry that holds no box number.
    static QString placeholder();

    // Every row of every group holds the placeholder.
    HeHaoTable();

    // Sets every one of the 3000 x 6 texts to text.
    void FillHeHao(const QString &text);
    QString &at(int group, int row);
    const QString &at(int group, int row) const;

    // The box number a row gives the water-content file: the text as a data line holds it
    // (blanks trimmed, "," made full-width, line breaks dropped); empty when that leaves nothing
    // or the placeholder.
    static QString boxNumber(const QString &text);
    // The first row of the group that gives a box number, or -1 when none does; only such a group
    // goes to the water-content file.
    int boxedRow(int group) const;

private:
    QList<QString> m_texts;
};
