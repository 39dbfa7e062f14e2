#include "SheetNumbers.h"

#include "GbkText.h"
#include "SheetField.h"
#include "SheetModel.h"
#include "TongYongBianLiang.h"

#include <algorithm>

namespace {
// The catalogue entry of a project opened from the catalogue, or nullptr for a new project (also
// after it was stored: the catalogue position then still names the project chosen earlier) or a
// position that names no entry.
const MLItem *catalogueEntry(const SheetModel &model, const TongYongBianLiang &state)
{
    if (!model.openedFromCatalogue() || state.MLIndex < 0 ||
        state.MLIndex >= state.GongChengML.size())
        return nullptr;
    return &state.GongChengML.at(state.MLIndex);
}
} // namespace

QString SheetNumbers::projectNo(const SheetModel &model, const TongYongBianLiang &state)
{
    const MLItem *entry = catalogueEntry(model, state);
    return entry ? entry->GongChengNo : model.GCBHText();
}

int SheetNumbers::exportCount(const SheetModel &model)
{
    const int count = model.mode() == SheetModel::Mode::New ? model.LineCount - 1 : model.LineCount;
    return std::clamp(count, 0, int(SJTable::Groups));
}

SheetNumbers::Export SheetNumbers::exportOf(const SheetModel &model, const TongYongBianLiang &state)
{
    return {projectNo(model, state), NumberFile::sampleNumbers(model.table(), exportCount(model))};
}

QString SheetNumbers::fieldText(const QString &text)
{
    return SheetField::filterEdit(GbkText::oneLine(text));
}

SheetNumbers::Imported SheetNumbers::import(SheetModel &model, TongYongBianLiang &state,
                                            const NumberFile::Contents &contents)
{
    if (contents.projectNo) {
        const QString number = fieldText(*contents.projectNo);
        const MLItem *entry = catalogueEntry(model, state);
        if (entry)
            state.GongChengML[state.MLIndex].GongChengNo = number;
        else
            model.editField(SheetField::GCBHText, number);
    }

    Imported result;
    result.taken = std::min(int(contents.sampleNumbers.size()), NumberFile::MaxSamples);
    result.leftOver = contents.leftOver + int(contents.sampleNumbers.size()) - result.taken;
    QStringList numbers;
    numbers.reserve(result.taken);
    // A sample number that changes, on the screen or only in the table, or a group taken into
    // use makes the sheet changed: closing then asks whether to store.
    bool changed = false;
    for (int g = 0; g < result.taken; ++g) {
        numbers << fieldText(contents.sampleNumbers.at(g));
        changed = changed || numbers.last() != model.table().at(g, 0).SampleNo;
    }
    NumberFile::apply(numbers, model.table());

    const int lineCount = NumberFile::grownLineCount(result.taken, model.LineCount,
                                                     model.mode() == SheetModel::Mode::Continue);
    model.numbersImported(lineCount, changed || lineCount != model.LineCount);
    return result;
}
