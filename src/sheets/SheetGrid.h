#pragma once

#include "SheetField.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
struct TestKindInfo;

// The sheet's grid of 90 cells in three groups of six rows by five columns, with the column
// headings and the serial label of each group. It draws what the model gives it, changing a cell
// only when its text, visibility or enabled state differs, and reports only the operator's edits.
class SheetGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellCount = SheetField::CellCount;

    SheetGrid(const TestKindInfo &kind, QWidget *parent);

    QLineEdit *Text1(int i) const { return m_cells.at(static_cast<size_t>(i)); }
    QLabel *Label2(int i) const { return m_headings.at(static_cast<size_t>(i)); } // 0..5
    QLabel *Label3(int v) const { return m_serials.at(static_cast<size_t>(v)); }  // 0..2
    // The cell index of a widget of the grid, or -1.
    int cellOf(const QObject *widget) const;

    // Where cell i, heading h and serial label v lie in the sheet window. A column the kind never
    // shows lies under the shown column before it.
    static QRect cellRect(const TestKindInfo &kind, int i);
    static QRect headingRect(const TestKindInfo &kind, int h);
    static QRect serialRect(int v);
    // The part of the sheet window the grid covers.
    static QRect area();

    void setCellText(int i, const QString &text);
    void setCellShown(int i, bool shown);
    void setCellEnabled(int i, bool enabled);
    void setSerial(int v, const QString &text);
    // Draws cell i (or none, -1) blue with white text and every other cell white with black.
    void setBlueCell(int i);
    // Draws a text box of the sheet outside the grid as the field that has the focus (blue with
    // white text) or as any other (white with black text).
    static void paintBox(QLineEdit *edit, bool blue);
    // An operator's edit of a text box of the sheet as the model takes it (SheetField::filterEdit),
    // put back into the box when it differs: a pasted line break goes, a comma becomes "，"; the
    // caret stays where it was.
    static QString filterBox(QLineEdit *edit, const QString &text);

Q_SIGNALS:
    // The operator changed the text of cell i.
    void cellEdited(int i, const QString &text);

private:
    void paintCell(int i, bool blue);

    std::array<QLineEdit *, CellCount> m_cells{};
    std::array<QLabel *, 6> m_headings{};
    std::array<QLabel *, 3> m_serials{};
    int m_blue = -1;
};
