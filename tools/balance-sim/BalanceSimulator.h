#pragma once

#include "PseudoTerminal.h"
#include "SimulatorScript.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// A balance on a pseudo-terminal. It answers each request command with one frame of its script,
// or, as a balance without a request command, sends a frame of its script every period. Frames
// have the sign, number and unit fields of the chosen model and end in CR LF.
class BalanceSimulator : public QObject
{
    Q_OBJECT
public:
    enum class Delivery {
        Burst,  // a frame in one write
        OneByte // one byte per write, byteIntervalMs apart
    };

    struct Layout
    {
        int signWidth = 3;
        int numberWidth = 7;
        int unitWidth = 3;
        int decimals = 2;
        QByteArray command; // empty: sends continuously
        int baud = 1200;
        int bitsPerCharacter = 10; // start, data, parity and stop bits
    };

    explicit BalanceSimulator(QObject *parent = nullptr);
    ~BalanceSimulator() override;

    // The layout of built-in model 0..8; false for other positions.
    bool setModel(int position);
    void setLayout(const Layout &layout) { m_layout = layout; }
    const Layout &layout() const { return m_layout; }
    // Sends continuously even when the model has a request command.
    void setContinuous(bool continuous) { m_forceContinuous = continuous; }
    bool continuous() const { return m_forceContinuous || m_layout.command.isEmpty(); }
    void setScript(const QList<SimItem> &items) { m_script = items; }
    bool setScript(const QString &script, QString *error = nullptr);
    // Repeats the script from its first item when it runs out (on by default); when off, the
    // balance falls silent after the last item.
    void setRepeat(bool repeat) { m_repeat = repeat; }
    void setDelivery(Delivery delivery) { m_delivery = delivery; }
    void setByteIntervalMs(int ms) { m_byteIntervalMs = ms; }
    // Paces one-byte delivery at the wire time of a character at the layout's baud rate.
    void setWirePace(bool wirePace) { m_wirePace = wirePace; }
    void setPeriodMs(int ms) { m_periodMs = ms; }
    void setLineEnd(const QByteArray &lineEnd) { m_lineEnd = lineEnd; }

    // Opens the pseudo-terminal and starts serving; false with a reason when it cannot.
    bool start(QString *error = nullptr);
    void stop();
    QString devicePath() const { return m_devicePath; }
    // Sends bytes outside the script, in the chosen delivery.
    void send(const QByteArray &bytes) { queue(bytes, -1); }

    // The bytes of a script item in this layout, line end included where the item has one.
    QByteArray bytesFor(const SimItem &item) const;
    // The frame for a value without its line end.
    QByteArray frameFor(double value) const;
    // Seconds one frame (sign, number and unit fields) takes on the wire.
    double frameWireSeconds() const;

    int requestsReceived() const { return m_requests; }
    int itemsSent() const { return m_itemsSent; }
    QByteArray received() const { return m_received; }

Q_SIGNALS:
    void requestReceived();
    // The last byte of a frame's fields has been written; steadyNs is std::chrono::steady_clock.
    void frameWritten(qint64 steadyNs);

private:
    void readRequests();
    void sendNext();
    void writePending();
    void queue(const QByteArray &bytes, qsizetype frameEnd);

    Layout m_layout;
    bool m_forceContinuous = false;
    QList<SimItem> m_script;
    qsizetype m_next = 0;
    bool m_repeat = true;
    Delivery m_delivery = Delivery::Burst;
    int m_byteIntervalMs = 2;
    bool m_wirePace = false;
    int m_periodMs = 100;
    QByteArray m_lineEnd = QByteArrayLiteral("\r\n");

    PseudoTerminal m_terminal;
    QString m_devicePath;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_period = nullptr;
    QTimer *m_pace = nullptr;
    QByteArray m_pending;
    QList<qsizetype> m_frameEnds; // offsets in m_pending just after a frame's last field byte
    QByteArray m_requestBuffer;
    QByteArray m_received;
    int m_requests = 0;
    int m_itemsSent = 0;
};
