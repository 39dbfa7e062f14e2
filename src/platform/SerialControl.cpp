#include "SerialControl.h"

#include "Workstation.h"

#include <QFileInfo>
#include <QHash>
#include <QSerialPort>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace {
// Received bytes kept for reading; a control whose input nobody reads stops queueing here.
constexpr qsizetype MaxQueued = 65536;

// Devices held open by the controls of this program, by their resolved path.
QHash<QString, const SerialControl *> &heldDevices()
{
    static QHash<QString, const SerialControl *> held;
    return held;
}

QString resolved(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

bool isCharacterDevice(const QString &device)
{
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray path = QFile::encodeName(device);
    return ::stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode);
#else
    Q_UNUSED(device);
    return true;
#endif
}

// A pseudo-terminal carries bytes without a line: it has no baud rate or parity of its own, and the
// kernel refuses some line settings on it (seven data bits). Its refusals are no fault of the port.
bool isPseudoTerminal(const QString &device)
{
#ifdef Q_OS_LINUX
    struct stat st;
    const QByteArray path = QFile::encodeName(device);
    if (::stat(path.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#else
    Q_UNUSED(device);
    return false;
#endif
}

QSerialPort::Parity parityOf(char letter)
{
    switch (letter) {
    case 'o':
        return QSerialPort::OddParity;
    case 'e':
        return QSerialPort::EvenParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}
} // namespace

SerialControl::SerialControl(QObject *parent)
    : QObject(parent)
{}

SerialControl::~SerialControl()
{
    closeDevice();
}

QString SerialControl::deviceOf(int comNumber)
{
    return Workstation::load().portDevice(comNumber);
}

bool SerialControl::parseSettings(const QString &text, LineSettings *out, QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return refuse(QString::fromUtf8("通讯参数应为“波特率,校验,数据位,停止位”"));
    LineSettings s;
    bool ok = false;
    const QString baud = parts.at(0).trimmed();
    s.baud = baud.toInt(&ok);
    if (!ok || s.baud <= 0)
        return refuse(QString::fromUtf8("波特率无效"));
    const QString parity = parts.at(1).trimmed().toLower();
    if (parity.size() != 1 || !QStringLiteral("noems").contains(parity.at(0)))
        return refuse(QString::fromUtf8("校验方式无效"));
    s.parity = parity.at(0).toLatin1();
    s.dataBits = parts.at(2).trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return refuse(QString::fromUtf8("数据位无效"));
    s.stopBits = parts.at(3).trimmed().toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2))
        return refuse(QString::fromUtf8("停止位无效"));
    if (out)
        *out = s;
    return true;
}

bool SerialControl::setCommPort(int port)
{
    if (m_open) {
        fail(ErrorPortOpen, QString::fromUtf8("端口打开时不能更改端口号"));
        return false;
    }
    m_commPort = port;
    return true;
}

bool SerialControl::setSettings(const QString &settings)
{
    m_settings = settings;
    LineSettings line;
    QString reason;
    if (!parseSettings(settings, &line, &reason)) {
        fail(ErrorInvalidValue, QString::fromUtf8("通讯参数无效（%1）：%2").arg(settings, reason));
        return false;
    }
    if (m_port && m_port->isOpen()) {
        const bool applied = m_port->setBaudRate(line.baud) &&
                             m_port->setParity(parityOf(line.parity)) &&
                             m_port->setDataBits(QSerialPort::DataBits(line.dataBits)) &&
                             m_port->setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop
                                                                    : QSerialPort::OneStop);
        if (!applied && !isPseudoTerminal(m_device)) {
            fail(ErrorSettingsFailed, QString::fromUtf8("设备不接受通讯参数 %1：%2")
                                              .arg(settings, m_port->errorString()));
            return false;
        }
    }
    return true;
}

