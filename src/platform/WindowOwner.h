#pragma once

#include <QPointer>
#include <QWidget>

class QObject;

// Keeps a dialog with the window it belongs to, its owner: the window manager shows, hides and
// stacks the two together (WM_TRANSIENT_FOR on X11, an owned window on Windows), a click on an
// owner that is disabled for the dialog's sake brings the dialog forward, and the keyboard goes
// back to the owner's field when the dialog closes.
namespace WindowOwner {

// The top-level window of an owner (a widget or one of its children) while it is shown and not
// minimised; nullptr otherwise, or when the owner is no widget.
QWidget *shownWindow(QObject *owner);

// Makes the dialog, a top-level window of its own without a parent widget, transient for the
// owner's window from its next showing on, as long as the owner is shown then. It keeps its own
// enabled state: an owner disabled while the dialog is open leaves the dialog usable.
void keepWith(QWidget *dialog, QWidget *owner);

// While the dialog is shown, a window disabled for its sake that becomes active (a click on it,
// the window manager's window list, restoring it) hands the activation on to the dialog.
void handOver(QWidget *dialog, QWidget *window);

// The field that has the keyboard in a window, taken before a dialog opens over it, and given
// back when the dialog closes: the window is made active and the field gets the focus again.
class KeyboardReturn
{
public:
    KeyboardReturn() = default;
    explicit KeyboardReturn(QWidget *owner);

    // Activates the owner's window, when it is still shown and enabled, and focuses the field.
    void giveBack() const;
    // The same once the step running now has ended: for a dialog that is still closing.
    void giveBackLater() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_field;
};

} // namespace WindowOwner
