#include "LookColours.h"

#include <array>

namespace {

using Frame = CellColours::Frame;
constexpr QRgb none = 0;

// A look as its Normal cell and the few colours its other states name; what a look does not name
// is derived: Pressed darker, Disabled flat and pale, Hot and Focused brighter.
struct LookBase
{
    QRgb faceTop;
    QRgb faceBottom;
    QRgb border;
    Frame frame = Frame::Square;
    QRgb hotRim = none;         // coloured rim (speckles on a speckled frame) when Hot
    QRgb focusRim = none;       // coloured rim when Focused
    QRgb activeBorder = none;   // border when Hot and Focused
    QRgb pressedFace = none;    // flat face when Pressed
    QRgb glow = none;           // rim of the enabled states, for a glowing frame
    QRgb disabledFace = none;   // flat face when Disabled
    QRgb disabledBorder = none; // border when Disabled
};

constexpr QRgb orange = 0xFFF5A623;

// Look 18 is given cell by cell, so it is not in this table's derivation.
const std::array<LookBase, LookColours::LookCount> looks = {{
        // 0 near-white grey, dark blue curved border, orange and light-blue rims, pale beige
        // disabled
        {0xFFF7F7F5, 0xFFE6E6E1, 0xFF1C3F6E, Frame::Curved, 0xFFF8B330, 0xFF98B8EA, none, none,
         none, 0xFFF5F3E6, 0xFFB5B2A7},
        // 1 white-to-grey gradient, black border, dark grey when pressed
        {0xFFFFFFFF, 0xFFC6C6C6, 0xFF000000, Frame::Square, none, none, none, 0xFF6E6E6E},
        // 2 red with a light top, black border
        {0xFFF4A6A6, 0xFFC41E1E, 0xFF000000},
        // 3 very pale blue, pale blue border, blue border when hot and focused
        {0xFFF2F7FD, 0xFFE6F0FB, 0xFFA8C8E8, Frame::Square, none, none, 0xFF2F6FD0},
        // 4 pale blue gradient, blue border
        {0xFFEAF3FD, 0xFFB9D4F1, 0xFF3C6FC0},
        // 5 lavender-grey gradient, near-black border, orange and blue rims
        {0xFFEEEDF5, 0xFFC8C6D8, 0xFF1E1E24, Frame::Square, orange, 0xFF4A7FD8},
        // 6 dark teal with a cyan glow
        {0xFF10525A, 0xFF0A383D, 0xFF3FF0FF, Frame::Square, none, none, none, none, 0xFF2A9FA8},
        // 7 pale yellow, dark teal-blue border
        {0xFFFFFBD6, 0xFFF8F0B0, 0xFF1F4E5F},
        // 8 green, dark green border
        {0xFF66C466, 0xFF2E8B2E, 0xFF0B4D0B},
        // 9 yellow to orange, red border
        {0xFFFFE64D, 0xFFFF8C1A, 0xFFC81414},
        // 10 pink-violet gradient, magenta border
        {0xFFF6C8EA, 0xFFBF7DD8, 0xFFC000C0},
        // 11 pale mint, dark teal border, yellow rim when hot
        {0xFFE8F8F0, 0xFFD2EFDF, 0xFF0F5A55, Frame::Square, 0xFFF5D824},
        // 12 pink, purple border
        {0xFFFACBD8, 0xFFF2A8BE, 0xFF6B2A8C},
        // 13 lime green, bright green border
        {0xFFCCF566, 0xFF9BDC28, 0xFF22C022},
        // 14 sky blue gradient, dark blue border
        {0xFFCBE9FF, 0xFF6DB6F0, 0xFF0F2F6F},
        // 15 light blue gradient, blue-violet border, orange rim when hot
        {0xFFE4F0FC, 0xFFA8CAEE, 0xFF5A4FCF, Frame::Square, orange},
        // 16 cream, olive green border, orange rim when hot
        {0xFFFFFAE6, 0xFFF5EBC6, 0xFF6B7A22, Frame::Square, orange},
        // 17 golden amber, orange border
        {0xFFFFD56E, 0xFFE8A317, 0xFFE06A00},
        // 18 bluish white, dark blue curved border (cells below)
        {0xFFE9EBF5, 0xFFE9EBF5, 0xFF003C74, Frame::Curved},
        // 19 silver grey, grey border
        {0xFFE4E4E4, 0xFFBCBCBC, 0xFF7F7F7F},
        // 20 white, speckled dark-blue frame, orange speckles when hot, light blue when focused
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFF1B2F7A, Frame::Speckled, 0xFFF39A1E, 0xFF6FA8F0},
        // 21 lavender, near-black border
        {0xFFE8E2F8, 0xFFD2C8F0, 0xFF1A1A1A},
        // 22 pink, red border
        {0xFFFBD2DA, 0xFFF4A9B8, 0xFFD01C2C},
        // 23 light grey, near-black border
        {0xFFF0F0F0, 0xFFDADADA, 0xFF202020},
        // 24 dark mahogany, dark brown border, green rim when hot
        {0xFF70301F, 0xFF4C1A11, 0xFF2E1408, Frame::Square, 0xFF3CB043},
        // 25 yellow, dark green border
        {0xFFFFF25C, 0xFFF4D80A, 0xFF1E5A1E},
}};

