/*
 * Builds the fixed table of ten balance models once and copies a model's values into a balance's
 * settings. Each built-in entry comes from preset, taking texts and list positions; the custom
 * entry has only a name and a routine, and its flag makes appliedTo return the settings untouched.
 * appliedTo turns list positions back into settings texts through ConfigFile::valueOf, so each
 * position must fit its list or that setting becomes empty.
 */
#include "BalanceModels.h"

#include "ConfigFile.h"
#include "TextRoutines.h"

namespace {
BalanceModel preset(const char *name, const char *routine, const char *baud, const char *sign,
                    const char *number, const char *unit, const char *codes, int parityEnabled,
                    int parityType, int stopBits, int dataBits, int precision)
{
    BalanceModel m;
    m.name = QString::fromUtf8(name);
    m.routine = QString::fromUtf8(routine);
    m.baudRate = QString::fromUtf8(baud);
    m.signWidth = QString::fromUtf8(sign);
    m.numberWidth = QString::fromUtf8(number);
    m.unitWidth = QString::fromUtf8(unit);
    m.commandCodes = QString::fromUtf8(codes);
    m.parityEnabled = parityEnabled;
    m.parityType = parityType;
    m.stopBits = stopBits;
    m.dataBits = dataBits;
    m.precision = precision;
    return m;
}

std::array<BalanceModel, BalanceModels::Count> makeModels()
{
    // Made before the list so changShu can copy it.
    const BalanceModel german2 =
            preset("德国赛多利斯1‰", "German2", "1200", "3", "7", "4", "27,80", 1, 0, 0, 2, 1);
    // 常熟百灵 applies the values of 德国赛多利斯1‰, its three decimals included.
    BalanceModel changShu = german2;
    // The copy keeps every value of german2, precision 1 included; only the name and routine
    // change.
    changShu.name = QString::fromUtf8("常熟百灵1%");
    changShu.routine = QStringLiteral("ChangShu");
    // The custom entry leaves every value empty or zero, since appliedTo never reads them.
    BalanceModel custom;
    custom.name = QString::fromUtf8("自定义...");
    custom.routine = QStringLiteral("Another");
    custom.custom = true;
    // The order here is the list position; the custom entry must stay last to match CustomPosition
    // 9.
    return {
            preset("美国双杰兄弟", "USAShuangJie", "600", "3", "7", "3", "27,112", 0, 0, 0, 3, 0),
            preset("德国赛多利斯1%", "German1", "1200", "3", "7", "3", "27,80", 1, 0, 0, 2, 0),
            german2,
            preset("沈阳龙腾", "ShenYang1", "2400", "6", "7", "3", "3", 1, 1, 0, 2, 0),
            preset("沈阳龙腾(2000A)", "ShenYang2", "2400", "7", "8", "2", "3", 0, 0, 1, 3, 0),
            changShu,
            preset("上海天平厂JA系列", "ShangHai", "1200", "5", "8", "4", "", 0, 0, 0, 3, 0),
            preset("天津西特传感技术有限公司", "TianJin", "1200", "3", "7", "3", "27,80", 1, 0, 0,
                   2, 0),
            preset("美国奥豪斯集团ADVENTURER", "USAHaoSi", "2400", "3", "7", "4", "80,13,10", 1, 0,
                   1, 2, 0),
            custom,
    };
}
} // namespace

BalanceSettings BalanceModel::appliedTo(BalanceSettings settings) const
{
    if (custom)
        return settings;
    settings.BaudRate = baudRate;
    settings.SignWidth = signWidth;
    settings.NumberWidth = numberWidth;
    settings.UnitWidth = unitWidth;
    // When ChuLiString yields no value the request command becomes empty.
    settings.RequestCommand = TextRoutines::ChuLiString(commandCodes).value_or(QString());
    // For german2: parityEnabled 1 gives "1", parityType 0 gives "1" (odd), stopBits 0 gives "1"
    // and dataBits 2 gives "7".
    settings.ParityEnabled = ConfigFile::valueOf(ConfigFile::ParityOn, parityEnabled);
    settings.ParityType = ConfigFile::valueOf(ConfigFile::Parity, parityType);
    settings.StopBits = ConfigFile::valueOf(ConfigFile::Stop, stopBits);
    settings.DataBits = ConfigFile::valueOf(ConfigFile::Data, dataBits);
    settings.PrecisionIndex = qint16(precision);
    return settings;
}

int BalanceModel::frameLength() const
{
    // USAShuangJie gives 3 + 7 + 3 = 13 characters, ShenYang2 gives 7 + 8 + 2 = 17.
    return TextRoutines::leadingInteger(signWidth) + TextRoutines::leadingInteger(numberWidth) +
           TextRoutines::leadingInteger(unitWidth);
}

const std::array<BalanceModel, BalanceModels::Count> &BalanceModels::all()
{
    // Built on the first call; the returned reference stays valid for the rest of the program.
    static const std::array<BalanceModel, Count> models = makeModels();
    return models;
}

const BalanceModel *BalanceModels::at(int position)
{
    if (position < 0 || position >= Count)
        return nullptr;
    return &all()[position];
}
