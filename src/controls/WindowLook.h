#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class Command;
class QWidget;

// Sizes, fonts and colours of the program's windows: positions are laid out in twips, fifteen to a
// pixel, and "宋体" is drawn with an installed Song face of the same line height.
namespace WindowLook {

constexpr int TwipsPerPixel = 15;

int twips(int value);
QRect twipsRect(int x, int y, int width, int height);

// The face that stands for "宋体"; installs the substitutes on first use.
QString songFamily();
QFont songFont(double points);
// Maps "宋体" (and SimSun) to the installed Song faces, best first.
void installFontSubstitutes();

// Gives a form the light cyan background, its font and the program's icon.
void dressForm(QWidget *form, double points);
// A push button as every window has it: the owner-drawn button in look 18, "宋体" 10.5 point.
Command *command(QWidget *parent, const QString &objectName, const QString &caption);

// The light cyan background of the main window and the settings dialog.
QColor formBackground();
// The dark orange of the main window's title lines.
QColor titleColour();
// The green of the countdown digit's bars.
QColor segmentColour();

// A locked field (a built-in balance model's values): dark grey text on light grey, readable and
// still unlike the white of a field the operator may change.
QColor lockedText();
QColor lockedBackground();
// Gives a field that may be disabled the locked field's colours while it is disabled.
void readableWhenLocked(QWidget *field);

} // namespace WindowLook
