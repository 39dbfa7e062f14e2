#pragma once

#include "BalanceSettings.h"
#include "SJTable.h"
#include "SheetField.h"
#include "TestKinds.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class Clock;
class Prompter;
class TongYongBianLiang;

// One open test sheet of any of the six kinds without its widgets: the sample table, the 90 grid
// cells, the scroll position, the two lists, the flags, the keys and the weighing into a cell.
//
// Handlers nest as on the form: setting a cell's text from code runs that cell's Change at once
// (only when the text differs), and the reload, growth and list steps call each other directly.
// Whatever leaves the model goes out as a signal: redraw of a cell, label, scroll bar or field,
// focus moves, the Tab and End key presses a handler sends (the window delivers them queued, after
// the handler has ended), the read-out text, the start of a weighing.
class SheetModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int CellCount = SheetField::CellCount;
    static constexpr int MaxLines = SJTable::Groups;

    // The text a mass cell shows while its weighing is awaited; it never reaches the table.
    static QString waitText();

    enum class Mode { New, Continue, Modify };
    // What Enter in a field did.
    enum class EnterResult { MoveOn, StartRequest, Nothing };

    struct Cell
    {
        QString text;
        bool shown = true;
        bool enabled = true;
    };

    // The place in the table a weighing was asked for, and the grid cell that asked.
    struct WeighingTarget
    {
        int group = 0;
        int row = 0;
        int column = 3; // 3 first mass, 4 second mass
        int cell = 0;
    };

    // An existing project whose samples the caller has already put into table() (the loader's
    // result): the texts of the two boxes, LineCount as loaded (stored groups + 1) and the
    // position of its parallel count text in Combo2 (-1 when it is none of the six).
    struct LoadedProject
    {
        QString GongChengNo;
        QString Date;
        int lineCount = 1;
        int parallelIndex = -1;
    };

    explicit SheetModel(int kindNumber, QObject *parent = nullptr);
    SheetModel(int kindNumber, TongYongBianLiang &state, QObject *parent = nullptr);

    const TestKindInfo &kind() const { return m_kind; }
    // New, continue or modify, from the shared IsNewGongCheng and IsModify.
    Mode mode() const;

    // Is the current balance connected ("已联机" on the main window)? Read at each Enter in a mass
    // cell; without one no balance counts as connected.
    void setConnectedCheck(std::function<bool()> check) { m_connected = std::move(check); }
    // The store that Ctrl+S runs (the sheet's "存入数据库").
    void setStoreHook(std::function<void()> store) { m_store = std::move(store); }
    // Runs at the end of every view reload that was not nested (the density sheet's box numbers).
    void setAfterReloadHook(std::function<void()> hook) { m_afterReload = std::move(hook); }

    // Load steps shared by every project: the grid as designed, Max 0, a fresh numbered table.
    // loadNew runs it itself; for an existing project run it, fill table() (the loader), then
    // loadExisting.
    void beginLoad();
    // Takes a copy of the current balance and its serial settings, used until the sheet closes.
    void SetComm(const BalanceSettings &current, const QString &commSettings);
    // A new project: LineCount 3, "6个土样", the first weighing stage, the date box dateText;
    // nothing changed.
    void loadNew(const QString &dateText);
    // An existing project in continue or modify mode, its samples already in table().
    void loadExisting(const LoadedProject &project);
    // The sheet was opened on a project of the catalogue (continue or modify), not created by
    // "新建"; a new project stays so after its stores, while the catalogue is not read again.
    bool openedFromCatalogue() const { return m_fromCatalogue; }
    // Today's date by clock in the workstation's short date form.
    static QString todayText(const Clock &clock);
    // The sheet closes: no request waits any more (weighingCancelled), ReadTimeoutTicks 20,
    // LineCount 0, the table emptied, nothing changed.
    void unload();

    // The balance copied at load, used until the sheet closes.
    const BalanceSettings &balance() const { return m_balance; }
    QString commSettings() const { return m_commSettings; }
    // The port number of the copied balance, to the nearest integer.
    int comPort() const;

    // Table and grid
    SJTable &table() { return m_table; }
    const SJTable &table() const { return m_table; }
    const Cell &cell(int i) const { return m_cells.at(static_cast<size_t>(i)); }
    // The caption of Label3(v), v = 0..2: the serial of the group shown there.
    QString serialLabel(int v) const { return m_labels.at(static_cast<size_t>(v)); }
    // The group 0..2999 shown in visible group v = 0..2 (from its serial label).
    int shownGroup(int v) const;
    // The visible group 0..2 that shows group g, or -1.
    int visibleGroupOf(int group) const;
    QString GCBHText() const { return m_gcbh; }
    QString DateText() const { return m_date; }
    int stageIndex() const { return m_stage; }       // Combo1, -1 for none
    int parallelIndex() const { return m_parallel; } // Combo2, -1 for none
    QString stageText() const;                       // Combo1's text, "" for none
    QString parallelText() const;                    // Combo2's text, "" for none
    static QStringList parallelEntries();            // "1个土样" .. "6个土样"

    // Scroll bar VScroll1: logical Max (-2 .. 2997), Value (0 .. max(Max, 0)), visibility, Tag.
    int scrollMax() const { return m_scrollMax; }
    int scrollValue() const { return m_scrollValue; }
    bool scrollVisible() const { return m_scrollVisible; }
    QString scrollTag() const { return m_scrollTag; }
    // Max set from code (kept within -2 .. 2997); a Value beyond it follows, reloading the view.
    void setScrollMaximum(int max) { setScrollMax(max); }
    bool deleteButtonShown() const { return m_deleteShown; }
    // The field drawn with the blue focus colour: GCBHText, DateText, a cell, or None.
    int blueField() const { return m_blue; }
    // The field that last received the focus.
    int focusField() const { return m_focus; }

    // Groups in use including the empty input group. Written by the model's own steps and by the
    // operations below; the store and the auto-increment read it.
    int LineCount = 0;
    // Flags, written only by the model's own steps and the operations below.
    // Changed since the last load or store: closing asks whether to store.
    bool IsDirty() const { return m_dirty; }
    // A cell was edited since the load or the last number-file command; the reminder asks only
    // then.
    bool IsEdited() const { return m_edited; }
    // Cells are being filled from code, and the visible groups redrawn: nested Change handlers
    // hold back.
    bool IsFilling() const { return m_filling; }
    bool IsRebuilding() const { return m_rebuilding; }
    // The cell that last had the focus.
    int FocusIndex() const { return m_focusIndex; }
    // A sample of the project is being deleted, or was.
    bool IsDeleted() const { return m_deleted; }

    // The sheet is changed (IsDirty): closing asks whether to store.
    void markChanged() { m_dirty = true; }
    // The sheet counts as unchanged, as right after a load or a store: closing asks nothing.
    void markUnchanged() { m_dirty = false; }
    // A store starts: LineCount as the store writes it, and the sheet counts as unchanged.
    void beginStore(int lineCount);
    // The store wrote nothing: LineCount back to lineCount, and the sheet is still changed.
    void storeFailed(int lineCount);
    // A sample of the project is being deleted from the data file (IsDeleted): the close that
    // follows asks nothing. deletionFailed undoes it when nothing was deleted.
    void markDeleting() { m_deleted = true; }
    void deletionFailed() { m_deleted = false; }
    // When the sheet has been edited, the visible group that holds the cell kept in the scroll
    // bar's tag (the first cell for a tag that names none) goes into the table, and the sheet no
    // longer counts as edited.
    void takeEdits();
    // A number file's sample numbers are in the table: LineCount becomes lineCount, the sheet is
    // changed when changed says so, the scroll bar follows and the three visible groups are drawn
    // again (unless a redraw is running); the sheet counts as edited afterwards.
    void numbersImported(int lineCount, bool changed);

    // Operator input. Each edit goes through SheetField::filterEdit; the filtered text is returned
    // and, when it differs from the model's text, also sent out by
    // cellTextChanged/fieldTextChanged.
    QString editCell(int i, const QString &text);
    QString editField(int field, const QString &text); // GCBHText or DateText
    // The Click of Combo1 and Combo2 after the operator (or code) chose an entry.
    void selectStage(int index);
    void selectParallelCount(int index);
    // Change of VScroll1: Value set (clamped to 0 .. max(Max, 0)); the view reloads when it moved.
    void setScrollValue(int value);
    // GotFocus of a field. Idempotent, so the window may report a focus the model moved itself.
    void gotFocus(int field);
    // A control that is none of the fields (a box-number entry of the density sheet) took the
    // focus: no field is drawn blue until a field gets the focus again.
    void focusOutsideFields();
    // KeyPress of the form, before the field sees the key: 10 (Ctrl+Enter) toggles the read-out
    // window and goes on, 19 (Ctrl+S) stores, 43 ("+") moves on. True when the key is dropped.
    bool formKeyPress(int code);
    // Enter (13) in a field; the key itself is always dropped.
    EnterResult enterPressed(int field);
    // The next (or previous) field in the tab order that is shown and enabled, wrapping round.
    int nextTabStop(int from) const;
    int previousTabStop(int from) const;
    bool isTabStop(int field) const;

    // Sheet operations as the form names them.
    void MoveFocus(int v, int g); // visible group v = 1..3 shows group g (counted from 1)
    void SSS(int i);              // cell i into the table
    bool NotNull(int v) const;    // visible group v = 1..3 holds any text
    void IsShowVScroll();
    void ShowLine();
    void IsAddNewLine();
    void ShiTuEnabled(bool b);
    void GanTuEnabled(bool b);
    void RuTuShenDuShowed(bool b);
    void GanTuShowed(bool b);
    void BianHaoDrop();
    void reload(); // the Change of VScroll1
    // Sets cell i's text from code, running its Change when the text differs.
    void setCellText(int i, const QString &text);
    // Numbers a run of sample numbers and a run of box numbers from the shared TuFrom..TuTo and
    // HeFrom..HeTo (groups counted from 1; a run is off unless both ends are other than 0), each
    // continuing the number in its first group; then shows the first group and takes the runs'
    // groups into use. A refused run is told through the prompter and numbers nothing.
    void Add(Prompter &prompter);

    // Weighing. CY starts a request for mass cell i, bound to the table place the cell shows.
    void CY(int i);
    std::optional<WeighingTarget> pendingWeighing() const { return m_pending; }
    // The balance's accepted value, already in the balance's decimals.
    void acceptReading(const QString &formatted);
    // No value within the time-out: the requesting place is emptied.
    void readingTimedOut();
    // The port could not be opened or written: the cell gets back the text it had.
    void readingFailed();

