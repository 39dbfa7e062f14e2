#pragma once

class QWidget;

// Keeps a window out of the desktop's task bar, as the program's dialogs and its small windows
// are on Windows. On X11 the window asks the window manager for it (_NET_WM_STATE_SKIP_TASKBAR)
// each time before it is mapped, since a window manager forgets the state of a window it unmaps;
// on Windows a tool window stays out of the task bar by itself.
namespace TaskBar {

// From the next time the window is shown on.
void keepOff(QWidget *window);

} // namespace TaskBar
