#pragma once

#include <QRect>
#include <QTableWidget>

// The settings dialog's parameter grid: fourteen rows naming the settings, a column per balance
// under the dialog's controls, and a column of notes. Display only.
class SetupGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int Rows = 14;
    static constexpr int Columns = 5;
    static constexpr int ModelRow = 13;

    explicit SetupGrid(QWidget *parent);

    // Writes the names, headings and notes, and sets the row heights and column widths.
    void ChuShiHuaMe();

    // Where a cell lies in the dialog, the grid lines on its right and bottom left out.
    static QRect cellRect(int row, int column);
    // The model list of balance 1..3: the three stand side by side from column 1's left edge.
    static QRect modelListRect(int balance);
};
