#pragma once

#include "BalanceSettings.h"
#include "MLItem.h"

#include <QList>
#include <QString>

#include <array>

// The state every window shares: one object for the whole run, read and written directly by the
// windows on the user-interface thread. reset() gives the values a new run starts with.
class TongYongBianLiang
{
public:
    static TongYongBianLiang &instance();
    void reset();

    // Balances
    std::array<BalanceSettings, 3> Balances;
    BalanceSettings CurrentBalance;
    QString CommSettings;        // "1200,o,7,1"
    qint32 CurrentBalanceNo = 0; // index of the current balance's status label, 5..7; 0 none

    // Per-kind parallel count last stored, saved in cfg/PX.set
    std::array<quint8, 6> ParallelCountByKind{};

    // Sheets and timers
    qint32 SecondsSinceSave = 0;
    qint16 ReadTimeoutTicks = 0;
    bool AskExitAfterStore = false;

    // Readings of a continuously sending balance, shared by every reading window
    qint16 ReadingCount = 0;
    std::array<QString, 3> Readings;

    // Project being worked on
    bool IsCancelCaiYang = false;
    bool IsNewGongCheng = false;
    bool IsModify = false;
    QString TestKind;
    QString DataPath;
    QString GongChengState; // "原始" or "修改"
    qint32 TuIndex = 0;
    qint32 GongChengIndex = 0;
    qint32 GongChengCount = 0;
    QList<MLItem> GongChengML;
    qint32 MLIndex = 0;
    qint32 TuFrom = 0;
    qint32 TuTo = 0;
    qint32 HeFrom = 0;
    qint32 HeTo = 0;
    qint32 MsgAnswer = 0;
};
