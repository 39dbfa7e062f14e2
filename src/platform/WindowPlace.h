#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Where the program's windows open: centred on the window that opens them or on the screen, or
// beside another window, and always whole on the screen, whatever the window manager would have
// chosen. Places are those of the outer frame. A window not shown yet has no frame of its own;
// it is taken to get one as wide as that of a window already shown.
namespace WindowPlace {

// Centres the window on the opener's frame, or on the screen when there is no opener or it is
// hidden. Call it before the window is shown.
void centre(QWidget *window, const QWidget *opener = nullptr);
// Puts the window beside another: right of it with the top edges level, or left of it when the
// screen has no room on the right.
void beside(QWidget *window, const QWidget *other);

// The window's frame on the screen, as it is or as it will be once the window is shown.
QRect frameOf(const QWidget *window);
// The frame's width on each side of the window's client area.
QMargins frameMargins(const QWidget *window);

} // namespace WindowPlace
