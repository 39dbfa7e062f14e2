#include "CatalogueGrid.h"

#include "SelectTexts.h"
#include "WindowLook.h"

#include <QHeaderView>
#include <QMouseEvent>

using WindowLook::twips;

namespace {
constexpr int columnWidths[CatalogueGrid::Columns] = {685, 1300, 1300, 1300, 1300, 1300, 1000};
constexpr int rowTwips = 285;
// Centred at the top, in every cell.
constexpr Qt::Alignment cellAlignment = Qt::AlignHCenter | Qt::AlignTop;
// The grey of the heading row.
const QColor headingCells(212, 208, 200);
} // namespace

CatalogueGrid::CatalogueGrid(QWidget *parent)
    : QTableWidget(1, Columns, parent)
{
    setObjectName(QStringLiteral("Grid"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(twips(rowTwips));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
}

int CatalogueGrid::columnTwips(int column)
{
    return columnWidths[column];
}

void CatalogueGrid::put(int row, int column, const QString &text)
{
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(cellAlignment);
    if (row == 0) {
        cell->setBackground(headingCells);
        cell->setFlags(Qt::ItemIsEnabled);
    } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    setItem(row, column, cell);
}

void CatalogueGrid::ChuShiHuaGrid()
{
    clearContents();
    setRowCount(1);
    setCurrentCell(0, 0);
    for (int c = 0; c < Columns; ++c) {
        put(0, c, SelectTexts::u(SelectTexts::headings[c]));
        setColumnWidth(c, twips(columnWidths[c]));
    }
}

void CatalogueGrid::showEntries(const QList<MLItem> &entries)
{
    setRowCount(int(entries.size()) + 1);
    for (int r = 1; r < rowCount(); ++r) {
        const MLItem &e = entries.at(r - 1);
        const QString cells[Columns] = {QStringLiteral("%1").arg(r, 5, 10, QLatin1Char('0')),
                                        e.GongChengNo,
                                        e.Date,
                                        e.SampleCount,
                                        e.ParallelCount,
                                        e.TestKind,
                                        e.State};
        for (int c = 0; c < Columns; ++c)
            put(r, c, cells[c]);
    }
    if (rowCount() > 1)
        setCurrentCell(rowCount() - 1, Columns - 1);
}

QString CatalogueGrid::text(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CatalogueGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() >= 1)
        setCurrentCell(index.row(), index.column());
    event->accept();
}

void CatalogueGrid::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void CatalogueGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT DblClick();
}

QModelIndex CatalogueGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    if (next.isValid() && next.row() == 0 && rowCount() > 1)
        return model()->index(1, next.column());
    return next;
}

void CatalogueGrid::keyboardSearch(const QString &) {}
