#include "XDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <poll.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

#include <cstdlib>

namespace {
// How long the server and the window manager may take to start, and to stop.
constexpr int StartMs = 15000;
constexpr int StopMs = 5000;

// A test that crashes or is killed at its time limit takes the server and the window manager with
// it instead of leaving them running.
void endWithTheTest(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}

template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template<typename T> Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

// Motif hint bits: flags, then functions and decorations.
constexpr quint32 MotifFunctionsGiven = 1;
constexpr quint32 MotifDecorationsGiven = 2;
constexpr quint32 MotifAll = 1;
constexpr quint32 FunctionMinimise = 8;
constexpr quint32 FunctionMaximise = 16;
constexpr quint32 FunctionClose = 32;
constexpr quint32 DecorationMinimise = 32;
constexpr quint32 DecorationMaximise = 64;

// A bit of a Motif field: "all" turns the listed bits into those left out.
bool motifHas(quint32 field, quint32 bit)
{
    return (field & MotifAll) ? !(field & bit) : (field & bit) != 0;
}
} // namespace

bool XDesktop::Facts::asksMinimiseBox() const
{
    const bool function =
            !(motifFlags & MotifFunctionsGiven) || motifHas(motifFunctions, FunctionMinimise);
    const bool decoration =
            !(motifFlags & MotifDecorationsGiven) || motifHas(motifDecorations, DecorationMinimise);
    return function && decoration;
}

bool XDesktop::Facts::asksMaximiseBox() const
{
    const bool function =
            !(motifFlags & MotifFunctionsGiven) || motifHas(motifFunctions, FunctionMaximise);
    const bool decoration =
            !(motifFlags & MotifDecorationsGiven) || motifHas(motifDecorations, DecorationMaximise);
    return function && decoration;
}

bool XDesktop::Facts::asksClose() const
{
    return !(motifFlags & MotifFunctionsGiven) || motifHas(motifFunctions, FunctionClose);
}

XDesktop::XDesktop()
{
    if (!m_home.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder for the window manager");
        return;
    }
    if (startServer() && !startWindowManager() && m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

XDesktop::~XDesktop()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    stop(m_windowManager);
    stop(m_server);
}

void XDesktop::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(StopMs)) {
        process.kill();
        process.waitForFinished(StopMs);
    }
}

bool XDesktop::startServer()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        m_whyNot = QStringLiteral("Xvfb is not installed");
        m_missing = true;
        return false;
    }
    // The server picks a free display itself and writes its number to the given descriptor once
    // it accepts connections, so tests running side by side never meet.
    m_server.setProgram(server);
    endWithTheTest(m_server);
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                           QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    m_server.start();
    QDeadlineTimer deadline(StartMs);
    QByteArray out;
    while (!out.contains('\n') && m_server.waitForReadyRead(int(deadline.remainingTime())))
        out += m_server.readAllStandardOutput();
    out += m_server.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    if (!out.contains('\n') || number.isEmpty()) {
        m_whyNot = QStringLiteral("Xvfb did not start: %1")
                           .arg(QString::fromLocal8Bit(m_server.readAllStandardError().trimmed()));
        stop(m_server);
        return false;
    }
    m_display = ':' + number;
    int screenNumber = 0;
    m_connection = xcb_connect(m_display.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_whyNot =
                QStringLiteral("no connection to Xvfb on %1").arg(QString::fromLatin1(m_display));
        stop(m_server);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_root = screen->root;
    m_screen = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    return true;
}

bool XDesktop::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_whyNot = QStringLiteral("openbox is not installed");
        m_missing = true;
        return false;
    }
    // Its own settings of a fresh user, none of the machine user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    m_windowManager.setProcessEnvironment(environment);
    // Windows appear and leave at once: an iconify animation would move a restored window's
    // frame about for a while after the window is shown.
    const QString config = m_home.filePath(QStringLiteral("rc.xml"));
    QFile rc(config);
    if (!rc.open(QIODevice::WriteOnly) ||
        rc.write("<?xml version=\"1.0\"?>\n"
                 "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                 "  <theme><animateIconify>no</animateIconify></theme>\n"
                 "</openbox_config>\n") < 0) {
        m_whyNot = QStringLiteral("no settings file for openbox: %1").arg(rc.errorString());
        return false;
    }
    rc.close();
    m_windowManager.setProgram(openbox);
    endWithTheTest(m_windowManager);
    m_windowManager.setArguments(
            {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(StartMs)) {
        m_whyNot = QStringLiteral("openbox did not start: %1").arg(m_windowManager.errorString());
        return false;
    }

    // The window manager announces itself on the root window; wait for the property to change.
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &propertyChanges);
    xcb_flush(m_connection);
    QDeadlineTimer deadline(StartMs);
    bool announced = false;
    while (!(announced = !property(m_root, check, XCB_ATOM_WINDOW).isEmpty()) &&
           !deadline.hasExpired() && m_windowManager.state() == QProcess::Running &&
           !xcb_connection_has_error(m_connection)) {
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        poll(&wait, 1, int(std::min<qint64>(deadline.remainingTime(), 200)));
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }
    const uint32_t none = 0;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
    if (!announced) {
        m_whyNot = QStringLiteral("openbox did not take the display: %1")
                           .arg(QString::fromLocal8Bit(
                                   m_windowManager.readAllStandardError().trimmed()));
        stop(m_windowManager);
        return false;
    }
    return true;
}

