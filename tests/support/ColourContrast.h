#pragma once

#include <QColor>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cmath>

// Whether text drawn in a window can be read: colour contrast as WCAG defines it, and the ground
// and ink of a picture of a field.

// The relative luminance of a colour as WCAG defines it, 0 to 1.
inline double luminanceOf(const QColor &c)
{
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The WCAG contrast ratio of two colours, 1 to 21.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel of middle luminance of an image: the ground under a text that covers less than half.
inline QColor groundOf(const QImage &image)
{
    QList<QColor> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels << QColor::fromRgb(image.pixel(x, y));
    }
    std::sort(pixels.begin(), pixels.end(),
              [](const QColor &a, const QColor &b) { return luminanceOf(a) < luminanceOf(b); });
    return pixels.at(pixels.size() / 2);
}

// The pixel of an image that stands out most from the given background.
inline QColor inkOf(const QImage &image, const QColor &background)
{
    QColor ink = background;
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (const double ratio = contrastRatio(c, background); ratio > best) {
                best = ratio;
                ink = c;
            }
        }
    }
    return ink;
}
