#include "TaskBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QtGui/qtguiglobal.h>

#if defined(HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

#if defined(HAVE_XCB) && QT_CONFIG(xcb)
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Adds the state to the window's _NET_WM_STATE, which Qt merges with its own states when it maps
// the window.
void skipTaskBar(const QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        for (uint32_t i = 0; i < reply->value_len; ++i) {
            if (atoms[i] == skip)
                return;
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}
#else
void skipTaskBar(const QWidget *) {}
#endif

// Sets the state when the window is about to be shown: a widget gets its show event after its
// native window exists and before that window is mapped.
class TaskBarSkipper : public QObject
{
public:
    explicit TaskBarSkipper(QWidget *window)
        : QObject(window)
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("TaskBarSkipper"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            const auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow())
                skipTaskBar(window);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace TaskBar {

void keepOff(QWidget *window)
{
    if (window && !window->findChild<QObject *>(TaskBarSkipper::name(), Qt::FindDirectChildrenOnly))
        new TaskBarSkipper(window);
}

} // namespace TaskBar
