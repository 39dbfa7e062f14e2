/*
 * Tracks which sheet field has the focus and which one is drawn blue, answers the form's own keys
 * and Enter, walks the tab order, and carries one balance reading at a time into a mass cell.
 * Enter on such a cell with a balance connected calls CY, which stores the target in m_pending,
 * shows the wait text and emits weighingRequested. acceptReading, readingTimedOut or readingFailed
 * later close that target. The target is kept as table group, row and column, not as a screen
 * cell, so the value reaches its place even after scrolling. pendingCell() maps it back to a
 * visible cell, or -1.
 */
#include "SheetModel.h"

#include "TongYongBianLiang.h"

// The sheet's focus, keys and the weighing into a cell, kept apart from the grid's own steps.

using namespace SheetField;

// Emits coloursChanged only on a real change. The window redraws the colours and runs followFocus
// on that signal, so focusing the same field again neither repaints nor moves the focus.
void SheetModel::setBlue(int field)
{
    if (m_blue == field)
        return;
    m_blue = field;
    Q_EMIT coloursChanged();
}

void SheetModel::focusOutsideFields()
{
    setBlue(None);
}

// The delete button is shown for a cell only in Modify mode, and hidden for the text boxes, lists
// and buttons. A cell in any other mode, the scroll bar and the delete button itself leave it as
// it was.
void SheetModel::gotFocus(int field)
{
    m_focus = field;
    auto showDelete = [this](bool shown) {
        if (m_deleteShown != shown) {
            m_deleteShown = shown;
            Q_EMIT deleteButtonShownChanged(shown);
        }
    };
    if (isCell(field)) {
        const int i = cellOf(field);
        m_focusIndex = i;
        m_scrollTag = QString::number(i);
        // i / CellsPerGroup is the visible group of the cell; TuIndex is that group's label number
        // less one.
        m_state.TuIndex = labelNumber(i / CellsPerGroup) - 1;
        setBlue(field);
        if (mode() == Mode::Modify)
            showDelete(true);
        Q_EMIT mirrored(m_cells.at(static_cast<size_t>(i)).text);
        return;
    }
    switch (field) {
    case SheetField::GCBHText:
    case SheetField::DateText:
        setBlue(field);
        showDelete(false);
        // Combo1, Combo2 and the buttons never call setBlue, so after a click on them the previous
        // field stays blue.
        Q_EMIT mirrored(field == SheetField::GCBHText ? m_gcbh : m_date);
        break;
    case Combo1:
        showDelete(false);
        Q_EMIT mirrored(stageText());
        break;
    case Combo2:
        showDelete(false);
        Q_EMIT mirrored(m_kind.readOutShowsStage ? stageText() : parallelText());
        break;
    case StoreButton:
    case AddOneButton:
        showDelete(false);
        break;
    default:
        break;
    }
}

// The model is updated first, and then the view is asked to move Qt's focus. A FocusIn that
// follows calls gotFocus with the same field, and that call sets the same state.
void SheetModel::moveFocusTo(int field)
{
    gotFocus(field);
    Q_EMIT focusRequested(field);
}

// Returns true when the key is used up. Ctrl+Enter (10) toggles the read-out but returns false, so
// the field still gets the key. Ctrl+S (19) is used up even when no store hook is set. "+" (43)
// becomes a Tab and never reaches the field.
bool SheetModel::formKeyPress(int code)
{
    switch (code) {
    case 10:
        Q_EMIT readOutToggleRequested();
        return false;
    case 19:
        if (m_store)
            m_store();
        return true;
    case 43:
        Q_EMIT tabRequested();
        return true;
    default:
        return false;
    }
}

SheetModel::EnterResult SheetModel::enterPressed(int field)
{
    switch (field) {
    case SheetField::GCBHText:
    case SheetField::DateText:
    case Combo1:
    case Combo2:
        Q_EMIT tabRequested();
        return EnterResult::MoveOn;
    default:
        break;
    }
    if (!isCell(field))
        return EnterResult::Nothing;
    const int i = cellOf(field);
    // Columns 0 to 2 only move on. Only column 3 and later can start a weighing.
    if (columnOf(i) < 3) {
        Q_EMIT tabRequested();
        return EnterResult::MoveOn;
    }
    // When no check is set, the balance counts as not connected.
    const bool connected = m_connected && m_connected();
    if (!connected) {
        // Without a balance no value is made up: the operator types the mass.
        Q_EMIT tabRequested();
        return EnterResult::MoveOn;
    }
    // In Modify mode, Enter on a mass cell with a balance connected neither weighs nor moves on.
    if (mode() == Mode::Modify)
        return EnterResult::Nothing;
    CY(i);
    return EnterResult::StartRequest;
}

bool SheetModel::isTabStop(int field) const
{
    if (isCell(field)) {
        const Cell &c = m_cells.at(static_cast<size_t>(cellOf(field)));
        return c.shown && c.enabled;
    }
    switch (field) {
    case SheetField::GCBHText:
    case SheetField::DateText:
    case Combo2:
    case StoreButton:
    case AddOneButton:
        return true;
    case Combo1:
        return m_kind.stageListShown;
    case VScroll1:
        return m_scrollVisible;
    case DeleteButton:
        return m_deleteShown;
    default:
        return false;
    }
}

