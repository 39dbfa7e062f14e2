#pragma once

#include <QString>

// The thirteen settings of one balance. All but the last are texts as the settings file holds them;
// RequestCommand holds the characters to send, already converted from their decimal codes.
struct BalanceSettings
{
    QString ComPort;       // "1".."16"
    QString CardChannel;   // "11".."16", the interface card's channel
    QString BaudRate;      // for example "1200"
    QString ParityEnabled; // "0" none, "1" parity
    QString ParityType;    // "1" odd, "2" even
    QString StopBits;      // "1" or "2"
    QString DataBits;      // "5".."8"
    QString SignWidth;     // characters of a frame's sign field
    QString NumberWidth;   // characters of its number field
    QString UnitWidth;     // characters of its unit field
    QString RequestCommand;
    QString Reserved;
    qint16 PrecisionIndex = 0; // 0 "1%" (two decimals), anything else "1‰" (three decimals)

    bool operator==(const BalanceSettings &) const = default;
};
