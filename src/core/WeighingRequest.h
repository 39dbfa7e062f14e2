#pragma once

#include "BalanceSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ReadingParser;
class SerialControl;
class SerialReadingPort;
class TongYongBianLiang;

// One request for a weighing from one balance: it owns the serial port and the reading parser,
// asks the balance, counts the wait down on its timer and ends accepted, silent or failed.
//
// A request is idle (port closed, timer off, countdown at its start) or waiting (port open, timer
// on). It uses a copy of the balance settings it was given, so later changes to the balances do
// not reach a waiting request. Every end closes the port, stops the timer and sets the countdown
// back to its start; the readings of a continuously sending balance are kept unless a reading was
// accepted.
class WeighingRequest : public QObject
{
    Q_OBJECT
public:
    // How a window counts its wait.
    struct Countdown
    {
        int tickMs = 100;             // interval of the request's timer
        int from = 20;                // the count when a request starts from idle
        int givesUpAt = -1;           // the count at which a tick ends the request silent
        bool restartOnReject = false; // a frame the parser rejects sets the count back to from
        bool shared = true;           // counted in the shared ReadTimeoutTicks
    };
    // The settings dialog's test: a second a tick, "3", "2", "1", silent on the third tick; every
    // rejected frame starts the three seconds again.
    static Countdown settingsDialogCountdown();
    // A sheet's request: 100 ms a tick on the shared ReadTimeoutTicks from 20, silent on the 21st
    // tick (2.1 s); rejected frames do not touch the count.
    static Countdown sheetCountdown();

    explicit WeighingRequest(const Countdown &countdown, QObject *parent = nullptr);
    WeighingRequest(const Countdown &countdown, TongYongBianLiang &state,
                    QObject *parent = nullptr);
    ~WeighingRequest() override;

    // Takes a copy of the balance's settings and gives its serial settings text and port number
    // to the port, closing it first when open. A settings text the port cannot use is reported by
    // the next start(). A waiting request goes on counting.
    void setBalance(const BalanceSettings &balance);
    const BalanceSettings &balance() const { return m_balance; }

    // Opens the port when closed and sends the request command when the balance has one. From
    // idle the count starts at from and the timer starts; while waiting the count goes on from
    // where it stands. False, after failed() and with nothing left waiting, when opening or
    // sending fails.
    bool start();
    // Ends a waiting request without a signal other than countdown().
    void cancel();
    // One tick of the wait; the timer calls it, and a test may.
    void tick();

    bool isWaiting() const { return m_waiting; }
    int ticksLeft() const;
    const Countdown &countdownSettings() const { return m_countdown; }

    SerialControl *comm() const { return m_comm; }
    QTimer *timer() { return &m_timer; }
    ReadingParser *parser() const { return m_parser.get(); }

Q_SIGNALS:
    // The count changed: one tick gone, or back at from (a start from idle, a restart, an end).
    void countdown(int left);
    // The balance gave a reading: formatted with the balance's two or three decimals, and as cut
    // from the frame.
    void accepted(const QString &formatted, const QString &raw);
    // No reading before the count reached givesUpAt.
    void silent();
    // Opening the port or sending the command failed, with the port's error, or the device went
    // away while waiting (number SerialControl::EventDeviceLost).
    void failed(int number, const QString &description);

private:
    void notified();
    void setCount(int count);
    void end();

    Countdown m_countdown;
    TongYongBianLiang &m_state;
    BalanceSettings m_balance;
    SerialControl *m_comm = nullptr;
    std::unique_ptr<SerialReadingPort> m_port;
    std::unique_ptr<ReadingParser> m_parser;
    QTimer m_timer;
    bool m_waiting = false;
    int m_ownCount = 0;
};
