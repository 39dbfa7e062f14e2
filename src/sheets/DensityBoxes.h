#pragma once

#include "HanShuiTransfer.h"
#include "HeHaoTable.h"

#include <QObject>
#include <QString>

#include <array>

class Prompter;
class SheetCommands;
class SheetModel;
class TongYongBianLiang;

// The density sheet's marking of sample groups for the water-content test, without widgets: the
// box-number table HeHao, the 18 entries beside the grid rows (Text2), the 18 read-outs of the
// ring + soil mass / 60 (Label5) and the three tick boxes (Check1), one per visible group.
// Entry k belongs to visible group k / 6, row k % 6. The entries follow their groups through
// every view reload (SyncHeHao); the marked groups go to the water-content file at each store.
class DensityBoxes : public QObject
{
    Q_OBJECT
public:
    static constexpr int EntryCount = 18;
    static constexpr int VisibleGroups = 3;

    struct Entry
    {
        QString text;
        bool shown = false;
    };
    struct ReadOut
    {
        QString text;
        bool shown = false;
    };

    // Hooks itself into the model's view reload and the commands' store; the transfer asks its
    // questions through the commands' prompter. state gives IsNewGongCheng and MsgAnswer to the
    // transfer.
    DensityBoxes(SheetModel &model, SheetCommands &commands, TongYongBianLiang &state,
                 QObject *parent = nullptr);

    HeHaoTable &HeHao() { return m_heHao; }
    const HeHaoTable &HeHao() const { return m_heHao; }
    // The first visible group when the entries were last loaded from HeHao.
    int HeHaoTop() const { return m_heHaoTop; }
    // The sheet loads or closes: every row of HeHao holds the placeholder, HeHaoTop 0, no entry or
    // read-out shown, no box ticked.
    void reset();

    const Entry &entry(int k) const { return m_entries.at(static_cast<size_t>(k)); }
    const ReadOut &readOut(int k) const { return m_readOuts.at(static_cast<size_t>(k)); }
    bool ticked(int g) const { return m_ticks.at(static_cast<size_t>(g)); }

    // Sets tick box g; when its value changes its Click runs, as for the operator's click.
    void setTicked(int g, bool ticked);
    // The operator ticks or unticks box g: as setTicked, and the sheet is changed (IsDirty), so
    // that closing asks whether to store and the marks reach the water-content file.
    void clickTick(int g, bool ticked);
    // Double-click on grid cell i: the entries of its group are reset, and in a marked group the
    // entry of the cell's row (a row in use) is shown and takes the focus. A box number thrown
    // away makes the sheet changed.
    void cellDoubleClicked(int i);
    // Entry k takes the focus: a single blank or the placeholder is emptied.
    void entryGotFocus(int k);
    // The operator changed entry k; returns the text as the entry keeps it (SheetField's filter).
    // A text that differs makes the sheet changed.
    QString editEntry(int k, const QString &text);
    // Stores the entries into HeHao at HeHaoTop and loads those of the groups now visible.
    void SyncHeHao();
    // The transfer that ends a density store.
    HanShuiTransfer::Result SaveAsHanShui();

    // Ring + soil mass / 60 with two decimals, from the number at the start of the cell's text.
    static QString readOutText(const QString &massText);

Q_SIGNALS:
    void entryTextChanged(int k, const QString &text);
    void entryShownChanged(int k, bool shown);
    // The model gives entry k the focus; the window focuses its widget.
    void entryFocusRequested(int k);
    void readOutChanged(int k);
    void tickChanged(int g, bool ticked);
    // The entry's text for the read-out window, while it is visible.
    void mirrored(const QString &text);

private:
    void tickClick(int g);
    // Entry k holds a box number: neither empty nor the placeholder.
    bool holdsBoxNumber(int k) const;
    void setEntryText(int k, const QString &text);
    void setEntryShown(int k, bool shown);
    void setReadOut(int k, const QString &text, bool shown);
    double parallelCount() const;

    SheetModel &m_model;
    TongYongBianLiang &m_state;
    Prompter &m_prompter;
    HeHaoTable m_heHao;
    int m_heHaoTop = 0;
    std::array<Entry, EntryCount> m_entries;
    std::array<ReadOut, EntryCount> m_readOuts;
    std::array<bool, VisibleGroups> m_ticks{};
};
