#pragma once

#include <QPoint>

class QWidget;

// Where the pointer is, asked of the screen rather than taken from the last mouse event.
class PointerPosition
{
public:
    static QPoint onScreen();
    // The pointer in a widget's client pixels.
    static QPoint inClient(const QWidget *widget);
};
