#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

// One RS232 port with the members the windows use: port number, settings text, open and close,
// output, input, a tag and a notification per received byte. It reports failures through
// errorNumber()/errorDescription() and never shows anything itself.
class SerialControl : public QObject
{
    Q_OBJECT
public:
    // Kinds of notification (CommEvent).
    enum Event {
        EventNone = 0,
        EventReceive = 2,       // a byte was received
        EventDeviceLost = 1010, // the device went away while open (a pulled adapter)
    };

    // Error numbers the callers show with the description.
    enum Error {
        NoError = 0,
        ErrorInvalidValue = 380,     // a settings text or output the control cannot take
        ErrorPortOpen = 8000,        // not allowed while the port is open
        ErrorInvalidPort = 8002,     // no such port number or device
        ErrorPortAlreadyOpen = 8005, // held by another control of this program or another program
        ErrorPortNotOpen = 8012,
        ErrorSettingsFailed = 8015, // the device refused the line settings
        ErrorWriteFailed = 8020,
    };

    explicit SerialControl(QObject *parent = nullptr);
    ~SerialControl() override;

    // COM number 1..16; the device comes from cfg/Workstation.ini [Ports]. Refused while open.
    int CommPort() const { return m_commPort; }
    bool setCommPort(int port);

    // "baud,parity,data,stop", for example "1200,o,7,1". A text that is not valid is kept, so that
    // opening fails until it is mended, and the setter reports the fault.
    QString Settings() const { return m_settings; }
    bool setSettings(const QString &settings);

    bool PortOpen() const { return m_open; }
    // Opens or closes the port. Opening fails on an invalid port number or settings text, a
    // missing or non-character device, or a device held elsewhere. Closing empties the queue.
    bool setPortOpen(bool open);

    // Sends the characters as bytes (codes 0..255) on the open port.
    bool Output(const QString &text);
    // The next received byte as one character, or an empty text when none is waiting.
    QString Input();
    // Received bytes not read yet.
    int InBufferCount() const { return int(m_queue.size()); }

    // The kind of the notification being delivered.
    int CommEvent() const { return m_commEvent; }

    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // The failure of the last call that failed (a later success leaves it); NoError until one
    // fails. Read it right after a call returned false.
    int errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }

    // The device a COM number opens on this workstation.
    static QString deviceOf(int comNumber);

    struct LineSettings
    {
        int baud = 0;
        char parity = 'n'; // n, o, e, m, s
        int dataBits = 8;
        int stopBits = 1;
    };
    // Parses a settings text; false with a reason when it is not one the control can use.
    static bool parseSettings(const QString &text, LineSettings *out, QString *reason = nullptr);

Q_SIGNALS:
    // One per received byte, queued on the thread of the control, in order of arrival.
    void OnComm();

private:
    void fail(int number, const QString &description);
    void bytesArrived();
    void deviceError();
    void postNotification(int event);
    void deliver(quint64 generation, int event);
    void closeDevice();

    QSerialPort *m_port = nullptr;
    QString m_device; // device held while open
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    bool m_open = false;
    QByteArray m_queue;
    quint64 m_generation = 0;
    int m_commEvent = EventNone;
    QString m_tag;
    int m_errorNumber = NoError;
    QString m_errorDescription;
};