bool SerialControl::setPortOpen(bool open)
{
    if (!open) {
        closeDevice();
        return true;
    }
    if (m_open) {
        return true;
    }
    LineSettings line;
    QString reason;
    if (!parseSettings(m_settings, &line, &reason)) {
        fail(ErrorInvalidValue,
             QString::fromUtf8("通讯参数无效（%1）：%2").arg(m_settings, reason));
        return false;
    }
    const QString device = deviceOf(m_commPort);
    if (device.isEmpty()) {
        fail(ErrorInvalidPort, QString::fromUtf8("端口号无效：%1").arg(m_commPort));
        return false;
    }
    if (!QFileInfo::exists(device)) {
        fail(ErrorInvalidPort, QString::fromUtf8("COM%1 不存在（%2）").arg(m_commPort).arg(device));
        return false;
    }
    if (!isCharacterDevice(device)) {
        fail(ErrorInvalidPort,
             QString::fromUtf8("COM%1 不是串口设备（%2）").arg(m_commPort).arg(device));
        return false;
    }
    const QString key = resolved(device);
    if (heldDevices().contains(key)) {
        fail(ErrorPortAlreadyOpen,
             QString::fromUtf8("COM%1 已被本程序的其他窗口占用（%2）").arg(m_commPort).arg(device));
        return false;
    }

    auto *port = new QSerialPort(this);
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        const bool busy = port->error() == QSerialPort::PermissionError;
        fail(busy ? ErrorPortAlreadyOpen : ErrorInvalidPort,
             QString::fromUtf8("COM%1（%2）无法打开：%3")
                     .arg(m_commPort)
                     .arg(device, port->errorString()));
        delete port;
        return false;
    }
    const bool applied =
            port->setBaudRate(line.baud) && port->setParity(parityOf(line.parity)) &&
            port->setDataBits(QSerialPort::DataBits(line.dataBits)) &&
            port->setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
            port->setFlowControl(QSerialPort::NoFlowControl);
    if (!applied && !isPseudoTerminal(device)) {
        fail(ErrorSettingsFailed, QString::fromUtf8("COM%1（%2）不接受通讯参数 %3：%4")
                                          .arg(m_commPort)
                                          .arg(device, m_settings, port->errorString()));
        port->close();
        delete port;
        return false;
    }
    // Bytes that waited in the device before this opening belong to nobody.
    port->clear(QSerialPort::Input);

    m_port = port;
    m_device = key;
    heldDevices().insert(key, this);
    connect(port, &QSerialPort::readyRead, this, &SerialControl::bytesArrived);
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A hung-up line reads as end of file, which QSerialPort reports as a read error again
        // and again; either way the device is gone.
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
            deviceError();
    });
    m_queue.clear();
    ++m_generation;
    m_open = true;
    return true;
}

bool SerialControl::Output(const QString &text)
{
    if (!m_open || !m_port) {
        fail(ErrorPortNotOpen, QString::fromUtf8("端口未打开"));
        return false;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 255) {
            fail(ErrorInvalidValue, QString::fromUtf8("发送内容含有无法发送的字符"));
            return false;
        }
        bytes.append(char(c.unicode()));
    }
    if (bytes.isEmpty()) {
        return true;
    }
    if (m_port->write(bytes) != bytes.size()) {
        fail(ErrorWriteFailed, QString::fromUtf8("发送失败：%1").arg(m_port->errorString()));
        return false;
    }
    m_port->flush();
    return true;
}

QString SerialControl::Input()
{
    if (m_queue.isEmpty())
        return QString();
    const uchar byte = uchar(m_queue.at(0));
    m_queue.remove(0, 1);
    return QString(QChar(byte));
}

void SerialControl::fail(int number, const QString &description)
{
    m_errorNumber = number;
    m_errorDescription = description;
}

void SerialControl::bytesArrived()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    for (const char byte : bytes) {
        if (m_queue.size() >= MaxQueued)
            break;
        m_queue.append(byte);
        postNotification(EventReceive);
    }
}

void SerialControl::deviceError()
{
    if (!m_port)
        return;
    // The device is gone: let go of it now, so its notifier cannot fire again, and tell the owner.
    // The control stays open until its owner closes it.
    QSerialPort *port = m_port;
    m_port = nullptr;
    heldDevices().remove(m_device);
    m_device.clear();
    port->disconnect(this);
    port->close();
    port->deleteLater();
    postNotification(EventDeviceLost);
}

void SerialControl::postNotification(int event)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
            this, [this, generation, event] { deliver(generation, event); }, Qt::QueuedConnection);
}

void SerialControl::deliver(quint64 generation, int event)
{
    // A notification of an earlier opening has nothing left to tell.
    if (generation != m_generation || !m_open)
        return;
    m_commEvent = event;
    Q_EMIT OnComm();
}

void SerialControl::closeDevice()
{
    if (m_port) {
        QSerialPort *port = m_port;
        m_port = nullptr;
        port->disconnect(this);
        port->close();
        delete port;
    }
    if (!m_device.isEmpty()) {
        heldDevices().remove(m_device);
        m_device.clear();
    }
    if (m_open)
        ++m_generation;
    m_open = false;
    m_queue.clear();
}
