#pragma once

#include "MLItem.h"

#include <QList>
#include <QTableWidget>

// The project list of the selection window: a heading row and one row per catalogue entry. Like
// the grid control it stands for, its heading row is a row of the grid (row 0) that the pointer
// and the arrow keys never make current while projects are shown, a double click anywhere on it
// is one event, and typing does not move the current row.
class CatalogueGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int Columns = 7;
    static constexpr int KindColumn = 5;
    static constexpr int CountColumn = 3;

    explicit CatalogueGrid(QWidget *parent);

    // Clears the grid to its heading row, sets the headings, alignments and column widths.
    void ChuShiHuaGrid();
    // One row per entry under the headings; the last entry's state cell is left current.
    void showEntries(const QList<MLItem> &entries);
    QString text(int row, int column) const;

    // The column widths in twips.
    static int columnTwips(int column);

Q_SIGNALS:
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString &search) override;

private:
    void put(int row, int column, const QString &text);
};
