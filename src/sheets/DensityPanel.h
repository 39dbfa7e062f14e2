#pragma once

#include <QObject>

#include <array>

class DensityBoxes;
class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
class SheetCommands;
class SheetGrid;
class SheetModel;

// The density sheet's box-number entries Text2(0..17), read-outs Label5(0..17) and tick boxes
// Check1(0..2), placed on the sheet window beside the grid; they draw a DensityBoxes and pass the
// operator's clicks, double-clicks on the grid, edits and focus to it. The sheet window gives its
// model, commands and grid, and sees the keys of the entries and tick boxes first.
class DensityPanel : public QObject
{
    Q_OBJECT
public:
    DensityPanel(QWidget &sheetWindow, SheetModel &model, SheetCommands &commands, SheetGrid &grid);

    DensityBoxes &boxes() const { return *m_boxes; }
    QLineEdit *Text2(int k) const { return m_entries.at(static_cast<size_t>(k)); }
    QLabel *Label5(int k) const { return m_readOuts.at(static_cast<size_t>(k)); }
    QCheckBox *Check1(int g) const { return m_ticks.at(static_cast<size_t>(g)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls(QWidget &sheetWindow);
    void connectBoxes();
    void focusEntry(int k);
    // Entry k took the keyboard focus: it is drawn blue and no field of the grid is.
    void entryFocused(int k);
    // Draws entry k (or none, -1) as the one with the focus, every other entry white.
    void paintEntry(int k);
    void showReadOut(int k);

    SheetModel &m_model;
    SheetGrid &m_grid;
    DensityBoxes *m_boxes = nullptr;
    std::array<QLineEdit *, 18> m_entries{};
    std::array<QLabel *, 18> m_readOuts{};
    std::array<QCheckBox *, 3> m_ticks{};
    int m_blueEntry = -1;
};
