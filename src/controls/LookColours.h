#pragma once

#include <QRgb>

// The colours of one cell of a look: a one-pixel outer line, a two-pixel inner rim and the face.
struct CellColours
{
    enum class Frame { Square, Curved, Speckled };

    QRgb border = 0;
    QRgb faceTop = 0;    // face gradient from the first inner row ...
    QRgb faceBottom = 0; // ... to the last one
    QRgb rimTop = 0;     // the two rows under the top line; 0: the face shows there
    QRgb rimSide = 0;    // the two columns inside the side lines and the two rows above the bottom
    Frame frame = Frame::Square;
};

// The colour table of the button's 26 looks, one entry per look and state.
class LookColours
{
public:
    static constexpr int LookCount = 26;
    static constexpr int StateCount = 5;

    // look 0..25, state 0 Normal, 1 Pressed, 2 Disabled, 3 Hot, 4 Focused.
    static CellColours cell(int look, int state);
    // The colour t of the way from a to b.
    static QRgb mix(QRgb a, QRgb b, double t);
};
