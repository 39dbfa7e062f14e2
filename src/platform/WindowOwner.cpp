#include "WindowOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>
#include <QtGui/qtguiglobal.h>

#if defined(HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

#if defined(HAVE_XCB) && QT_CONFIG(xcb)
// Qt names in WM_TRANSIENT_FOR the program's hidden leader window for a dialog or tool window
// without a parent, and removes the property from any other window, each time it maps the
// window. The dialog names its owner once it is mapped; the window manager follows the change.
// Qt's own transient parent is left alone: on X11 it would also decide which windows a modal
// dialog blocks, and a disabled owner would take the keys from the dialog.
void nameOwner(const QWidget *dialog, const QWidget *owner)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(dialog->winId());
    const auto ownerId = xcb_window_t(owner->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}
#else
void nameOwner(const QWidget *, const QWidget *) {}
#endif

// Sets the dialog's transient parent each time it is about to be shown: a widget gets its show
// event after its native window exists and before that window is mapped; the owner is named once
// it is.
class OwnerKeeper : public QObject
{
public:
    OwnerKeeper(QWidget *dialog, QWidget *owner)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_owner(owner)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous())
            shown();
        return QObject::eventFilter(watched, event);
    }

private:
    void shown()
    {
        QWidget *owner = m_owner ? m_owner->window() : nullptr;
        const bool ownerShown = owner && owner->isVisible();
#ifdef Q_OS_WIN
        // On Windows the transient parent makes the dialog a window owned by its owner.
        if (QWindow *handle = m_dialog->windowHandle())
            handle->setTransientParent(ownerShown ? owner->windowHandle() : nullptr);
#endif
        if (ownerShown) {
            const QPointer<QWidget> target(owner);
            QTimer::singleShot(0, m_dialog, [dialog = m_dialog, target] {
                if (target && dialog->isVisible())
                    nameOwner(dialog, target);
            });
        }
    }

    QWidget *m_dialog;
    QPointer<QWidget> m_owner;
};

// How long an activation of a disabled owner must last before the dialog is brought forward.
constexpr int HandOverDelayMs = 150;

class ActivationHandOver : public QObject
{
public:
    ActivationHandOver(QWidget *dialog, QWidget *window)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A dialog the operator minimised stays so: the window manager gives the focus to
        // another window then, which is no request to bring the dialog back.
        if (watched == m_window && event->type() == QEvent::WindowActivate &&
            m_dialog->isVisible() && !m_dialog->isMinimized() && !m_window->isEnabled()) {
            // After the activation in progress, which would otherwise have the last word, and
            // only while the window is still the active one: a window manager that minimises
            // the dialog together with its owner may hand the owner the focus for a moment
            // before the dialog's minimised state arrives, which is no request either.
            QTimer::singleShot(HandOverDelayMs, m_dialog, [dialog = m_dialog, window = m_window] {
                if (window && window->isActiveWindow() && dialog->isVisible() &&
                    !dialog->isMinimized()) {
                    dialog->raise();
                    dialog->activateWindow();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_dialog;
    QPointer<QWidget> m_window;
};

} // namespace

namespace WindowOwner {

QWidget *shownWindow(QObject *owner)
{
    auto *widget = qobject_cast<QWidget *>(owner);
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    return window->isVisible() && !window->isMinimized() ? window : nullptr;
}

void keepWith(QWidget *dialog, QWidget *owner)
{
    if (!dialog || !owner)
        return;
    dialog->winId();
    new OwnerKeeper(dialog, owner);
}

void handOver(QWidget *dialog, QWidget *window)
{
    if (dialog && window)
        new ActivationHandOver(dialog, window->window());
}

KeyboardReturn::KeyboardReturn(QWidget *owner)
    : m_window(owner ? owner->window() : nullptr)
    , m_field(m_window ? m_window->focusWidget() : nullptr)
{}

void KeyboardReturn::giveBack() const
{
    if (!m_window || !m_window->isVisible() || m_window->isMinimized() || !m_window->isEnabled())
        return;
    if (m_field && m_field->isVisible() && m_field->isEnabled() && m_field->window() == m_window)
        m_field->setFocus(Qt::ActiveWindowFocusReason);
    m_window->activateWindow();
}

void KeyboardReturn::giveBackLater() const
{
    if (m_window)
        QTimer::singleShot(0, m_window, [keyboard = *this] { keyboard.giveBack(); });
}

} // namespace WindowOwner
