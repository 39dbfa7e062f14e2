#include "SheetModel.h"

#include "Clock.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"
#include "Workstation.h"

#include <algorithm>

using namespace SheetField;
using TextRoutines::leadingInteger;

QString SheetModel::waitText()
{
    return QStringLiteral("请稍等…");
}

SheetModel::SheetModel(int kindNumber, QObject *parent)
    : SheetModel(kindNumber, TongYongBianLiang::instance(), parent)
{}

SheetModel::SheetModel(int kindNumber, TongYongBianLiang &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_kind(TestKinds::kind(kindNumber))
{
    resetGrid();
    m_table.ToLineNumber();
}

SheetModel::Mode SheetModel::mode() const
{
    if (m_state.IsModify)
        return Mode::Modify;
    return m_state.IsNewGongCheng ? Mode::New : Mode::Continue;
}

QString &SheetModel::fieldOf(SJItem &item, int column)
{
    switch (column) {
    case 0:
        return item.SampleNo;
    case 1:
        return item.BoxNo;
    case 2:
        return item.Depth;
    case 3:
        return item.WetMass;
    default:
        return item.DryMass;
    }
}

const QString &SheetModel::fieldOf(const SJItem &item, int column)
{
    return fieldOf(const_cast<SJItem &>(item), column);
}

void SheetModel::resetGrid()
{
    for (int v = 0; v < 3; ++v)
        setLabel(v, QStringLiteral("%1").arg(v + 1, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < CellCount; ++i) {
        redrawCell(i, QString());
        const int column = columnOf(i);
        setCellShown(i, m_kind.columnShown.at(static_cast<size_t>(column)) &&
                                (column != 0 || rowOf(i) == 0));
        setCellEnabled(i, true);
    }
    for (const int field : {int(SheetField::GCBHText), int(SheetField::DateText)}) {
        QString &text = field == SheetField::GCBHText ? m_gcbh : m_date;
        if (!text.isEmpty()) {
            text.clear();
            Q_EMIT fieldTextChanged(field, text);
        }
    }
    if (m_stage != -1) {
        m_stage = -1;
        Q_EMIT stageChanged(m_stage);
    }
    if (m_parallel != -1) {
        m_parallel = -1;
        Q_EMIT parallelCountChanged(m_parallel);
    }
    if (m_scrollMax != -1 || m_scrollValue != 0 || m_scrollVisible != m_kind.scrollBarAtCreation) {
        m_scrollMax = -1;
        m_scrollValue = 0;
        m_scrollVisible = m_kind.scrollBarAtCreation;
        Q_EMIT scrollChanged();
    }
    m_scrollTag.clear();
    if (m_deleteShown) {
        m_deleteShown = false;
        Q_EMIT deleteButtonShownChanged(false);
    }
    setBlue(None);
    m_focus = None;
}

void SheetModel::beginLoad()
{
    m_pending.reset();
    m_table.clear();
    m_table.ToLineNumber();
    LineCount = 0;
    m_dirty = false;
    m_filling = false;
    m_edited = false;
    m_rebuilding = false;
    m_deleted = false;
    m_focusIndex = 0;
    resetGrid();
    setScrollMax(0);
}

void SheetModel::SetComm(const BalanceSettings &current, const QString &commSettings)
{
    m_balance = current;
    m_commSettings = commSettings;
}

int SheetModel::comPort() const
{
    return leadingInteger(m_balance.ComPort);
}

void SheetModel::loadNew(const QString &dateText)
{
    beginLoad();
    m_fromCatalogue = false;
    setScrollMax(0);
    m_filling = false;
    LineCount = 3;
    ShiTuEnabled(true);
    GanTuEnabled(false);
    selectParallelCount(5);
    selectStage(0);
    setField(SheetField::DateText, dateText);
    m_dirty = false;
}

void SheetModel::loadExisting(const LoadedProject &project)
{
    m_fromCatalogue = true;
    m_rebuilding = true;
    m_filling = true;
    setField(SheetField::GCBHText, project.GongChengNo);
    setField(SheetField::DateText, project.Date);
    LineCount = std::clamp(project.lineCount, 1, MaxLines);
    m_table.CLXuHao(LineCount);
    for (int v = 1; v <= 3; ++v) {
        if (LineCount > v)
            MoveFocus(v, v);
    }
    ShowLine();
    ShiTuEnabled(true);
    GanTuEnabled(true);
    selectStage(0);
    m_filling = false;
    if (mode() == Mode::Modify)
        LineCount = std::max(LineCount - 1, 3);
    setScrollMax(LineCount - 3);
    m_rebuilding = false;
    if (project.parallelIndex >= 0 && project.parallelIndex < 6)
        selectParallelCount(project.parallelIndex);
    m_dirty = false;
}

QString SheetModel::todayText(const Clock &clock)
{
    return clock.now().date().toString(Workstation::load().shortDateFormat());
}

void SheetModel::unload()
{
    if (m_pending) {
        m_pending.reset();
        Q_EMIT weighingCancelled();
    }
    m_state.ReadTimeoutTicks = 20;
    m_dirty = false;
    LineCount = 0;
    m_table.clear();
}

QString SheetModel::stageText() const
{
    return m_stage >= 0 && m_stage < m_kind.stages.size() ? m_kind.stages.at(m_stage) : QString();
}

QString SheetModel::parallelText() const
{
    return m_parallel >= 0 && m_parallel < 6 ? parallelEntries().at(m_parallel) : QString();
}

QStringList SheetModel::parallelEntries()
{
    QStringList entries;
    for (int n = 1; n <= 6; ++n)
        entries << QString::number(n) + QStringLiteral("个土样");
    return entries;
}

int SheetModel::labelNumber(int v) const
{
    return leadingInteger(m_labels.at(static_cast<size_t>(v)));
}

int SheetModel::shownGroup(int v) const
{
    return labelNumber(v) - 1;
}

int SheetModel::visibleGroupOf(int group) const
{
    for (int v = 0; v < 3; ++v) {
        if (shownGroup(v) == group)
            return v;
    }
    return -1;
}

void SheetModel::setLabel(int v, const QString &text)
{
    QString &label = m_labels.at(static_cast<size_t>(v));
    if (label == text)
        return;
    label = text;
    Q_EMIT serialLabelChanged(v, text);
}

void SheetModel::redrawCell(int i, const QString &text)
{
    Cell &c = m_cells.at(static_cast<size_t>(i));
    if (c.text == text)
        return;
    c.text = text;
    ++m_cellRedraws;
    Q_EMIT cellTextChanged(i, text);
}

void SheetModel::setCellShown(int i, bool shown)
{
    Cell &c = m_cells.at(static_cast<size_t>(i));
    if (c.shown == shown)
        return;
    c.shown = shown;
    Q_EMIT cellShownChanged(i, shown);
}

void SheetModel::setCellEnabled(int i, bool enabled)
{
    Cell &c = m_cells.at(static_cast<size_t>(i));
    if (c.enabled == enabled)
        return;
    c.enabled = enabled;
    Q_EMIT cellEnabledChanged(i, enabled);
}

void SheetModel::setCellText(int i, const QString &text)
{
    if (i < 0 || i >= CellCount || m_cells.at(static_cast<size_t>(i)).text == text)
        return;
    redrawCell(i, text);
    cellChange(i);
}

QString SheetModel::editCell(int i, const QString &text)
{
    const QString filtered = filterEdit(text);
    if (m_pending && i == pendingCell() && filtered != waitText()) {
        // The operator types over the waiting cell: the typed text counts, the request ends.
        m_pending.reset();
        Q_EMIT weighingCancelled();
    }
    setCellText(i, filtered);
    return filtered;
}

void SheetModel::setField(int field, const QString &text)
{
    QString &current = field == SheetField::GCBHText ? m_gcbh : m_date;
    if (current == text)
        return;
    current = text;
    Q_EMIT fieldTextChanged(field, text);
    fieldChange(field);
}

QString SheetModel::editField(int field, const QString &text)
{
    const QString filtered = filterEdit(text);
    if (field == SheetField::GCBHText || field == SheetField::DateText)
        setField(field, filtered);
    return filtered;
}

void SheetModel::fieldChange(int field)
{
    Q_EMIT mirrored(field == SheetField::GCBHText ? m_gcbh : m_date);
    m_dirty = true;
}

void SheetModel::MoveFocus(int v, int g)
{
    if (v < 1 || v > 3 || g < 1 || g > MaxLines)
        return;
    setLabel(v - 1, m_table.at(g - 1, 0).Serial);
    for (int row = 0; row < SJTable::Rows; ++row) {
        const SJItem &item = m_table.at(g - 1, row);
        for (int column = 0; column < Columns; ++column) {
            const bool waiting = m_pending && m_pending->group == g - 1 && m_pending->row == row &&
                                 m_pending->column == column;
            setCellText(cellAt(v - 1, row, column), waiting ? waitText() : fieldOf(item, column));
        }
    }
}

void SheetModel::SSS(int i)
{
    if (i < 0 || i >= CellCount)
        return;
    const int group = shownGroup(i / CellsPerGroup);
    const int row = rowOf(i);
    const int column = columnOf(i);
    if (!SJTable::contains(group, row) || (column == 0 && row > 0))
        return;
    const QString &text = m_cells.at(static_cast<size_t>(i)).text;
    // A cell that waits for its weighing keeps the table's value.
    if (text == waitText())
        return;
    fieldOf(m_table.at(group, row), column) = text;
}

bool SheetModel::NotNull(int v) const
{
    if (v < 1 || v > 3)
        return false;
    for (int i = (v - 1) * CellsPerGroup; i < v * CellsPerGroup; ++i) {
        if (!m_cells.at(static_cast<size_t>(i)).text.isEmpty())
            return true;
    }
    return false;
}

void SheetModel::setScrollVisible(bool visible)
{
    if (m_scrollVisible == visible)
        return;
    m_scrollVisible = visible;
    Q_EMIT scrollChanged();
}

void SheetModel::setScrollMax(int max)
{
    max = std::clamp(max, -2, MaxLines - 3);
    if (m_scrollMax != max) {
        m_scrollMax = max;
        Q_EMIT scrollChanged();
    }
    if (m_scrollValue > std::max(m_scrollMax, 0))
        setScrollValue(m_scrollMax);
}

void SheetModel::setScrollValue(int value)
{
    value = std::clamp(value, 0, std::max(m_scrollMax, 0));
    if (value == m_scrollValue)
        return;
    m_scrollValue = value;
    Q_EMIT scrollChanged();
    reload();
}

void SheetModel::IsShowVScroll()
{
    setScrollVisible(LineCount > 3);
}

void SheetModel::ShowLine()
{
    IsShowVScroll();
    if (m_scrollVisible)
        return;
    if (m_scrollValue != 0)
        setScrollValue(0);
    else
        reload();
}

void SheetModel::reload()
{
    const bool edited = m_edited;
    if (m_rebuilding) {
        m_edited = edited;
        return;
    }
    m_rebuilding = true;
    if (m_edited) {
        const int k = leadingInteger(m_scrollTag);
        if (k >= 0 && k < CellCount)
            takeGroupOf(k);
        m_edited = false;
    }
    // A reload nested in code that fills cells leaves IsFilling as that code set it.
    const bool filling = m_filling;
    m_filling = true;
    drawVisibleGroups();
    m_filling = filling;
    m_rebuilding = false;
    m_edited = edited;
    if (m_afterReload)
        m_afterReload();
}

void SheetModel::takeGroupOf(int cell)
{
    const int first = cell / CellsPerGroup * CellsPerGroup;
    for (int i = first; i < first + CellsPerGroup; ++i)
        SSS(i);
}

void SheetModel::drawVisibleGroups()
{
    const quint64 redrawsBefore = m_cellRedraws;
    for (int v = 1; v <= 3; ++v)
        MoveFocus(v, m_scrollValue + v);
    focusFollowsView(m_cellRedraws != redrawsBefore);
}

void SheetModel::focusFollowsView(bool redrawn)
{
    // No cell has had the focus since the load.
    if (m_scrollTag.isEmpty())
        return;
    // The cell that keeps the focus while the view moves under it now stands for the group it
    // shows: the deletion and the next weighing act on that group, as after a click on it.
    m_state.TuIndex = shownGroup(m_focusIndex / CellsPerGroup);
    // Each cell the redraw changed has put its text into the read-out window; the cell in use
    // has the last word.
    if (redrawn && isCell(m_blue))
        Q_EMIT mirrored(m_cells.at(static_cast<size_t>(cellOf(m_blue))).text);
}

void SheetModel::takeEdits()
{
    if (!m_edited)
        return;
    takeGroupOf(std::clamp(leadingInteger(m_scrollTag), 0, CellCount - 1));
    m_edited = false;
}

void SheetModel::numbersImported(int lineCount, bool changed)
{
    LineCount = lineCount;
    if (changed)
        m_dirty = true;
    setScrollMax(LineCount - 3);
    IsShowVScroll();
    if (!m_rebuilding) {
        m_rebuilding = true;
        m_filling = true;
        drawVisibleGroups();
        m_filling = false;
        m_rebuilding = false;
    }
    m_edited = true;
}

void SheetModel::beginStore(int lineCount)
{
    LineCount = lineCount;
    m_dirty = false;
}

void SheetModel::storeFailed(int lineCount)
{
    LineCount = lineCount;
    m_dirty = true;
}

bool SheetModel::growthAllowed() const
{
    return mode() != Mode::Modify && LineCount < MaxLines;
}

void SheetModel::cellChange(int i)
{
    const QString &text = m_cells.at(static_cast<size_t>(i)).text;
    Q_EMIT mirrored(text);
    if (text == waitText())
        return;
    m_dirty = true;
    m_edited = true;
    reload();
    if (mode() == Mode::Modify)
        return;
    if (!m_filling) {
        if (labelNumber(i / CellsPerGroup) == LineCount) {
            const int m = LineCount == 1 || LineCount == 2 ? LineCount : 3;
            if (LineCount < MaxLines && NotNull(m))
                IsAddNewLine();
        } else if (i >= ThirdGroupFirstCell && !m_rebuilding &&
                   m_scrollValue < std::max(m_scrollMax, 0)) {
            // The view moves down so that the edited group stands in the middle; the focus
            // follows it. At the end of the table the view and the focus stay.
            const int target = m_focusIndex - CellsPerGroup;
            setScrollValue(m_scrollValue + 1);
            if (isCell(m_focus) && target >= 0) {
                moveFocusTo(cellField(target));
                Q_EMIT endRequested();
            }
        }
    }
    IsShowVScroll();
}

void SheetModel::IsAddNewLine()
{
    ++LineCount;
    if (LineCount <= 3) {
        ShowLine();
        return;
    }
    // A loaded project of no sample starts with Max -2; the bar's range follows LineCount.
    setScrollMax(std::max(m_scrollMax, 0) + 1);
    setScrollValue(LineCount - 3);
    const bool filling = m_filling;
    m_filling = true;
    for (int i = ThirdGroupFirstCell; i < CellCount; ++i)
        setCellText(i, QString());
    m_filling = filling;
    const int target = m_focusIndex - CellsPerGroup;
    if (isCell(m_focus) && target >= 0) {
        moveFocusTo(cellField(target));
        Q_EMIT endRequested();
    }
}

void SheetModel::ShiTuEnabled(bool b)
{
    const int n = std::max(leadingInteger(parallelText()), 1);
    for (int i = 3; i < CellCount; i += Columns)
        setCellEnabled(i, b && rowOf(i) < n);
}

void SheetModel::GanTuEnabled(bool b)
{
    const int n = std::max(leadingInteger(parallelText()), 1);
    for (int i = 4; i < CellCount; i += Columns)
        setCellEnabled(i, b && rowOf(i) < n);
}

void SheetModel::RuTuShenDuShowed(bool b)
{
    for (int i = 2; i < CellCount; i += Columns)
        setCellShown(i, b);
}

void SheetModel::GanTuShowed(bool b)
{
    for (int i = 4; i < CellCount; i += Columns)
        setCellShown(i, b);
}

void SheetModel::BianHaoDrop()
{
    for (int i = 0; i < CellCount; i += Columns) {
        if (rowOf(i) > 0)
            setCellShown(i, false);
    }
}

void SheetModel::selectStage(int index)
{
    if (index < -1 || index >= m_kind.stages.size())
        return;
    if (m_stage != index) {
        m_stage = index;
        Q_EMIT stageChanged(index);
    }
    applyStage();
}

void SheetModel::applyStage()
{
    Q_EMIT mirrored(stageText());
    if (m_stage == 0) {
        ShiTuEnabled(true);
        GanTuEnabled(false);
    } else if (m_stage == 1) {
        ShiTuEnabled(false);
        GanTuEnabled(true);
    }
    m_dirty = true;
}

void SheetModel::selectParallelCount(int index)
{
    if (index < 0 || index >= 6)
        return;
    if (m_parallel != index) {
        m_parallel = index;
        Q_EMIT parallelCountChanged(index);
    }
    applyParallelCount();
}

void SheetModel::applyParallelCount()
{
    Q_EMIT mirrored(m_kind.readOutShowsStage ? stageText() : parallelText());
    for (int i = 0; i < CellCount; ++i) {
        const int column = columnOf(i);
        if (m_kind.columnShown.at(static_cast<size_t>(column)) && (column != 0 || rowOf(i) == 0))
            setCellShown(i, true);
    }
    const int n = m_parallel + 1;
    for (int i = 0; i < CellCount; ++i) {
        if (rowOf(i) >= n)
            setCellShown(i, false);
    }
    applyStage();
    m_dirty = true;
}
