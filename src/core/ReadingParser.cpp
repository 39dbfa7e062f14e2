#include "ReadingParser.h"

#include "SerialControl.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <cmath>

using TextRoutines::IsNotNumber;
using TextRoutines::leadingNumber;
using TextRoutines::trimBlanks;

ReadingParser::ReadingParser(SerialControl &comm, QObject *parent)
    : QObject(parent)
    , m_ownPort(std::make_unique<SerialReadingPort>(comm))
    , m_port(*m_ownPort)
    , m_state(TongYongBianLiang::instance())
{
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &ReadingParser::lineQuiet);
}

ReadingParser::ReadingParser(ReadingPort &port, TongYongBianLiang &state, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_state(state)
{
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &ReadingParser::lineQuiet);
}

ReadingParser::~ReadingParser() = default;

bool ReadingParser::isContinuous(const BalanceSettings &settings)
{
    return trimBlanks(settings.RequestCommand).isEmpty();
}

int ReadingParser::decimalsOf(const BalanceSettings &settings)
{
    return settings.PrecisionIndex == 0 ? 2 : 3;
}

double ReadingParser::toleranceOf(const BalanceSettings &settings)
{
    return settings.PrecisionIndex == 0 ? 0.1 : 0.005;
}

QString ReadingParser::format(const QString &value, const BalanceSettings &settings)
{
    return TextRoutines::fixedDecimals(value, decimalsOf(settings));
}

int ReadingParser::widthOf(const QString &text)
{
    const int width = TextRoutines::leadingInteger(text);
    return width > 0 ? width : 0;
}

int ReadingParser::quietGapMs(const BalanceSettings &settings)
{
    const double baud = leadingNumber(settings.BaudRate);
    // Up to twelve bits a character: start, eight data, parity and two stop bits.
    const double fourCharacters = baud > 0 ? 4 * 12 * 1000.0 / baud : 0;
    return std::max(50, int(std::ceil(std::min(fourCharacters, 2000.0))));
}

void ReadingParser::resetFrame()
{
    FrameBufferA.clear();
    FrameBufferB.clear();
    FrameStartSeen = false;
    m_draining = false;
    m_quietTimer.stop();
}

void ReadingParser::resetReadings()
{
    m_state.ReadingCount = 0;
    for (QString &reading : m_state.Readings)
        reading.clear();
}

bool ReadingParser::startRequest(const BalanceSettings &settings)
{
    resetFrame();
    if (!m_port.isOpen() && !m_port.open())
        return false;
    if (settings.RequestCommand.isEmpty())
        return true;
    return m_port.send(settings.RequestCommand);
}

ReadingParser::Result ReadingParser::OnComm(const BalanceSettings &settings)
{
    if (!m_port.isOpen())
        return {};
    if (m_draining) {
        // What still arrives of a rejected answer is dropped until the line is quiet.
        m_port.read();
        m_quietTimer.start(quietGapMs(settings));
        return {};
    }
    if (!m_port.receivedCharacter()) {
        m_port.read();
        return reset(settings);
    }

    const QString x = m_port.read();
    const bool continuous = isContinuous(settings);
    if (continuous) {
        if (x == QLatin1String("\r") || x == QLatin1String("\n")) {
            FrameStartSeen = true;
            return {Outcome::LineEnd, {}, {}};
        }
        (FrameStartSeen ? FrameBufferA : FrameBufferB) += x;
    } else {
        FrameBufferB += x;
    }

    const qint64 sign = widthOf(settings.SignWidth);
    const qint64 number = widthOf(settings.NumberWidth);
    const qint64 unit = widthOf(settings.UnitWidth);
    if (FrameBufferA.size() + FrameBufferB.size() < sign + number + unit)
        return {};

    const QString frame = FrameBufferA + FrameBufferB;
    const QString value = trimBlanks(frame.mid(sign, number));
    // A negative weighing is not a mass, and neither is a number field without a digit or with
    // two points (a lone "." would read as 0): such frames count as no number at all.
    const bool negative = frame.left(sign).contains(QLatin1Char('-'));
    const qsizetype points = value.count(QLatin1Char('.'));
    if (negative || IsNotNumber(value) || points > 1 || points == value.size()) {
        m_port.read();
        return reset(settings);
    }

    if (continuous) {
        if (m_state.ReadingCount < 0 || m_state.ReadingCount > 2)
            m_state.ReadingCount = 0;
        m_state.Readings[m_state.ReadingCount] = value;
        if (m_state.ReadingCount < 2) {
            ++m_state.ReadingCount;
            m_port.read();
            return reset(settings);
        }
        const double r0 = leadingNumber(m_state.Readings[0]);
        const double r1 = leadingNumber(m_state.Readings[1]);
        const double r2 = leadingNumber(m_state.Readings[2]);
        const double t = toleranceOf(settings);
        if (std::fabs(r0 - r1) < t && std::fabs(r1 - r2) < t && std::fabs(r0 - r2) < t)
            return accept(value, settings);
        m_state.Readings[0] = m_state.Readings[1];
        m_state.ReadingCount = 1;
        return reset(settings);
    }

    if (format(value, settings) != value)
        return reset(settings);
    return accept(value, settings);
}

ReadingParser::Result ReadingParser::reset(const BalanceSettings &settings)
{
    resetFrame();
    if (!isContinuous(settings)) {
        // The rest of a rejected answer may still be on its way; ask again only once the line
        // has gone quiet, so the next answer is read from its first character.
        m_command = settings.RequestCommand;
        m_draining = true;
        m_quietTimer.start(quietGapMs(settings));
    }
    return {Outcome::Reset, {}, {}};
}

void ReadingParser::lineQuiet()
{
    if (!m_draining)
        return;
    if (m_port.isOpen() && m_port.waiting() > 0) {
        // Characters of the rejected answer came in while the window was busy and are still to be
        // handled: the line has not been quiet.
        m_quietTimer.start();
        return;
    }
    m_draining = false;
    m_quietTimer.stop();
    FrameBufferA.clear();
    FrameBufferB.clear();
    FrameStartSeen = false;
    if (m_port.isOpen())
        m_port.send(m_command);
}

ReadingParser::Result ReadingParser::accept(const QString &value, const BalanceSettings &settings)
{
    m_port.close();
    resetFrame();
    resetReadings();
    return {Outcome::Accepted, value, format(value, settings)};
}
