#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct xcb_connection_t;

// A real desktop for window tests: a virtual X server (Xvfb) on a display it picks itself and the
// openbox window manager on it, started before the test's application and stopped after it. It
// reads what the window manager made of each window from the window's properties, on a connection
// of its own. Every wait is bounded; when either program is missing or does not start, running()
// is false and whyNot() says why; installed() tells the two apart.
class XDesktop
{
public:
    // The window manager's view of one client window.
    struct Facts
    {
        bool managed = false;   // mapped and framed by the window manager
        QStringList types;      // _NET_WM_WINDOW_TYPE, most specific first
        QStringList states;     // _NET_WM_STATE
        QStringList actions;    // _NET_WM_ALLOWED_ACTIONS the window manager grants
        quint32 motifFlags = 0; // _MOTIF_WM_HINTS: which of the next two are given
        quint32 motifFunctions = 0;
        quint32 motifDecorations = 0;
        QRect frame;  // the outer frame on the screen
        QRect client; // the client area on the screen

        // What the window asks for in its Motif hints: a minimise box, a maximise box, a close
        // function.
        bool asksMinimiseBox() const;
        bool asksMaximiseBox() const;
        bool asksClose() const;
        bool inTaskBar() const
        {
            return !states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
        }
        bool allows(const char *action) const
        {
            return actions.contains(QStringLiteral("_NET_WM_ACTION_") + QLatin1String(action));
        }
    };

    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    bool running() const { return m_connection != nullptr; }
    // Whether Xvfb and openbox are there to be started: false only when one is not installed.
    bool installed() const { return !m_missing; }
    QString whyNot() const { return m_whyNot; }
    // ":<n>", for DISPLAY.
    QByteArray display() const { return m_display; }
    // The screen's size.
    QRect screen() const { return m_screen; }

    Facts facts(quint32 window) const;
    // The managed windows from the bottom of the stack to its top.
    QList<quint32> stacking() const;
    // The window that has the focus, as the window manager says.
    quint32 activeWindow() const;
    // The window named in the window's WM_TRANSIENT_FOR, or 0.
    quint32 transientFor(quint32 window) const;
    // Whether the window is minimised (WM_STATE IconicState).
    bool iconic(quint32 window) const;
    // What a pager or task bar asks of the window manager: minimise the window (WM_CHANGE_STATE
    // to IconicState), and make a window active, restoring it when it is minimised
    // (_NET_ACTIVE_WINDOW from a pager).
    void minimise(quint32 window) const;
    void activate(quint32 window) const;

private:
    bool startServer();
    bool startWindowManager();
    void stop(QProcess &process);
    quint32 atom(const char *name) const;
    QString atomName(quint32 atom) const;
    QList<quint32> property(quint32 window, quint32 property, quint32 type) const;
    QStringList atomNames(quint32 window, const char *property) const;

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_display;
    QRect m_screen;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QString m_whyNot;
    bool m_missing = false;
};
