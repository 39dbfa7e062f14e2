/*
 * Turns a balance's settings into a serial control's configuration and writes its card channel to
 * the parallel port. selectBalance runs the steps in order: it copies the chosen balance into the
 * shared state, builds CommSettings from it, hands settings and port to the control, then writes
 * the channel. SendRequest is used afterwards to open the port and ask for a weighing.
 */
#include "BalanceLink.h"

#include "ParallelPort.h"
#include "SerialControl.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

using TextRoutines::trimBlanks;

QString BalanceLink::commSettingsOf(const BalanceSettings &balance)
{
    QString letter;
    // For example baud "1200", parity "1" with type "2", data "7", stop "1" gives "1200,e,7,1";
    // parity "1" with type "0" leaves the letter empty: "1200,,7,1".
    if (balance.ParityEnabled == QLatin1String("0")) {
        letter = QStringLiteral("n");
    } else if (balance.ParityEnabled == QLatin1String("1")) {
        if (balance.ParityType == QLatin1String("1"))
            letter = QStringLiteral("o");
        else if (balance.ParityType == QLatin1String("2"))
            letter = QStringLiteral("e");
    }
    return balance.BaudRate + QLatin1Char(',') + letter + QLatin1Char(',') + balance.DataBits +
           QLatin1Char(',') + balance.StopBits;
}

void BalanceLink::SetComm0(TongYongBianLiang &state)
{
    state.CommSettings = commSettingsOf(state.CurrentBalance);
}

bool BalanceLink::SetComm(SerialControl &comm, const QString &commSettings, const QString &comPort)
{
    // The port number cannot change while the port is open.
    if (comm.PortOpen())
        comm.setPortOpen(false);
    // The settings go in before the port number, and only their result is returned.
    const bool settingsTaken = comm.setSettings(commSettings);
    comm.setCommPort(TextRoutines::leadingInteger(comPort));
    return settingsTaken;
}

std::optional<quint16> BalanceLink::cardChannelValue(const QString &cardChannel)
{
    const QString text = trimBlanks(cardChannel);
    // Exactly two digits after trimming: "13" gives 10, while "9", "013" and "1a" give nothing.
    if (text.size() != 2 || !text.at(0).isDigit() || !text.at(1).isDigit())
        return std::nullopt;
    const int channel = text.toInt();
    if (channel < 11 || channel > 16)
        return std::nullopt;
    return quint16(channel - 3);
}

void BalanceLink::writeCardChannel(ParallelPort &port, const QString &cardChannel)
{
    if (const std::optional<quint16> value = cardChannelValue(cardChannel))
        port.DlPortWritePortUshort(ParallelPort::CardAddress, *value);
}

void BalanceLink::selectBalance(int position, TongYongBianLiang &state, SerialControl &comm,
                                ParallelPort &parallel)
{
    if (position < 0 || position > 2)
        return;
    // Positions 0..2 are stored as 5..7.
    state.CurrentBalanceNo = position + 5;
    state.CurrentBalance = state.Balances[position];
    SetComm0(state);
    SetComm(comm, state.CommSettings, state.CurrentBalance.ComPort);
    writeCardChannel(parallel, state.CurrentBalance.CardChannel);
}

bool BalanceLink::SendRequest(SerialControl &comm, const BalanceSettings &balance)
{
    if (!comm.PortOpen() && !comm.setPortOpen(true))
        return false;
    // With no request command, an open port counts as success.
    if (balance.RequestCommand.isEmpty())
        return true;
    return comm.Output(balance.RequestCommand);
}
