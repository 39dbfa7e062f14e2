#pragma once

#include "BalanceSimulator.h"
#include "ReadingParser.h"
#include "SerialControl.h"
#include "TestSupport.h"

#include <QStringList>
#include <QTest>

#include <memory>

// A simulated balance on a pseudo-terminal that the program reaches as a COM port, with a serial
// control and a reading parser listening to it the way a window does.
struct PtyBalance
{
    BalanceSimulator sim;
    SerialControl comm;
    std::unique_ptr<ReadingParser> parser;
    BalanceSettings settings;
    QStringList accepted; // formatted readings
    QStringList cut;      // readings as cut from the frame
    int resets = 0;

    // Starts the simulator and maps COM<com> to it in the folder's cfg/Workstation.ini, keeping
    // the other lines.
    bool start(const TempProgramFolder &folder, int com)
    {
        QString error;
        if (!sim.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        QByteArray ini = folder.bytes("cfg/Workstation.ini");
        if (ini.isEmpty())
            ini = "[Ports]\n";
        ini += QStringLiteral("COM%1=%2\n").arg(com).arg(sim.devicePath()).toUtf8();
        folder.put("cfg/Workstation.ini", ini);
        settings.ComPort = QString::number(com);
        comm.setCommPort(com);
        comm.setSettings(QStringLiteral("9600,n,8,1"));
        parser = std::make_unique<ReadingParser>(comm);
        QObject::connect(&comm, &SerialControl::OnComm, &comm, [this] {
            const ReadingParser::Result r = parser->OnComm(settings);
            if (r.outcome == ReadingParser::Outcome::Accepted) {
                accepted << r.formatted;
                cut << r.value;
            } else if (r.outcome == ReadingParser::Outcome::Reset) {
                ++resets;
            }
        });
        return true;
    }

    // The simulator's frame layout and the parser's settings from one description.
    void setLayout(int sign, int number, int unit, const QByteArray &command, qint16 precision)
    {
        BalanceSimulator::Layout layout;
        layout.signWidth = sign;
        layout.numberWidth = number;
        layout.unitWidth = unit;
        layout.command = command;
        layout.decimals = precision == 0 ? 2 : 3;
        layout.baud = 9600;
        sim.setLayout(layout);
        settings.SignWidth = QString::number(sign);
        settings.NumberWidth = QString::number(number);
        settings.UnitWidth = QString::number(unit);
        settings.RequestCommand = QString::fromLatin1(command);
        settings.BaudRate = QStringLiteral("9600");
        settings.PrecisionIndex = precision;
    }
};
