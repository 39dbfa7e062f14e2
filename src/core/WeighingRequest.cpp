#include "WeighingRequest.h"

#include "BalanceLink.h"
#include "ReadingParser.h"
#include "SerialControl.h"
#include "SerialReadingPort.h"
#include "TongYongBianLiang.h"

WeighingRequest::Countdown WeighingRequest::settingsDialogCountdown()
{
    Countdown countdown;
    countdown.tickMs = 1000;
    countdown.from = 3;
    countdown.givesUpAt = 0;
    countdown.restartOnReject = true;
    countdown.shared = false;
    return countdown;
}

WeighingRequest::Countdown WeighingRequest::sheetCountdown()
{
    Countdown countdown;
    countdown.tickMs = 100;
    countdown.from = 20;
    countdown.givesUpAt = -1;
    countdown.restartOnReject = false;
    countdown.shared = true;
    return countdown;
}

WeighingRequest::WeighingRequest(const Countdown &countdown, QObject *parent)
    : WeighingRequest(countdown, TongYongBianLiang::instance(), parent)
{}

WeighingRequest::WeighingRequest(const Countdown &countdown, TongYongBianLiang &state,
                                 QObject *parent)
    : QObject(parent)
    , m_countdown(countdown)
    , m_state(state)
    , m_comm(new SerialControl(this))
    , m_port(std::make_unique<SerialReadingPort>(*m_comm))
    , m_parser(std::make_unique<ReadingParser>(*m_port, state))
    , m_ownCount(countdown.from)
{
    m_comm->setObjectName(QStringLiteral("Comm"));
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(m_countdown.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &WeighingRequest::tick);
    connect(m_comm, &SerialControl::OnComm, this, &WeighingRequest::notified);
}

WeighingRequest::~WeighingRequest()
{
    // A request that goes with its window while waiting leaves the count at its start, as every
    // end does; no signal reaches a window being destroyed.
    m_timer.stop();
    m_comm->setPortOpen(false);
    if (m_waiting && m_countdown.shared)
        m_state.ReadTimeoutTicks = qint16(m_countdown.from);
}

void WeighingRequest::setBalance(const BalanceSettings &balance)
{
    m_balance = balance;
    // The result is not needed here: the port keeps a settings text it refuses and fails to open
    // with the same error, which start() reports.
    BalanceLink::SetComm(*m_comm, BalanceLink::commSettingsOf(m_balance), m_balance.ComPort);
    m_parser->resetFrame();
}

int WeighingRequest::ticksLeft() const
{
    return m_countdown.shared ? m_state.ReadTimeoutTicks : m_ownCount;
}

void WeighingRequest::setCount(int count)
{
    if (m_countdown.shared)
        m_state.ReadTimeoutTicks = qint16(count);
    else
        m_ownCount = count;
    Q_EMIT countdown(count);
}

bool WeighingRequest::start()
{
    if (!m_parser->startRequest(m_balance)) {
        const int number = m_comm->errorNumber();
        const QString description = m_comm->errorDescription();
        end();
        Q_EMIT failed(number, description);
        return false;
    }
    if (!m_waiting) {
        m_waiting = true;
        setCount(m_countdown.from);
        m_timer.start();
    }
    return true;
}

void WeighingRequest::cancel()
{
    if (m_waiting)
        end();
}

void WeighingRequest::end()
{
    m_waiting = false;
    m_timer.stop();
    if (m_comm->PortOpen())
        m_comm->setPortOpen(false);
    // A rejected answer may have left the parser waiting to ask again.
    m_parser->resetFrame();
    setCount(m_countdown.from);
}

void WeighingRequest::tick()
{
    if (!m_waiting)
        return;
    const int left = ticksLeft() - 1;
    if (left > m_countdown.givesUpAt) {
        setCount(left);
        return;
    }
    end();
    Q_EMIT silent();
}

void WeighingRequest::notified()
{
    if (!m_waiting)
        return;
    if (m_comm->CommEvent() == SerialControl::EventDeviceLost) {
        // A pulled adapter or a balance switched off at its converter: no reading can come.
        const QString description = QString::fromUtf8("COM%1 的设备已断开").arg(m_comm->CommPort());
        end();
        Q_EMIT failed(SerialControl::EventDeviceLost, description);
        return;
    }
    const ReadingParser::Result result = m_parser->OnComm(m_balance);
    switch (result.outcome) {
    case ReadingParser::Outcome::Reset:
        if (m_countdown.restartOnReject)
            setCount(m_countdown.from);
        break;
    case ReadingParser::Outcome::Accepted:
        // The parser has closed the port and emptied the frame buffers and the readings.
        end();
        Q_EMIT accepted(result.formatted, result.value);
        break;
    case ReadingParser::Outcome::Nothing:
    case ReadingParser::Outcome::LineEnd:
        break;
    }
}
