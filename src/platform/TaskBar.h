#pragma once

class QWidget;

// Keeps a window out of the desktop's task bar. On X11 the window asks the window manager for it
// (_NET_WM_STATE_SKIP_TASKBAR) each time before it is mapped, since a window manager forgets the
// state of a window it unmaps. Elsewhere it does nothing: on Windows a tool window and a window
// owned by another stay out of the task bar by themselves.
namespace TaskBar {

// From the next time the window is shown on.
void keepOff(QWidget *window);

} // namespace TaskBar
