/*
 * Builds a face of any size from one look cell by cutting both into a three-by-three grid with
 * borders of up to three pixels. paint works out the face's grid, then calls stretch once per
 * piece with the matching cell rectangle. stretch copies by the nearest pixel and skips empty
 * rectangles, so zero-width pieces are harmless.
 */
#include "NinePiece.h"

#include <QRect>

#include <algorithm>

QImage NinePiece::paint(const QImage &cell, QSize size)
{
    // A zero or negative size gives a null image, which is returned unpainted.
    QImage face(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (face.isNull())
        return face;
    // White shows wherever a piece is skipped, for example the centre of a cell six or fewer
    // pixels wide, where srcMidW is zero or less.
    face.fill(Qt::white);
    const int sw = cell.width();
    const int sh = cell.height();
    const int w = face.width();
    const int h = face.height();
    constexpr int b = 3;
    // Borders shrink on a small face: a width of 4 gives left 2, right 2 and a middle of 0, so
    // only the outer two columns of each corner appear.
    const int left = std::min(b, w / 2);
    const int right = std::min(b, w - left);
    const int top = std::min(b, h / 2);
    const int bottom = std::min(b, h - top);
    const int midW = w - left - right;
    const int midH = h - top - bottom;
    const int srcMidW = sw - 2 * b;
    const int srcMidH = sh - 2 * b;

    stretch(face, QRect(0, 0, left, top), cell, QRect(0, 0, left, top));
    stretch(face, QRect(w - right, 0, right, top), cell, QRect(sw - right, 0, right, top));
    stretch(face, QRect(w - right, h - bottom, right, bottom), cell,
            QRect(sw - right, sh - bottom, right, bottom));
    stretch(face, QRect(0, h - bottom, left, bottom), cell, QRect(0, sh - bottom, left, bottom));
    stretch(face, QRect(left, 0, midW, top), cell, QRect(b, 0, srcMidW, top));
    stretch(face, QRect(w - right, top, right, midH), cell, QRect(sw - right, b, right, srcMidH));
    stretch(face, QRect(left, h - bottom, midW, bottom), cell,
            QRect(b, sh - bottom, srcMidW, bottom));
    stretch(face, QRect(0, top, left, midH), cell, QRect(0, b, left, srcMidH));
    stretch(face, QRect(left, top, midW, midH), cell, QRect(b, b, srcMidW, srcMidH));
    return face;
}

void NinePiece::stretch(QImage &dst, const QRect &to, const QImage &src, const QRect &from)
{
    if (to.width() <= 0 || to.height() <= 0 || from.width() <= 0 || from.height() <= 0)
        return;
    for (int dy = 0; dy < to.height(); ++dy) {
        // Samples at the centre of each target pixel: from a source height of 4 to a target of 94,
        // row 0 reads source row 0 (0.5*4/94) and row 93 reads row 3 (93.5*4/94 is about 3.98).
        const int sy = from.y() + int((dy + 0.5) * from.height() / to.height());
        for (int dx = 0; dx < to.width(); ++dx) {
            const int sx = from.x() + int((dx + 0.5) * from.width() / to.width());
            const QPoint d(to.x() + dx, to.y() + dy);
            // The bounds checks keep reads and writes inside both images when the cell is smaller
            // than the border rectangles.
            if (dst.valid(d) && src.valid(sx, sy))
                dst.setPixel(d, src.pixel(sx, sy));
        }
    }
}
