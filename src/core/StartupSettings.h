#pragma once

#include "BalanceSettings.h"
#include "ConfigFile.h"

#include <QStringList>

#include <array>

class TongYongBianLiang;

// The main window's reading of the settings files at start-up: cfg/PX.set into
// ParallelCountByKind and cfg/Config.set into Balances.
class StartupSettings
{
public:
    struct Result
    {
        // Every file that is there was read, and every balance can be used as stored.
        bool ok = false;
        // Otherwise a sentence for the operator on each file that cannot be read and each balance
        // that cannot be used as stored, one line each (CR LF between them).
        QString message;
        bool configFound = false;
    };

    // Loads PX.set when present, then Config.set into state.Balances when present. A short or
    // damaged file never stops the start-up: missing lines read as empty, a position a list does
    // not hold reads as no entry, and a balance whose request command cannot be converted is left
    // without a port, so it cannot be used until its settings are mended. A file that is there
    // but cannot be read (a PX.set or Config.set larger than any real one included) is a problem
    // and leaves what it would have filled as it was. Nothing is rewritten.
    static Result ReadSetup(TongYongBianLiang &state);

    // The balances a Config.set gives, with the problems found.
    static std::array<BalanceSettings, 3> balancesFrom(const ConfigFile &config,
                                                       QStringList *problems);
};
