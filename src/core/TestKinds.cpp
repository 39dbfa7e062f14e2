/*
 * Builds the table of the six test kinds once, on the first call, as a function-local static that
 * is returned by reference. It also offers lookups by number and by kind text, plus the fixed
 * order of the daily backups. Entries rely on the defaults of TestKindInfo and on shared arrays
 * for kinds whose sheets have the same layout, and set only what differs.
 */
#include "TestKinds.h"

namespace TestKinds {

namespace {
// Every Chinese literal here passes through this function, so the UTF-8 bytes of the source become
// the text.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The serial, sample-number and penetration-depth headings are the same for all kinds; the kind
// supplies the box-number heading and the two mass headings, in column order.
std::array<QString, 6> headings(const char *box, const char *first, const char *second)
{
    return {u8("序号"), u8("土样编号"), u8(box), u8("入土深度"), u8(first), u8(second)};
}

// Wet soil is weighed first, then dry soil; kinds 0, 1, 2 and 5 share this list.
QStringList wetDry()
{
    return {u8("湿土"), u8("干土")};
}
} // namespace

const std::array<TestKindInfo, Count> &kinds()
{
    // Kinds 0, 1, 2 and 4 show every cell column except column 2, the penetration depth.
    constexpr std::array<bool, 5> massColumns = {true, true, false, true, true};
    // For those kinds the auto-increment hides only the depth column again.
    constexpr std::array<bool, 5> depthHidden = {false, false, true, false, false};
    // Left edges in twips for kinds 0 to 2; the depth column gets -1 because it is never shown.
    constexpr std::array<int, 5> waterLeft = {1110, 3030, -1, 4950, 6510};
    // Each entry's number equals its index, and both kind() and numberOf rely on this. Density
    // differs most: it has one stage and no visible stage list, shows only columns 0, 1 and 3, has
    // its own box-number entries, and shows the stage text in the read-out. It is the only kind
    // whose empty-group check ignores dry mass. The combined kind shows all five columns, depth
    // included, checks depth when dropping empty groups, and leaves hiddenByAdd all false.
    static const std::array<TestKindInfo, Count> table = {{
            {.number = 0,
             .testKind = u8("含水率"),
             .caption = u8("采集含水率试验数据"),
             .tableTitle = u8("含水率试验数据表"),
             .window = QStringLiteral("HanShuiLiang"),
             .dataFileBase = QStringLiteral("WHSSJ"),
             .snapshotFile = QStringLiteral("Backup.HSL"),
             .saveHistoryDir = QStringLiteral("HSLAutoBak"),
             .backupPrefix = QStringLiteral("HS-"),
             .restoreBox = 3,
             .restoreCaption = u8("含水率"),
             .headings = headings("盒号", "盒+湿土", "盒+干土"),
             .columnShown = massColumns,
             .stages = wetDry(),
             .columnLeft = waterLeft,
             .addOneModal = true,
             .hiddenByAdd = depthHidden},
            {.number = 1,
             .testKind = u8("液限(含水率)"),
             .caption = u8("采集液限（含水率）试验数据"),
             .tableTitle = u8("液限试验数据表"),
             .window = QStringLiteral("YeXian"),
             .dataFileBase = QStringLiteral("WYXSJ"),
             .snapshotFile = QStringLiteral("Backup.YX"),
             .saveHistoryDir = QStringLiteral("YXAutoBak"),
             .backupPrefix = QStringLiteral("YX-"),
             .restoreBox = 4,
             .restoreCaption = u8("液限"),
             .headings = headings("盒号", "盒+湿土", "盒+干土"),
             .columnShown = massColumns,
             .stages = wetDry(),
             .columnLeft = waterLeft,
             .scrollBarAtCreation = true,
             .hiddenByAdd = depthHidden},
            {.number = 2,
             .testKind = u8("塑限(含水率)"),
             .caption = u8("采集塑限（含水率）试验数据"),
             .tableTitle = u8("塑限试验数据表"),
             .window = QStringLiteral("SuXian"),
             .dataFileBase = QStringLiteral("WSXSJ"),
             .snapshotFile = QStringLiteral("Backup.SX"),
             .saveHistoryDir = QStringLiteral("SXAutoBak"),
             .backupPrefix = QStringLiteral("SX-"),
             .restoreBox = 5,
             .restoreCaption = u8("塑限"),
             .headings = headings("盒号", "盒+湿土", "盒+干土"),
             .columnShown = massColumns,
             .stages = wetDry(),
             .columnLeft = waterLeft,
             .scrollBarAtCreation = true,
             .hiddenByAdd = depthHidden},
            {.number = 3,
             .testKind = u8("密度"),
             .caption = u8("采集密度试验数据"),
             .tableTitle = u8("密度试验数据表"),
             .window = QStringLiteral("Midu"),
             .dataFileBase = QStringLiteral("WMDSJ"),
             .snapshotFile = QStringLiteral("Backup.MD"),
             .saveHistoryDir = QStringLiteral("MDAutoBak"),
             .backupPrefix = QStringLiteral("MD-"),
             .restoreBox = 1,
             .restoreCaption = u8("密度"),
             .dropChecksDryMass = false,
             .dropChecksDepth = false,
             .headings = headings("环刀号", "环土质量", "盒+干土"),
             .columnShown = {true, true, false, true, false},
             .stages = {u8("环土质量")},
             .stageListShown = false,
             .columnLeft = {1110, 2790, -1, 4590, -1},
             .hiddenByAdd = {false, false, true, false, true},
             .readOutShowsStage = true,
             .hasBoxNumberEntries = true},
            {.number = 4,
             .testKind = u8("比重"),
             .caption = u8("采集比重试验数据"),
             .tableTitle = u8("比重试验数据表"),
             .window = QStringLiteral("BiZhong"),
             .dataFileBase = QStringLiteral("WBZSJ"),
             .snapshotFile = QStringLiteral("Backup.BZ"),
             .saveHistoryDir = QStringLiteral("BZAutoBak"),
             .backupPrefix = QStringLiteral("BZ-"),
             .restoreBox = 0,
             .restoreCaption = u8("比重"),
             .headings = headings("比重瓶号", "干土质量", "瓶液土质量"),
             .columnShown = massColumns,
             .stages = {u8("干土质量"), u8("瓶液质量")},
             .columnLeft = {1080, 2760, -1, 4680, 6480},
             .hiddenByAdd = depthHidden},
            {.number = 5,
             .testKind = u8("液塑联合测定"),
             .caption = u8("采集液塑限联合测定试验数据"),
             .tableTitle = u8("液塑联合试验数据表"),
             .window = QStringLiteral("YeSuLianHe"),
             .dataFileBase = QStringLiteral("WLHSJ"),
             .snapshotFile = QStringLiteral("Backup.LH"),
             .saveHistoryDir = QStringLiteral("LHAutoBak"),
             .backupPrefix = QStringLiteral("HL-"),
             .restoreBox = 2,
             .restoreCaption = u8("液塑联合"),
             .dropChecksDryMass = true,
             .dropChecksDepth = true,
             .headings = headings("盒号", "盒+湿土", "盒+干土"),
             .columnShown = {true, true, true, true, true},
             .stages = wetDry(),
             .columnLeft = {1110, 2310, 3510, 4950, 6510}},
    }};
    // The returned reference stays valid for the rest of the program.
    return table;
}

const TestKindInfo &kind(int number)
{
    // at() throws std::out_of_range for a number outside 0..5 instead of reading past the table.
    return kinds().at(static_cast<size_t>(number));
}

std::optional<int> numberOf(const QString &testKind)
{
    // A linear pass over the six entries; the text must match exactly, including blanks and the
    // form of the brackets.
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
    // Each kind number appears exactly once, so each call visits every data file once.
    return order;
}

} // namespace TestKinds