// Steps forward with wrap-around, at most Count times, so a full circle can return from itself.
// When no field is a stop, from comes back. The double modulo keeps the index in range for
// negative values; for example, from = Count - 1 and step 1 give field 0.
int SheetModel::nextTabStop(int from) const
{
    for (int step = 1; step <= Count; ++step) {
        const int field = ((from + step) % Count + Count) % Count;
        if (isTabStop(field))
            return field;
    }
    return from;
}

int SheetModel::previousTabStop(int from) const
{
    // A negative from (no field) counts as field 0. Step 1 then gives (-1 % Count + Count) % Count
    // = Count - 1, the last field.
    if (from < 0)
        from = 0;
    for (int step = 1; step <= Count; ++step) {
        const int field = ((from - step) % Count + Count) % Count;
        if (isTabStop(field))
            return field;
    }
    return from;
}

void SheetModel::CY(int i)
{
    // Nothing starts in Modify mode, for an index outside the grid, for columns 0 to 2, or for a
    // row the table does not hold.
    if (mode() == Mode::Modify || i < 0 || i >= CellCount || columnOf(i) < 3)
        return;
    // The target names the table group shown at that visible group, so scrolling during the wait
    // does not change where the value goes.
    const WeighingTarget target{shownGroup(i / CellsPerGroup), rowOf(i), columnOf(i), i};
    if (!SJTable::contains(target.group, target.row))
        return;
    // A new target elsewhere gives the old place its table value back first. The tick count is set
    // only when no reading was pending; replacing a pending reading, at the same place or
    // elsewhere, keeps its count.
    if (m_pending) {
        const bool same = m_pending->group == target.group && m_pending->row == target.row &&
                          m_pending->column == target.column;
        if (!same)
            restorePending();
    } else {
        m_state.ReadTimeoutTicks = 20;
    }
    m_pending = target;
    setCellText(i, waitText());
    Q_EMIT weighingRequested(i);
}

int SheetModel::pendingCell() const
{
    // -1 when nothing is pending, or when the pending group is scrolled out of view.
    if (!m_pending)
        return -1;
    const int v = visibleGroupOf(m_pending->group);
    return v < 0 ? -1 : cellAt(v, m_pending->row, m_pending->column);
}

void SheetModel::restorePending()
{
    const int cell = pendingCell();
    // The target is copied before reset(), because after reset *m_pending no longer holds it.
    const WeighingTarget target = *m_pending;
    m_pending.reset();
    // The table value comes back only if the cell still shows the wait text, so anything typed
    // meanwhile stays.
    if (cell >= 0 && m_cells.at(static_cast<size_t>(cell)).text == waitText())
        redrawCell(cell, fieldOf(m_table.at(target.group, target.row), target.column));
}

void SheetModel::growAtTable(int group)
{
    // Only the last group can grow the table, and only while growth is allowed.
    if (!growthAllowed() || group != LineCount - 1)
        return;
    bool filled = false;
    // Any non-empty field of any row of the group counts as filled, and the search stops at the
    // first one.
    for (int row = 0; row < SJTable::Rows && !filled; ++row) {
        for (int column = 0; column < Columns && !filled; ++column)
            filled = !fieldOf(m_table.at(group, row), column).isEmpty();
    }
    if (!filled)
        return;
    ++LineCount;
    // The new group starts empty, whatever the table held at that index.
    for (int row = 0; row < SJTable::Rows; ++row) {
        for (int column = 0; column < Columns; ++column)
            fieldOf(m_table.at(LineCount - 1, row), column).clear();
    }
    if (LineCount <= 3) {
        ShowLine();
        return;
    }
    // Beyond three groups the scroll range grows; for example, five groups give a maximum of 2.
    // The visible groups are reloaded only when the new group is among them.
    setScrollMax(LineCount - 3);
    IsShowVScroll();
    if (visibleGroupOf(LineCount - 1) >= 0)
        reload();
}

// Callers call this only while a reading is pending. The value always goes into the table, even an
// empty one after a timeout.
void SheetModel::finishWeighing(const QString &text, bool timedOut)
{
    const WeighingTarget target = *m_pending;
    const int cell = pendingCell();
    const bool stillThere = cell >= 0 && m_focus == cellField(cell);
    m_pending.reset();
    m_state.ReadTimeoutTicks = 20;
    fieldOf(m_table.at(target.group, target.row), target.column) = text;
    if (stillThere) {
        // As typed: the Change copies the group, redraws and opens or moves to the next group.
        setCellText(cell, text);
        if (!timedOut)
            Q_EMIT tabRequested();
        return;
    }
    // The operator has moved on: the value goes to its place without moving the view or focus.
    m_dirty = true;
    m_edited = true;
    // The cell is redrawn only if its group is still in view; the table already holds the value
    // either way.
    if (cell >= 0)
        redrawCell(cell, text);
    growAtTable(target.group);
}

// A result that arrives with nothing pending is dropped.
void SheetModel::acceptReading(const QString &formatted)
{
    if (m_pending)
        finishWeighing(formatted, false);
}

void SheetModel::readingTimedOut()
{
    if (m_pending)
        finishWeighing(QString(), true);
}

// A failure writes nothing to the table. It only gives the cell its earlier value back and resets
// the tick count.
void SheetModel::readingFailed()
{
    if (!m_pending)
        return;
    restorePending();
    m_state.ReadTimeoutTicks = 20;
}
