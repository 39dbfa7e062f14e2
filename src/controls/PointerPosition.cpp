/*
 * Reads the pointer from QCursor and maps it into widget coordinates.
 */
#include "PointerPosition.h"

#include <QCursor>
#include <QWidget>

QPoint PointerPosition::onScreen()
{
    return QCursor::pos();
}

QPoint PointerPosition::inClient(const QWidget *widget)
{
    return widget->mapFromGlobal(onScreen());
}
