/*
 * Builds the face pictures of every look on first use. Each 18 x 21 cell is painted from the
 * colours LookColours::cell gives for a look and state, and the five cells are also copied side by
 * side into one strip per look. Both sets live in a function-local static that is built once and
 * kept for the life of the program. strip() and cell() replace an out-of-range look or state with
 * 0 and return references into that store.
 */
#include "ButtonLooks.h"

#include "LookColours.h"

#include <array>

namespace {

using Frame = CellColours::Frame;

// The window colour the curved corners blend into.
constexpr QRgb background = 0xFFFFFFFF;

QImage makeCell(const CellColours &c)
{
    constexpr int w = ButtonLooks::CellWidth;
    constexpr int h = ButtonLooks::CellHeight;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // t runs from 0 at row 1 to 1 at row 19, since (19-1)/(21-3) = 1. Rows 0 and 20 fall
        // slightly outside 0..1, but the border paints over them in every frame.
        const QRgb face = LookColours::mix(c.faceTop, c.faceBottom, double(y - 1) / (h - 3));
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, face);
    }
    // Both corner coordinates are inclusive, so fill(0,0,w-1,0) covers the whole top row.
    auto fill = [&img](int x0, int y0, int x1, int y1, QRgb colour) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                img.setPixel(x, y, colour);
    };
    // A speckled frame checkers the outer three pixels of every side between border and rimSide,
    // then returns, so no solid border or corners are drawn.
    if (c.frame == Frame::Speckled) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
                    img.setPixel(x, y, (x + y) % 2 == 0 ? c.border : c.rimSide);
        return img;
    }
    // A colour of 0 means no rim. The side rims take columns 1-2 and w-3..w-2 plus the two rows
    // above the bottom. The top rim is drawn after them so it wins at rows 1-2, and the border
    // goes on last at the outermost pixels.
    if (c.rimSide) {
        fill(1, 3, 2, h - 2, c.rimSide);
        fill(w - 3, 3, w - 2, h - 2, c.rimSide);
        fill(3, h - 3, w - 4, h - 2, c.rimSide);
    }
    if (c.rimTop)
        fill(1, 1, w - 2, 2, c.rimTop);
    fill(0, 0, w - 1, 0, c.border);
    fill(0, h - 1, w - 1, h - 1, c.border);
    fill(0, 0, 0, h - 1, c.border);
    fill(w - 1, 0, w - 1, h - 1, c.border);
    if (c.frame == Frame::Curved) {
        const std::array<QPoint, 4> corners = {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                                               QPoint(w - 1, h - 1)};
        for (const QPoint &p : corners) {
            // dx and dy point inward from each corner. The corner pixel is mixed 80% toward the
            // background and its two edge neighbours 35%, while the diagonal pixel stays pure
            // border, which rounds the corner.
            const int dx = p.x() == 0 ? 1 : -1;
            const int dy = p.y() == 0 ? 1 : -1;
            img.setPixel(p, LookColours::mix(c.border, background, 0.8));
            img.setPixel(p.x() + dx, p.y(), LookColours::mix(c.border, background, 0.35));
            img.setPixel(p.x(), p.y() + dy, LookColours::mix(c.border, background, 0.35));
            img.setPixel(p.x() + dx, p.y() + dy, c.border);
        }
    }
    return img;
}

struct Looks
{
    std::array<QImage, ButtonLooks::LookCount> strips;
    std::array<std::array<QImage, ButtonLooks::CellCount>, ButtonLooks::LookCount> cells;

    Looks()
    {
        for (int look = 0; look < ButtonLooks::LookCount; ++look) {
            QImage strip(ButtonLooks::CellWidth * ButtonLooks::CellCount, ButtonLooks::CellHeight,
                         QImage::Format_RGB32);
            for (int state = 0; state < ButtonLooks::CellCount; ++state) {
                const QImage cell = makeCell(LookColours::cell(look, state));
                for (int y = 0; y < cell.height(); ++y)
                    for (int x = 0; x < cell.width(); ++x)
                        strip.setPixel(state * ButtonLooks::CellWidth + x, y, cell.pixel(x, y));
                cells[look][state] = cell;
            }
            strips[look] = strip;
        }
    }
};

const Looks &looks()
{
    static const Looks all;
    return all;
}

int validLook(int look)
{
    // For example, look 26 or -1 both give look 0.
    return look >= 0 && look < ButtonLooks::LookCount ? look : 0;
}

} // namespace

const QImage &ButtonLooks::strip(int look)
{
    return looks().strips[validLook(look)];
}

const QImage &ButtonLooks::cell(int look, int state)
{
    if (state < 0 || state >= CellCount)
        state = 0;
    return looks().cells[validLook(look)][state];
}
