#include "TestKinds.h"

namespace TestKinds {

const std::array<TestKindInfo, Count> &kinds()
{
    static const std::array<TestKindInfo, Count> table = {{
            {0, QString::fromUtf8("含水率"), QString::fromUtf8("采集含水率试验数据"),
             QString::fromUtf8("含水率试验数据表"), QStringLiteral("HanShuiLiang"),
             QStringLiteral("WHSSJ"), QStringLiteral("Backup.HSL"), QStringLiteral("HSLAutoBak"),
             QStringLiteral("HS-"), 3, QString::fromUtf8("含水率")},
            {1, QString::fromUtf8("液限(含水率)"), QString::fromUtf8("采集液限（含水率）试验数据"),
             QString::fromUtf8("液限试验数据表"), QStringLiteral("YeXian"), QStringLiteral("WYXSJ"),
             QStringLiteral("Backup.YX"), QStringLiteral("YXAutoBak"), QStringLiteral("YX-"), 4,
             QString::fromUtf8("液限")},
            {2, QString::fromUtf8("塑限(含水率)"), QString::fromUtf8("采集塑限（含水率）试验数据"),
             QString::fromUtf8("塑限试验数据表"), QStringLiteral("SuXian"), QStringLiteral("WSXSJ"),
             QStringLiteral("Backup.SX"), QStringLiteral("SXAutoBak"), QStringLiteral("SX-"), 5,
             QString::fromUtf8("塑限")},
            {3, QString::fromUtf8("密度"), QString::fromUtf8("采集密度试验数据"),
             QString::fromUtf8("密度试验数据表"), QStringLiteral("Midu"), QStringLiteral("WMDSJ"),
             QStringLiteral("Backup.MD"), QStringLiteral("MDAutoBak"), QStringLiteral("MD-"), 1,
             QString::fromUtf8("密度"), false, false},
            {4, QString::fromUtf8("比重"), QString::fromUtf8("采集比重试验数据"),
             QString::fromUtf8("比重试验数据表"), QStringLiteral("BiZhong"),
             QStringLiteral("WBZSJ"), QStringLiteral("Backup.BZ"), QStringLiteral("BZAutoBak"),
             QStringLiteral("BZ-"), 0, QString::fromUtf8("比重")},
            {5, QString::fromUtf8("液塑联合测定"), QString::fromUtf8("采集液塑限联合测定试验数据"),
             QString::fromUtf8("液塑联合试验数据表"), QStringLiteral("YeSuLianHe"),
             QStringLiteral("WLHSJ"), QStringLiteral("Backup.LH"), QStringLiteral("LHAutoBak"),
             QStringLiteral("HL-"), 2, QString::fromUtf8("液塑联合"), true, true},
    }};
    return table;
}

const TestKindInfo &kind(int number)
{
    return kinds().at(static_cast<size_t>(number));
}

std::optional<int> numberOf(const QString &testKind)
{
    for (const TestKindInfo &k : kinds()) {
        if (k.testKind == testKind)
            return k.number;
    }
    return std::nullopt;
}

const std::array<int, Count> &backupOrder()
{
    // Water content, density, specific gravity, plastic limit, liquid limit, combined.
    static const std::array<int, Count> order = {0, 3, 4, 2, 1, 5};
    return order;
}

} // namespace TestKinds
