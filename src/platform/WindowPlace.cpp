#include "WindowPlace.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QMargins knownMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

// The frame of a window that has none yet: that of any shown window. Before the first window is
// shown nothing tells how wide the window manager's frames are; the first window is placed as if
// it had none, half a title bar off at most.
QMargins estimatedMargins()
{
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const QMargins margins = knownMargins(other);
        if (!margins.isNull())
            return margins;
    }
    return QMargins();
}

QRect availableAround(const QPoint &point, const QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(point, QSize(1, 1));
}

// The frame's top-left corner that keeps a frame of the given size whole on the screen, as far
// as it fits.
QPoint insideScreen(QPoint topLeft, const QSize &frame, const QRect &screen)
{
    topLeft.setX(
            std::max(screen.left(), std::min(topLeft.x(), screen.right() + 1 - frame.width())));
    topLeft.setY(
            std::max(screen.top(), std::min(topLeft.y(), screen.bottom() + 1 - frame.height())));
    return topLeft;
}

// Puts the frame's top-left corner at a point. A window takes its position as its frame's, except
// one whose native window exists but has no frame yet (a message box placed as it is shown):
// that one takes it as its client area's.
void moveFrame(QWidget *window, const QPoint &topLeft)
{
    QPoint position = topLeft;
    if (window->testAttribute(Qt::WA_WState_Created) && knownMargins(window).isNull()) {
        const QMargins margins = estimatedMargins();
        position += QPoint(margins.left(), margins.top());
    }
    window->move(position);
}

QSize frameSize(const QWidget *window)
{
    const QMargins margins = WindowPlace::frameMargins(window);
    return window->size().grownBy(margins);
}

} // namespace

namespace WindowPlace {

QMargins frameMargins(const QWidget *window)
{
    const QMargins known = knownMargins(window);
    return known.isNull() ? estimatedMargins() : known;
}

QRect frameOf(const QWidget *window)
{
    // A window's position is that of its frame, also before the window has one.
    return QRect(window->pos(), frameSize(window));
}

void centre(QWidget *window, const QWidget *opener)
{
    const QSize frame = frameSize(window);
    QRect target;
    if (opener && opener->isVisible()) {
        target = frameOf(opener);
    } else {
        const QScreen *screen =
                opener && opener->screen() ? opener->screen() : QGuiApplication::primaryScreen();
        target = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), frame);
    }
    const QPoint topLeft(target.left() + (target.width() - frame.width()) / 2,
                         target.top() + (target.height() - frame.height()) / 2);
    moveFrame(window, insideScreen(topLeft, frame, availableAround(target.center(), window)));
}

void beside(QWidget *window, const QWidget *other)
{
    const QSize frame = frameSize(window);
    const QRect next = frameOf(other);
    const QRect screen = availableAround(next.center(), window);
    QPoint topLeft(next.right() + 1, next.top());
    if (topLeft.x() + frame.width() > screen.right() + 1 &&
        next.left() - frame.width() >= screen.left())
        topLeft.setX(next.left() - frame.width());
    moveFrame(window, insideScreen(topLeft, frame, screen));
}

} // namespace WindowPlace
