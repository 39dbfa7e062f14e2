/*
 * Inverts the pixels where x+y is even along the outline's edges; the sides skip the corner rows,
 * so each pixel is touched once.
 */
#include "FocusRect.h"

void FocusRect::draw(QImage &image, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    auto invert = [&image](int x, int y) {
        if ((x + y) % 2 == 0 && image.valid(x, y))
            image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFF);
    };
    for (int x = left; x < right; ++x) {
        invert(x, top);
        // For a one-row outline the bottom edge would invert the top row again and cancel it.
        if (bottom - 1 != top)
            invert(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
        invert(left, y);
        if (right - 1 != left)
            invert(right - 1, y);
    }
}
