#include "HanShuiTransfer.h"

#include "HeHaoTable.h"
#include "ProjectStore.h"
#include "SJTable.h"
#include "SheetModel.h"
#include "TestDataFile.h"
#include "TestKinds.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <algorithm>

namespace HanShuiTransfer {

namespace {
constexpr int WaterContent = 0;
} // namespace

Project projectFile(const SJTable &table, int lineCount, HeHaoTable &heHao,
                    const QString &GongChengNo, const QString &Date)
{
    using TestDataFile::cleanField;
    using TestDataFile::fiveDigits;
    const QString comma = QStringLiteral(",");
    const QString kind = TestKinds::kind(WaterContent).testKind;
    const QString oneSpecimen = SheetModel::parallelEntries().at(0);
    Project project;
    QStringList data;
    const int groups = std::clamp(lineCount - 1, 0, SJTable::Groups);
    for (int g = 0; g < groups; ++g) {
        const int r = heHao.boxedRow(g);
        if (r < 0)
            continue;
        for (int row = 0; row < SJTable::Rows; ++row) {
            QString &text = heHao.at(g, row);
            if (TextRoutines::trimBlanks(text) == HeHaoTable::placeholder())
                text.clear();
        }
        const int first = project.samples * SJTable::Rows + 1;
        const SJItem &head = table.at(g, 0);
        const SJItem &boxed = table.at(g, r);
        data << fiveDigits(first) + QLatin1Char(':') + cleanField(head.Serial) + comma +
                        cleanField(head.SampleNo) + comma + oneSpecimen + comma +
                        QStringLiteral("1") + comma + HeHaoTable::boxNumber(heHao.at(g, r)) +
                        comma + cleanField(boxed.Depth) + comma + cleanField(boxed.WetMass) +
                        comma + cleanField(boxed.DryMass) + comma + kind;
        for (int k = 2; k <= SJTable::Rows; ++k) {
            data << fiveDigits(first + k - 1) + QStringLiteral(":,,") + oneSpecimen + comma +
                            QString::number(k) + QStringLiteral(",,,,,") + kind;
        }
        ++project.samples;
    }
    if (project.samples == 0)
        return project;
    const QString catalogue = cleanField(GongChengNo) + comma + fiveDigits(1) + comma +
                              cleanField(Date) + comma + QString::number(project.samples) + comma +
                              oneSpecimen + comma + kind + comma +
                              TongYongBianLiang::originalState();
    project.lines = TestDataFile::wholeFile(catalogue, data);
    return project;
}

Result SaveAsHanShui(const SJTable &table, int lineCount, HeHaoTable &heHao,
                     const QString &GongChengNo, const QString &Date, bool isNew,
                     Prompter &prompter, qint32 &msgAnswer)
{
    ProjectStore::removeWorkingFile();
    Result result;
    const Project project = projectFile(table, lineCount, heHao, GongChengNo, Date);
    // No group to pass on: there is nothing to write, and nothing failed.
    if (project.samples == 0) {
        result.ok = true;
        return result;
    }
    result.samples = project.samples;
    const TestKindInfo &water = TestKinds::kind(WaterContent);
    const ProjectStore::Result merged = ProjectStore::mergeWorkingFile(
            project.lines, water, water, isNew, std::nullopt, prompter, msgAnswer);
    ProjectStore::removeWorkingFile();
    result.ok = merged.ok;
    result.message = merged.message;
    result.unconfirmed = merged.unconfirmed;
    result.questions = merged.questions;
    return result;
}

} // namespace HanShuiTransfer
