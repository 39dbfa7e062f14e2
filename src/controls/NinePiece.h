#pragma once

#include <QImage>
#include <QSize>

// Paints a button face of any size from one cell of a look: the corners are copied one to one,
// the edges stretched along their length and the centre both ways.
class NinePiece
{
public:
    // A face narrower or lower than two borders shows the outer parts of its corners only.
    static QImage paint(const QImage &cell, QSize size);
    // Copies a rectangle of src onto a rectangle of dst, scaling by the nearest pixel.
    static void stretch(QImage &dst, const QRect &to, const QImage &src, const QRect &from);
};
