#pragma once

#include <QImage>

// The button's looks: for each, one picture of 90 x 21 pixels holding five cells of 18 x 21, the
// faces of the states Normal, Pressed, Disabled, Hot and Focused. Made once, on first use.
class ButtonLooks
{
public:
    static constexpr int LookCount = 26;
    static constexpr int CellWidth = 18;
    static constexpr int CellHeight = 21;
    static constexpr int CellCount = 5;
    // The outer pixels of a cell on each side that make the border.
    static constexpr int Border = 3;

    // A look number outside 0..25 gives look 0.
    static const QImage &strip(int look);
    static const QImage &cell(int look, int state);
};
