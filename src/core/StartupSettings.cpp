#include "StartupSettings.h"

#include "PxFile.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

namespace {
const char *const balanceNames[3] = {"一号天平", "二号天平", "三号天平"};
}

std::array<BalanceSettings, 3> StartupSettings::balancesFrom(const ConfigFile &config,
                                                             QStringList *problems)
{
    using TextRoutines::trimBlanks;
    std::array<BalanceSettings, 3> balances;
    for (int b = 0; b < 3; ++b) {
        const ConfigFile::Block &block = config.balances[b];
        BalanceSettings &s = balances[b];
        auto list = [&](ConfigFile::List l) {
            return ConfigFile::valueOf(l, block.positions[l]);
        };
        s.ComPort = list(ConfigFile::Port);
        s.CardChannel = list(ConfigFile::Channel);
        s.BaudRate = trimBlanks(block.texts[ConfigFile::Baud]);
        s.ParityEnabled = list(ConfigFile::ParityOn);
        s.ParityType = list(ConfigFile::Parity);
        s.StopBits = list(ConfigFile::Stop);
        s.DataBits = list(ConfigFile::Data);
        s.SignWidth = trimBlanks(block.texts[ConfigFile::SignWidth]);
        s.NumberWidth = trimBlanks(block.texts[ConfigFile::NumberWidth]);
        s.UnitWidth = trimBlanks(block.texts[ConfigFile::UnitWidth]);
        const std::optional<QString> command =
                TextRoutines::ChuLiString(block.texts[ConfigFile::Command]);
        if (command) {
            s.RequestCommand = *command;
        } else {
            // Sending a wrong command, or none, would make the balance look like another one.
            s.ComPort.clear();
            if (problems)
                *problems << QString::fromUtf8(
                                     "%1的通讯命令“%2”无法识别，该天平不能使用，请重新设定参数。")
                                     .arg(QString::fromUtf8(balanceNames[b]),
                                          TextRoutines::quoted(block.texts[ConfigFile::Command]));
        }
        s.Reserved = trimBlanks(block.texts[ConfigFile::Reserved]);
        const int precision = block.positions[ConfigFile::Precision];
        s.PrecisionIndex = static_cast<qint16>(
                precision >= 0 && precision < ConfigFile::entryCount(ConfigFile::Precision)
                        ? precision
                        : -1);
    }
    return balances;
}

StartupSettings::Result StartupSettings::ReadSetup(TongYongBianLiang &state)
{
    Result result;
    QStringList problems;
    const auto done = [&] {
        result.ok = problems.isEmpty();
        result.message = problems.join(QStringLiteral("\r\n"));
        return result;
    };
    // A missing PX.set leaves the counts as they are; one that is there but cannot be read is
    // reported and left alone.
    QString pxError;
    if (PxFile::exists() && !PxFile::load(&state.ParallelCountByKind, &pxError))
        problems << pxError;
    if (!ConfigFile::exists())
        return done();
    result.configFound = true;
    ConfigFile config;
    QString error;
    if (!ConfigFile::read(&config, &error)) {
        // The settings are there but cannot be read now: keep the balances as they are rather
        // than ask the operator to set everything up again over the top of them.
        problems << error;
        return done();
    }
    state.Balances = balancesFrom(config, &problems);
    return done();
}
