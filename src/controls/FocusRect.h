#pragma once

#include <QImage>

// The dotted focus rectangle: every other pixel of a one-pixel outline inverted, so drawing it a
// second time in the same place removes it.
class FocusRect
{
public:
    // The outline runs along left..right-1 and top..bottom-1; right and bottom are outside it.
    static void draw(QImage &image, int left, int top, int right, int bottom);
};
