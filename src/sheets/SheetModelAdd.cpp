#include "SheetModel.h"

#include "NumberRun.h"
#include "Prompter.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <algorithm>

// The sheet's auto-increment of sample and box numbers, kept apart from the grid's own steps.

namespace {
const QString &promptTitle()
{
    static const QString title = QString::fromUtf8("提示");
    return title;
}

// What a refused run says: it ends before it starts, or it starts after the group that follows
// the groups in use.
struct RunTexts
{
    QString backwards;
    QString beyond;
};

const RunTexts &sampleTexts()
{
    static const RunTexts texts{
            QString::fromUtf8("起始位置大于结束位置，土样编号不能完成自加一功能！"),
            QString::fromUtf8("起始位置序号不存在，土样编号不能完成自加一功能！")};
    return texts;
}

const RunTexts &boxTexts()
{
    static const RunTexts texts{
            QString::fromUtf8("起始位置大于结束位置，盒编号不能完成自加一功能！"),
            QString::fromUtf8("起始位置序号不存在，盒编号不能完成自加一功能！")};
    return texts;
}
} // namespace

void SheetModel::Add(Prompter &prompter)
{
    BianHaoDrop();
    if (m_kind.hiddenByAdd.at(2))
        RuTuShenDuShowed(false);
    if (m_kind.hiddenByAdd.at(4))
        GanTuShowed(false);

    const int tuFrom = m_state.TuFrom;
    const int tuTo = m_state.TuTo;
    const int heFrom = m_state.HeFrom;
    const int heTo = m_state.HeTo;

    // Whether a run may number; a refused one says why.
    auto runAllowed = [&](int from, int to, const RunTexts &texts) {
        if (from == 0 || to == 0)
            return false;
        if (to < from) {
            prompter.tell(promptTitle(), texts.backwards);
            return false;
        }
        if (from > LineCount + 1) {
            prompter.tell(promptTitle(), texts.beyond);
            return false;
        }
        return true;
    };
    // Groups (counted from 1) outside the table are never written.
    auto inTable = [](int group) {
        return group >= 1 && group <= MaxLines;
    };

    if (runAllowed(tuFrom, tuTo, sampleTexts())) {
        NumberRun run(inTable(tuFrom) ? m_table.at(tuFrom - 1, 0).SampleNo : QString());
        for (int j = tuFrom; j <= tuTo; ++j, run.advance()) {
            if (inTable(j))
                m_table.at(j - 1, 0).SampleNo = run.text();
        }
    }
    if (runAllowed(heFrom, heTo, boxTexts())) {
        // n box numbers a group, running on from group to group without a gap.
        const int n = std::clamp(TextRoutines::leadingInteger(parallelText()), 0, SJTable::Rows);
        NumberRun run(inTable(heFrom) ? m_table.at(heFrom - 1, 0).BoxNo : QString());
        for (int j = heFrom; j <= heTo; ++j) {
            for (int k = 0; k < n; ++k, run.advance()) {
                if (inTable(j))
                    m_table.at(j - 1, k).BoxNo = run.text();
            }
        }
    }

    // The first group comes into view, drawn from the table as it now stands: the cells on the
    // screen are not copied back first.
    const bool edited = m_edited;
    m_edited = false;
    if (m_scrollValue != 0)
        setScrollValue(0);
    else
        reload();
    m_edited = edited;

    if (tuTo > LineCount || heTo > LineCount) {
        LineCount = std::min(std::max(tuTo, heTo) + 1, MaxLines);
        IsShowVScroll();
        setScrollMax(LineCount == MaxLines ? LineCount - 4 : LineCount - 3);
    }
}
