#include "SheetGrid.h"

#include "TestKinds.h"
#include "WindowLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

using WindowLook::twipsRect;

namespace {
// The grid in twips: the first row's top, the distance between rows, a cell's size, the row of
// headings above the grid and the column of serial labels left of it.
constexpr int gridTop = 1320;
constexpr int rowPitch = 360;
constexpr int cellWidth = 1035;
constexpr int cellHeight = 270;
constexpr int headingTop = 1020;
constexpr int serialLeft = 120;
constexpr int serialWidth = 855;
constexpr int areaWidth = 7680;

int visibleRow(int i)
{
    return i / SheetField::CellsPerGroup * SheetField::RowsPerGroup + SheetField::rowOf(i);
}

int columnLeft(const TestKindInfo &kind, int column)
{
    for (int c = column; c >= 0; --c) {
        const int left = kind.columnLeft.at(static_cast<size_t>(c));
        if (left >= 0)
            return left;
    }
    return kind.columnLeft.front();
}

QPalette cellPalette(const QPalette &base, bool blue)
{
    QPalette palette = base;
    const QColor background = blue ? QColor(0, 0, 255) : QColor(Qt::white);
    const QColor text = blue ? QColor(Qt::white) : QColor(Qt::black);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    // A locked cell (a mass of the other stage) shows its value in the grey of disabled text,
    // darker than the styles' pale grey, which is hard to read on white.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(80, 80, 80));
    return palette;
}
} // namespace

SheetGrid::SheetGrid(const TestKindInfo &kind, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Grid"));
    setGeometry(area());
    const QPoint origin = area().topLeft();

    for (int h = 0; h < 6; ++h) {
        auto *label = new QLabel(kind.headings.at(static_cast<size_t>(h)), this);
        label->setObjectName(QStringLiteral("Label2_%1").arg(h));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(headingRect(kind, h).translated(-origin));
        // A heading stands over a column the kind shows; the serial heading always.
        label->setVisible(h == 0 || kind.columnShown.at(static_cast<size_t>(h - 1)));
        m_headings[h] = label;
    }
    for (int v = 0; v < 3; ++v) {
        auto *label = new QLabel(QStringLiteral("%1").arg(v + 1, 5, 10, QLatin1Char('0')), this);
        label->setObjectName(QStringLiteral("Label3_%1").arg(v));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(serialRect(v).translated(-origin));
        m_serials[v] = label;
    }
    const QPalette white = cellPalette(palette(), false);
    for (int i = 0; i < CellCount; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Text1_%1").arg(i));
        edit->setAlignment(Qt::AlignCenter);
        edit->setGeometry(cellRect(kind, i).translated(-origin));
        edit->setPalette(white);
        connect(edit, &QLineEdit::textEdited, this,
                [this, i](const QString &text) { Q_EMIT cellEdited(i, text); });
        m_cells[i] = edit;
    }
}

int SheetGrid::cellOf(const QObject *widget) const
{
    for (int i = 0; i < CellCount; ++i) {
        if (m_cells[i] == widget)
            return i;
    }
    return -1;
}

QRect SheetGrid::cellRect(const TestKindInfo &kind, int i)
{
    return twipsRect(columnLeft(kind, i % 5), gridTop + rowPitch * visibleRow(i), cellWidth,
                     cellHeight);
}

QRect SheetGrid::headingRect(const TestKindInfo &kind, int h)
{
    if (h == 0)
        return twipsRect(serialLeft, headingTop, serialWidth, cellHeight);
    return twipsRect(columnLeft(kind, h - 1), headingTop, cellWidth, cellHeight);
}

QRect SheetGrid::serialRect(int v)
{
    return twipsRect(serialLeft, gridTop + rowPitch * 6 * v, serialWidth, cellHeight);
}

QRect SheetGrid::area()
{
    return twipsRect(0, headingTop, areaWidth, gridTop + rowPitch * 17 + cellHeight - headingTop);
}

void SheetGrid::setCellText(int i, const QString &text)
{
    QLineEdit *edit = m_cells.at(static_cast<size_t>(i));
    if (edit->text() == text)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

void SheetGrid::setCellShown(int i, bool shown)
{
    QLineEdit *edit = m_cells.at(static_cast<size_t>(i));
    if (edit->isHidden() == !shown)
        return;
    edit->setVisible(shown);
}

void SheetGrid::setCellEnabled(int i, bool enabled)
{
    QLineEdit *edit = m_cells.at(static_cast<size_t>(i));
    if (edit->isEnabled() != enabled)
        edit->setEnabled(enabled);
}

void SheetGrid::setSerial(int v, const QString &text)
{
    QLabel *label = m_serials.at(static_cast<size_t>(v));
    if (label->text() != text)
        label->setText(text);
}

void SheetGrid::setBlueCell(int i)
{
    if (i == m_blue)
        return;
    if (m_blue >= 0)
        paintCell(m_blue, false);
    m_blue = i >= 0 && i < CellCount ? i : -1;
    if (m_blue >= 0)
        paintCell(m_blue, true);
}

void SheetGrid::paintBox(QLineEdit *edit, bool blue)
{
    QPalette palette = edit->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, blue ? QColor(0, 0, 255) : QColor(Qt::white));
        palette.setColor(group, QPalette::Text, blue ? QColor(Qt::white) : QColor(Qt::black));
    }
    edit->setPalette(palette);
}

QString SheetGrid::filterBox(QLineEdit *edit, const QString &text)
{
    const QString filtered = SheetField::filterEdit(text);
    if (filtered != text) {
        const int caret = std::min(int(edit->cursorPosition()), int(filtered.size()));
        const QSignalBlocker blocker(edit);
        edit->setText(filtered);
        edit->setCursorPosition(caret);
    }
    return filtered;
}

void SheetGrid::paintCell(int i, bool blue)
{
    QLineEdit *edit = m_cells.at(static_cast<size_t>(i));
    edit->setPalette(cellPalette(edit->palette(), blue));
}
