#pragma once

#include "BalanceSettings.h"

#include <QString>

#include <optional>

class ParallelPort;
class SerialControl;
class TongYongBianLiang;

// Making a balance current and talking to it: the serial settings text, setting up a serial
// control, the interface card's channel and the request for a weighing.
class BalanceLink
{
public:
    // The serial settings text of a balance: baud rate, parity letter ("n", "o", "e", or empty
    // when the parity settings are not ones the balance list offers), data bits, stop bits.
    static QString commSettingsOf(const BalanceSettings &balance);
    // CommSettings from CurrentBalance.
    static void SetComm0(TongYongBianLiang &state);

    // Gives the settings text and the port number to a control, closing it first when open.
    // False, with the control's error, when the control refuses the text; the port number is set
    // anyway, and opening then fails until the settings are mended.
    static bool SetComm(SerialControl &comm, const QString &commSettings, const QString &comPort);

    // The value the card channel puts on the parallel port: channels 11..16 give 8..13; any other
    // text gives nothing.
    static std::optional<quint16> cardChannelValue(const QString &cardChannel);
    // One write of the channel value to address 888; nothing for a channel outside 11..16.
    static void writeCardChannel(ParallelPort &port, const QString &cardChannel);

    // The balance list's choice of position 0..2: CurrentBalanceNo, CurrentBalance, CommSettings,
    // the control's settings and port, the card channel. Other positions change nothing.
    static void selectBalance(int position, TongYongBianLiang &state, SerialControl &comm,
                              ParallelPort &parallel);

    // Opens the port when closed and sends the balance's request command when it has one. False,
    // with the control's error, when either fails.
    static bool SendRequest(SerialControl &comm, const BalanceSettings &balance);
};