quint32 XDesktop::atom(const char *name) const
{
    const auto answer = reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name),
            nullptr));
    return answer ? answer->atom : quint32(XCB_ATOM_NONE);
}

QString XDesktop::atomName(quint32 atom) const
{
    const auto answer = reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!answer)
        return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(answer.get()),
                               xcb_get_atom_name_name_length(answer.get()));
}

QList<quint32> XDesktop::property(quint32 window, quint32 property, quint32 type) const
{
    QList<quint32> values;
    if (!m_connection)
        return values;
    const auto answer = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 4096),
            nullptr));
    if (!answer || answer->format != 32)
        return values;
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(answer.get()));
    for (uint32_t i = 0; i < answer->value_len; ++i)
        values << data[i];
    return values;
}

QStringList XDesktop::atomNames(quint32 window, const char *name) const
{
    QStringList names;
    for (const quint32 value : property(window, atom(name), XCB_ATOM_ATOM))
        names << atomName(value);
    return names;
}

XDesktop::Facts XDesktop::facts(quint32 window) const
{
    Facts facts;
    if (!m_connection)
        return facts;
    const QList<quint32> wmState = property(window, atom("WM_STATE"), atom("WM_STATE"));
    const QList<quint32> extents = property(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    facts.types = atomNames(window, "_NET_WM_WINDOW_TYPE");
    facts.states = atomNames(window, "_NET_WM_STATE");
    facts.actions = atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    const quint32 motifAtom = atom("_MOTIF_WM_HINTS");
    const QList<quint32> motif = property(window, motifAtom, motifAtom);
    if (motif.size() >= 3) {
        facts.motifFlags = motif.at(0);
        facts.motifFunctions = motif.at(1);
        facts.motifDecorations = motif.at(2);
    }
    // WM_STATE 1 is NormalState: shown, neither withdrawn nor iconic.
    facts.managed = !wmState.isEmpty() && wmState.first() == 1 && extents.size() == 4 &&
                    !facts.actions.isEmpty();

    const auto geometry = reply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    const auto place = reply(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (geometry && place) {
        facts.client = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        if (extents.size() == 4) {
            // Left, right, top, bottom.
            facts.frame = facts.client.adjusted(-int(extents.at(0)), -int(extents.at(2)),
                                                int(extents.at(1)), int(extents.at(3)));
        }
    }
    return facts;
}

QList<quint32> XDesktop::stacking() const
{
    return property(m_root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

quint32 XDesktop::activeWindow() const
{
    const QList<quint32> active = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

quint32 XDesktop::transientFor(quint32 window) const
{
    const QList<quint32> owner = property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    return owner.isEmpty() ? 0 : owner.first();
}

bool XDesktop::iconic(quint32 window) const
{
    // WM_STATE 3 is IconicState.
    const QList<quint32> wmState = property(window, atom("WM_STATE"), atom("WM_STATE"));
    return !wmState.isEmpty() && wmState.first() == 3;
}

namespace {
void sendToRoot(xcb_connection_t *connection, quint32 root, quint32 window, quint32 type,
                std::initializer_list<quint32> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (const quint32 value : data)
        event.data.data32[i++] = value;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}
} // namespace

void XDesktop::minimise(quint32 window) const
{
    if (m_connection)
        sendToRoot(m_connection, m_root, window, atom("WM_CHANGE_STATE"), {3});
}

void XDesktop::activate(quint32 window) const
{
    // Source 2: a pager, which the window manager obeys without asking whose turn it is.
    if (m_connection)
        sendToRoot(m_connection, m_root, window, atom("_NET_ACTIVE_WINDOW"), {2, 0, 0});
}
