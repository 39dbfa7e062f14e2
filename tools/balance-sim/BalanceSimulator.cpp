#include "BalanceSimulator.h"

#include "BalanceModels.h"
#include "ConfigFile.h"
#include "TextRoutines.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {
qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}
} // namespace

BalanceSimulator::BalanceSimulator(QObject *parent)
    : QObject(parent)
    , m_period(new QTimer(this))
    , m_pace(new QTimer(this))
{
    m_pace->setSingleShot(true);
    connect(m_period, &QTimer::timeout, this, &BalanceSimulator::sendNext);
    connect(m_pace, &QTimer::timeout, this, &BalanceSimulator::writePending);
}

BalanceSimulator::~BalanceSimulator()
{
    stop();
}

bool BalanceSimulator::setModel(int position)
{
    const BalanceModel *model = BalanceModels::at(position);
    if (!model || model->custom)
        return false;
    Layout layout;
    layout.signWidth = TextRoutines::leadingInteger(model->signWidth);
    layout.numberWidth = TextRoutines::leadingInteger(model->numberWidth);
    layout.unitWidth = TextRoutines::leadingInteger(model->unitWidth);
    layout.decimals = model->precision == 0 ? 2 : 3;
    layout.command = TextRoutines::ChuLiString(model->commandCodes).value_or(QString()).toLatin1();
    layout.baud = TextRoutines::leadingInteger(model->baudRate);
    layout.bitsPerCharacter = 1 + ConfigFile::valueOf(ConfigFile::Data, model->dataBits).toInt() +
                              (model->parityEnabled == 1 ? 1 : 0) +
                              ConfigFile::valueOf(ConfigFile::Stop, model->stopBits).toInt();
    m_layout = layout;
    return true;
}

bool BalanceSimulator::setScript(const QString &script, QString *error)
{
    const std::optional<QList<SimItem>> items = SimulatorScript::parse(script, error);
    if (!items)
        return false;
    m_script = *items;
    m_next = 0;
    return true;
}

bool BalanceSimulator::start(QString *error)
{
    stop();
    if (!m_terminal.open(error))
        return false;
    m_devicePath = m_terminal.path();
    m_notifier = new QSocketNotifier(m_terminal.descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BalanceSimulator::readRequests);
    m_next = 0;
    if (continuous())
        m_period->start(m_periodMs);
    return true;
}

void BalanceSimulator::stop()
{
    m_period->stop();
    m_pace->stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_terminal.close();
    m_pending.clear();
    m_frameEnds.clear();
}

QByteArray BalanceSimulator::frameFor(double value) const
{
    QByteArray frame;
    if (m_layout.signWidth > 0) {
        frame += value < 0 ? '-' : '+';
        frame += QByteArray(m_layout.signWidth - 1, ' ');
    }
    frame += QByteArray::number(std::fabs(value), 'f', m_layout.decimals)
                     .rightJustified(m_layout.numberWidth, ' ');
    if (m_layout.unitWidth > 0) {
        const QByteArray unit = m_layout.unitWidth >= 2 ? QByteArray(" g") : QByteArray("g");
        frame += unit.leftJustified(m_layout.unitWidth, ' ', true);
    }
    return frame;
}

QByteArray BalanceSimulator::bytesFor(const SimItem &item) const
{
    const QByteArray sign =
            m_layout.signWidth > 0 ? '+' + QByteArray(m_layout.signWidth - 1, ' ') : QByteArray();
    switch (item.kind) {
    case SimItem::Value:
        return frameFor(item.value) + m_lineEnd;
    case SimItem::RawNumber:
    case SimItem::Overload: {
        const QByteArray number = item.kind == SimItem::Overload ? QByteArray("OL") : item.text;
        return sign + number.rightJustified(m_layout.numberWidth, ' ') +
               QByteArray(m_layout.unitWidth, ' ') + m_lineEnd;
    }
    case SimItem::Frame:
        return item.text + m_lineEnd;
    case SimItem::Garbage:
        return item.text;
    case SimItem::Partial:
        return frameFor(item.value).left(item.count);
    case SimItem::Silent:
        return {};
    }
    return {};
}

double BalanceSimulator::frameWireSeconds() const
{
    const int characters = m_layout.signWidth + m_layout.numberWidth + m_layout.unitWidth;
    return m_layout.baud > 0 ? double(characters) * m_layout.bitsPerCharacter / m_layout.baud : 0;
}

void BalanceSimulator::readRequests()
{
    char buffer[256];
    for (;;) {
        const qint64 n = m_terminal.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, n);
        if (m_received.size() > 65536)
            m_received.remove(0, m_received.size() - 65536);
        if (continuous())
            continue;
        m_requestBuffer.append(buffer, n);
        for (;;) {
            const qsizetype at = m_requestBuffer.indexOf(m_layout.command);
            if (at < 0)
                break;
            m_requestBuffer.remove(0, at + m_layout.command.size());
            ++m_requests;
            Q_EMIT requestReceived();
            sendNext();
        }
        if (m_requestBuffer.size() > 1024)
            m_requestBuffer.remove(0, m_requestBuffer.size() - m_layout.command.size());
    }
}

void BalanceSimulator::sendNext()
{
    if (m_script.isEmpty())
        return;
    if (m_next >= m_script.size()) {
        if (!m_repeat)
            return;
        m_next = 0;
    }
    const SimItem item = m_script.at(m_next++);
    ++m_itemsSent;
    qsizetype frameEnd = -1;
    switch (item.kind) {
    case SimItem::Value:
        frameEnd = frameFor(item.value).size();
        break;
    case SimItem::RawNumber:
    case SimItem::Overload:
    case SimItem::Frame:
        frameEnd = bytesFor(item).size() - m_lineEnd.size();
        break;
    default:
        break;
    }
    queue(bytesFor(item), frameEnd);
}

void BalanceSimulator::queue(const QByteArray &bytes, qsizetype frameEnd)
{
    if (bytes.isEmpty() || !m_terminal.isOpen())
        return;
    if (frameEnd > 0)
        m_frameEnds.append(m_pending.size() + frameEnd);
    m_pending += bytes;
    if (!m_pace->isActive())
        writePending();
}

void BalanceSimulator::writePending()
{
    if (m_pending.isEmpty() || !m_terminal.isOpen())
        return;
    const qsizetype want = m_delivery == Delivery::Burst ? m_pending.size() : 1;
    const qint64 n = m_terminal.write(m_pending.constData(), want);
    if (n <= 0) {
        // Nobody reads the line and its buffer is full, or the line is gone: what a balance sends
        // then is lost.
        m_pending.clear();
        m_frameEnds.clear();
        return;
    }
    const qint64 now = steadyNow();
    m_pending.remove(0, n);
    for (qsizetype i = 0; i < m_frameEnds.size();) {
        m_frameEnds[i] -= n;
        if (m_frameEnds[i] <= 0) {
            m_frameEnds.removeAt(i);
            Q_EMIT frameWritten(now);
        } else {
            ++i;
        }
    }
    if (m_pending.isEmpty())
        return;
    int interval = m_byteIntervalMs;
    if (m_delivery == Delivery::OneByte && m_wirePace && m_layout.baud > 0)
        interval = int(std::ceil(1000.0 * m_layout.bitsPerCharacter / m_layout.baud));
    m_pace->start(m_delivery == Delivery::Burst ? 1 : interval);
}
