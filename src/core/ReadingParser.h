#pragma once

#include "BalanceSettings.h"
#include "SerialReadingPort.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class SerialControl;
class TongYongBianLiang;

// Turns the characters a balance sends, one notification at a time, into an accepted weighing.
// One parser belongs to one serial control and keeps that port's frame buffers; the readings of
// a continuously sending balance (ReadingCount, Readings) are shared by every window.
//
// A balance either answers a request command with one frame, or sends frames on its own, each
// ended by CR and/or LF. A frame is a sign field, a number field and a unit field of fixed
// widths. A requested answer is accepted when its number field has exactly the balance's
// decimals; a continuous balance when three successive readings agree within the tolerance.
class ReadingParser : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Nothing,  // port closed, frame not complete, or a character of a rejected answer dropped
        LineEnd,  // a lone CR or LF from a continuously sending balance
        Reset,    // frame buffers emptied without a reading (the waiting window restarts)
        Accepted, // value holds the reading; the port is closed and the state reset
    };

    struct Result
    {
        Outcome outcome = Outcome::Nothing;
        QString value;     // the number field as cut from the frame, blanks removed
        QString formatted; // value with the balance's two or three decimals
    };

    explicit ReadingParser(SerialControl &comm, QObject *parent = nullptr);
    // Over any port, with the shared state given (tests and the fuzz target).
    ReadingParser(ReadingPort &port, TongYongBianLiang &state, QObject *parent = nullptr);
    ~ReadingParser() override;

    // Runs on every notification of the port, with the settings of the balance being read.
    Result OnComm(const BalanceSettings &settings);

    // Starts a request: empties the frame buffers, opens the port when closed and sends the
    // request command when there is one. False when opening or sending fails.
    bool startRequest(const BalanceSettings &settings);

    // Empties the frame buffers and stops waiting for a quiet line.
    void resetFrame();
    // Forgets the readings of a continuously sending balance.
    void resetReadings();

    // After a rejected answer the line must stay quiet this long before the command is sent
    // again: four characters at the balance's baud rate, at least 50 ms.
    static int quietGapMs(const BalanceSettings &settings);
    bool waitingForQuiet() const { return m_draining; }
    // The line has been quiet since the rejected answer: ask again. The parser's timer calls it.
    void lineQuiet();

    static bool isContinuous(const BalanceSettings &settings);
    static int decimalsOf(const BalanceSettings &settings);
    static double toleranceOf(const BalanceSettings &settings);
    // A reading with the balance's decimals, rounded on its decimal digits, halves to the even
    // one: "12.35"; "0.125" gives "0.12" on a balance of two decimals.
    static QString format(const QString &value, const BalanceSettings &settings);
    // A width as the parser counts it: the number at the start of the text, 0 when there is none
    // or it is negative.
    static int widthOf(const QString &text);

    QString FrameBufferA; // characters after a lone line end of a continuously sending balance
    QString FrameBufferB; // characters before it, or the whole answer to a request
    bool FrameStartSeen = false;

private:
    Result reset(const BalanceSettings &settings);
    Result accept(const QString &value, const BalanceSettings &settings);

    std::unique_ptr<SerialReadingPort> m_ownPort;
    ReadingPort &m_port;
    TongYongBianLiang &m_state;
    QTimer m_quietTimer;
    bool m_draining = false;
    QString m_command; // the request command to send again when the line is quiet
};
