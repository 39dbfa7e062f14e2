#pragma once

#include <QString>

// The fields of a test sheet in their tab order, and the filter every operator edit goes through.
namespace SheetField {

enum Field : int {
    None = -1,
    GCBHText = 0, // project number
    DateText,     // test date
    Combo1,       // weighing stage
    Combo2,       // parallel count
    FirstCell,    // Text1(0)
    LastCell = FirstCell + 89,
    VScroll1,
    StoreButton,  // "存入数据库"
    AddOneButton, // "编号自加一"
    DeleteButton, // "删除"
    Count
};

// The grid shows three sample groups of six rows of five columns; cell i lies in visible group
// i / 30, row (i % 30) / 5 and column i % 5.
constexpr int RowsPerGroup = 6;
constexpr int Columns = 5;
constexpr int CellsPerGroup = RowsPerGroup * Columns;
constexpr int CellCount = 3 * CellsPerGroup;
// The first cell of the third visible group, the bottom one of the grid.
constexpr int ThirdGroupFirstCell = 2 * CellsPerGroup;

constexpr int rowOf(int cell)
{
    return (cell % CellsPerGroup) / Columns;
}
constexpr int columnOf(int cell)
{
    return cell % Columns;
}
constexpr int cellAt(int visibleGroup, int row, int column)
{
    return visibleGroup * CellsPerGroup + row * Columns + column;
}

constexpr int cellField(int cell)
{
    return FirstCell + cell;
}
constexpr bool isCell(int field)
{
    return field >= FirstCell && field <= LastCell;
}
// The cell index 0..89 of a cell field, -1 for any other field.
constexpr int cellOf(int field)
{
    return isCell(field) ? field - FirstCell : -1;
}

// What an operator's edit may put into a field: "," becomes the full-width "，" (the data files
// separate their fields with ","), and CR and LF are removed (they end a data file's line).
QString filterEdit(const QString &text);

} // namespace SheetField