const std::array<CellColours, LookColours::StateCount> look18 = {{
        {0xFF003C74, 0xFFE9EBF5, 0xFFE9EBF5, 0xFFFFFFFF, none, Frame::Curved}, // Normal, white top
        {0xFF003C74, 0xFFCFD1DB, 0xFFCFD1DB, none, none, Frame::Curved},       // Pressed
        {0xFFC4C3BF, 0xFFF1F1ED, 0xFFF1F1ED, none, none, Frame::Curved},       // Disabled
        {0xFF003C74, 0xFFE9EBF5, 0xFFE9EBF5, 0xFFFFF0CF, 0xFFFCCA69, Frame::Curved}, // Hot
        {0xFF003C74, 0xFFE9EBF5, 0xFFE9EBF5, 0xFFCEE7FF, 0xFFA0BEEC, Frame::Curved}, // Focused
}};

QRgb darker(QRgb c)
{
    return LookColours::mix(c, 0xFF000000, 0.14);
}
QRgb paler(QRgb c, double t)
{
    return LookColours::mix(c, 0xFFFFFFFF, t);
}

CellColours derive(const LookBase &b, int state)
{
    CellColours c{b.border, b.faceTop, b.faceBottom, b.glow, b.glow, b.frame};
    const QRgb speckle = paler(b.border, 0.55);
    if (b.frame == Frame::Speckled)
        c.rimSide = speckle;
    switch (state) {
    case 1: // Pressed
        c.faceTop = b.pressedFace ? b.pressedFace : darker(b.faceTop);
        c.faceBottom = b.pressedFace ? b.pressedFace : darker(b.faceBottom);
        if (b.glow)
            c.rimTop = c.rimSide = darker(b.glow);
        break;
    case 2: { // Disabled
        const QRgb flat = b.disabledFace
                                  ? b.disabledFace
                                  : LookColours::mix(LookColours::mix(b.faceTop, b.faceBottom, 0.5),
                                                     0xFFF1F1ED, 0.7);
        c.faceTop = c.faceBottom = flat;
        c.border =
                b.disabledBorder ? b.disabledBorder : LookColours::mix(b.border, 0xFFC4C3BF, 0.75);
        c.rimTop = none;
        c.rimSide = b.frame == Frame::Speckled ? paler(c.border, 0.55) : none;
        break;
    }
    case 3:   // Hot
    case 4: { // Focused
        const QRgb rim = state == 3 ? b.hotRim : b.focusRim;
        if (b.activeBorder)
            c.border = b.activeBorder;
        if (rim) {
            c.rimSide = rim;
            if (b.frame != Frame::Speckled)
                c.rimTop = paler(rim, 0.6);
        } else {
            const double t = state == 3 ? 0.35 : 0.2;
            c.faceTop = paler(b.faceTop, t);
            c.faceBottom = paler(b.faceBottom, t);
            if (state == 4 && !b.glow && b.frame != Frame::Speckled) {
                c.rimSide = paler(b.border, 0.5);
                c.rimTop = paler(b.border, 0.7);
            } else if (b.glow) {
                c.rimTop = c.rimSide = paler(b.glow, t);
            }
        }
        break;
    }
    default:
        break;
    }
    return c;
}

} // namespace

QRgb LookColours::mix(QRgb a, QRgb b, double t)
{
    auto channel = [t](int x, int y) {
        return int(x + (y - x) * t + 0.5);
    };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

CellColours LookColours::cell(int look, int state)
{
    if (look < 0 || look >= LookCount)
        look = 0;
    if (state < 0 || state >= StateCount)
        state = 0;
    if (look == 18)
        return look18[state];
    return derive(looks[look], state);
}