Q_SIGNALS:
    void cellTextChanged(int i, const QString &text);
    void cellShownChanged(int i, bool shown);
    void cellEnabledChanged(int i, bool enabled);
    void serialLabelChanged(int v, const QString &text);
    void fieldTextChanged(int field, const QString &text); // GCBHText, DateText
    void stageChanged(int index);
    void parallelCountChanged(int index);
    void scrollChanged(); // Max, Value or visibility
    void deleteButtonShownChanged(bool shown);
    void coloursChanged(); // blueField() changed
    // The model moved the focus (and ran its GotFocus); the window focuses the field's widget.
    void focusRequested(int field);
    // Key presses a handler sends: the window delivers them after the handler has ended.
    void tabRequested();
    void endRequested();
    // The text of the field in use, for the read-out window while it is visible.
    void mirrored(const QString &text);
    void readOutToggleRequested();
    // A request starts for cell i (or a waiting one moves to it): open the port, send the command.
    void weighingRequested(int cell);
    // The waiting request no longer has a place: the operator typed over its cell, or the sheet
    // closed. Stop the request; a value that still comes is ignored.
    void weighingCancelled();

private:
    void resetGrid();
    void setCellShown(int i, bool shown);
    void setCellEnabled(int i, bool enabled);
    void setLabel(int v, const QString &text);
    void setField(int field, const QString &text);
    void fieldChange(int field);
    void cellChange(int i);
    void setScrollMax(int max);
    void setScrollVisible(bool visible);
    void moveFocusTo(int field);
    void setBlue(int field);
    void applyParallelCount();
    void applyStage();
    int labelNumber(int v) const;
    bool growthAllowed() const;
    void growAtTable(int group);
    void restorePending();
    // The visible group that holds the cell goes into the table.
    void takeGroupOf(int cell);
    // The three visible groups drawn from the table at the scroll position; the focus record
    // follows the group now shown at the focused cell.
    void drawVisibleGroups();
    void focusFollowsView(bool redrawn);
    void finishWeighing(const QString &text, bool timedOut);
    int pendingCell() const;
    void redrawCell(int i, const QString &text);
    static QString &fieldOf(SJItem &item, int column);
    static const QString &fieldOf(const SJItem &item, int column);

    TongYongBianLiang &m_state;
    const TestKindInfo &m_kind;
    SJTable m_table;
    std::array<Cell, CellCount> m_cells;
    std::array<QString, 3> m_labels;
    QString m_gcbh;
    QString m_date;
    int m_stage = -1;
    int m_parallel = -1;
    int m_scrollMax = -1;
    int m_scrollValue = 0;
    bool m_scrollVisible = false;
    QString m_scrollTag;
    bool m_deleteShown = false;
    int m_blue = SheetField::None;
    int m_focus = SheetField::None;
    BalanceSettings m_balance;
    QString m_commSettings;
    std::optional<WeighingTarget> m_pending;
    bool m_fromCatalogue = false;
    bool m_dirty = false;
    bool m_filling = false;
    bool m_edited = false;
    bool m_rebuilding = false;
    int m_focusIndex = 0;
    bool m_deleted = false;
    // Cell texts changed by redraws so far; tells whether a redraw changed any.
    quint64 m_cellRedraws = 0;
    std::function<bool()> m_connected;
    std::function<void()> m_store;
    std::function<void()> m_afterReload;
};
