#pragma once

#include "WindowPrompter.h"

#include <QWidget>

#include <array>
#include <functional>

class Command;
class Prompter;
class QCheckBox;
class SelectGongCheng;
struct TestKindInfo;

// The restore window "恢复备份数据库": puts the data files of the ticked kinds back to their
// snapshots, the copies taken before the last merge or project deletion.
class RestoreDataBaseForm : public QWidget
{
    Q_OBJECT
public:
    // What the window does to the windows around it.
    struct Hooks
    {
        // Reads the project selection window's catalogue again, after each restore.
        std::function<void()> refreshSelection;
        // Enables the project selection window and the main window again, when this one closes.
        std::function<void()> enableWindows;
    };

    // A top-level tool window of its own: it must stay usable while the windows that opened it
    // are disabled. It deletes itself when it closes. Its messages belong to it and go to the
    // given prompter.
    RestoreDataBaseForm(Hooks hooks, Prompter &prompter);
    explicit RestoreDataBaseForm(Hooks hooks);

    // The double click on the project selection window's background: disables that window and,
    // through setMainWindowEnabled(false), the main window, shows the restore window centred on
    // the screen, active and kept with the selection window by the window manager, and prepares
    // its boxes. Closing it enables both again. While it is open, activating the selection
    // window brings the restore window forward. Returns the open window.
    static RestoreDataBaseForm *open(SelectGongCheng &selection,
                                     std::function<void(bool enabled)> setMainWindowEnabled);

    // Enables the boxes of the kinds that have a snapshot and unticks all six.
    void ChuShiHua();

    QCheckBox *Check1(int index) const { return m_checks.at(size_t(index)); } // 0..5
    Command *Command1() const { return m_command1; } // "恢复备份数据"

    // The kind whose box has this index.
    static const TestKindInfo &kindOfBox(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // "恢复备份数据": restores each ticked kind in box order, then closes once one was restored.
    void command1Click();

    Hooks m_hooks;
    WindowPrompter m_prompter;
    std::array<QCheckBox *, 6> m_checks{};
    Command *m_command1 = nullptr;
};
