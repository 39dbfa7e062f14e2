#pragma once

#include "MLItem.h"
#include "SampleMark.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class Prompter;
class QTimer;
class SheetModel;
class TongYongBianLiang;

// The life of an open sheet beyond its grid: loading its project in the mode the project selection
// window chose, the store with its messages, the close question, deleting a sample and the
// reminder to store.
//
// Message boxes run their own event loop, so a second store, a timer tick or a weighing can arrive
// while one is open; while a store, a deletion or a question of this sheet is open, no other store
// or deletion of the sheet starts and the sheet does not close.
class SheetCommands : public QObject
{
    Q_OBJECT
public:
    // What the commands need from the windows around the sheet.
    struct Links
    {
        // The main window's option "保存时去掉空数据" is ticked.
        std::function<bool()> dropEmptyGroups;
        // The main window's option "自动提示保存" is ticked.
        std::function<bool()> remindToSave;
        // Closes the sheet window; its close runs closing() and, when that agrees, unloaded().
        std::function<void()> closeSheet;
        // After a deletion: the project selection window is shown and reloads its catalogue.
        std::function<void()> selectAgain;
        // Ends the program at once, without the closing steps of any window.
        std::function<void()> endProgram;
    };

    // Every message box goes through prompter; the store's save-history copy is named after
    // clock's now.
    SheetCommands(SheetModel &model, TongYongBianLiang &state, Prompter &prompter,
                  const Clock &clock, Links links, QObject *parent = nullptr);

    // Runs after a store has written the data file and the kind's parallel-count slot, before
    // "已入库" (the density sheet's transfer to the water-content file). A text it returns says
    // what failed; it is shown titled "错误" after "已入库".
    void setAfterStoreHook(std::function<QString()> hook) { m_afterStore = std::move(hook); }

    enum class Loading {
        Loaded,
        // The data file is damaged: its message has been shown, the program has been ended.
        Damaged,
        // The data file no longer holds the project chosen (ProjectLoader): nothing was loaded,
        // the operator has been told that the catalogue has changed.
        CatalogueChanged,
    };
    // Loads the project in the mode the shared IsNewGongCheng and IsModify give: a new one with
    // the date today, or the catalogue entry GongChengML(MLIndex) from the kind's data file, whose
    // place there becomes GongChengIndex and GongChengCount (projectAt); then starts Timer2. The
    // balance must have been copied (SetComm) before. Unless Loaded, no file was changed and the
    // sheet must go without its closing steps.
    Loading load(const QString &today);

    // "存入数据库" (also Ctrl+S). True when the project was stored. A failed store says what failed
    // in a box titled "错误" and leaves the sheet changed; nothing starts while another command of
    // the sheet shows its messages.
    bool store();
    // The close question. False when the sheet must stay open: a store answered at the question
    // failed, or a command of the sheet is still showing its messages.
    bool closing();
    // The sheet has closed: the reminder stops, the model is emptied, the kind's auto-save file is
    // deleted.
    void unloaded();
    // "删除": on a sheet with unsaved changes first "数据已修改,是否保存？" (Yes stores, and a
    // failed store ends the deletion; No goes on without storing). Then the sample of the last
    // focused group leaves the data file after two questions; the project selection window comes
    // back and the sheet closes.
    void deleteSample();
    // One tick of Timer2: a second more since the last store, and every five minutes the reminder.
    void reminderTick();

    // The save reminder, 1000 ms, running from load to unload.
    QTimer *Timer2() const { return m_timer; }
    // A store, a deletion or a question of this sheet is showing its messages.
    bool busy() const { return m_busy; }
    // The samples the opened project holds in the data file; 0 for a new project.
    int storedSamples() const { return int(m_storedGroups.size()); }
    QString dataFile() const;
    // The prompter of the sheet's messages, also for what runs inside its store.
    Prompter &prompter() const { return m_prompter; }

private:
    enum class StoreEnd { NotStored, Stored, Closed };
    StoreEnd runStore();
    // The close question at "删除" on a changed sheet; false when the deletion must stop.
    bool storeBeforeDeleting();
    // The group holds a text in any of its fields.
    bool groupHoldsData(int group) const;

    SheetModel &m_model;
    TongYongBianLiang &m_state;
    Prompter &m_prompter;
    const Clock &m_clock;
    Links m_links;
    QTimer *m_timer = nullptr;
    bool m_busy = false;
    // The stored copy of the project, as the sheet last loaded or stored it: its catalogue line
    // (its position is the shared GongChengIndex) and its samples. A store or a deletion changes
    // the data file only where these are found again.
    MLItem m_storedLine;
    QList<SampleMark> m_storedMarks;
    // The sheet's group each of the project's samples in the data file was loaded from or last
    // stored from, in the file's order.
    QList<int> m_storedGroups;
    std::function<QString()> m_afterStore;
};
