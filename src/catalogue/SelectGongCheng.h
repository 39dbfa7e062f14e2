#pragma once

#include "ProjectSelection.h"
#include "WindowPrompter.h"

#include <QWidget>

#include <functional>

class CatalogueGrid;
class Command;
class TongYongBianLiang;

// The window between the main window and a test sheet: lists the projects of the chosen kind's
// data file, opens one to continue or modify it, starts a new one or deletes one. It is made once
// and closing only hides it, so its fields keep their values until it is opened again.
class SelectGongCheng : public QWidget
{
    Q_OBJECT
public:
    // What the window needs of the windows around it, given at start-up. A hook left empty does
    // nothing (balanceConnected: not connected).
    struct Hooks
    {
        // Loads and shows the sheet of a kind (0..5) in the mode set in the shared state. False
        // when the data file no longer holds the project chosen in the grid (the operator has been
        // told): no sheet opened, and the window reads the catalogue again and stays.
        std::function<bool(int kind)> openSheet;
        // The current balance's status label reads "已联机".
        std::function<bool()> balanceConnected;
        // The main window back from minimised to normal size.
        std::function<void()> restoreMainWindow;
        // The main window's six test-kind buttons enabled again.
        std::function<void()> enableKindButtons;
        // Disables the main window and shows the restore window; when that closes, it enables
        // the main window and this one again (RestoreDataBaseForm::open).
        std::function<void()> openRestoreWindow;
    };

    // Questions and messages belong to this window and go to the prompter installed at the time.
    explicit SelectGongCheng(Hooks hooks, QWidget *parent = nullptr);

    // Shows the window for the current TestKind, in front and active; a closed window reads the
    // catalogue first and opens centred on the opener (or the screen).
    void open(const QWidget *opener = nullptr);
    // Reads the catalogue again (after a sample was deleted, after a restore).
    void RefreshMe();
    void ChuShiHuaGrid();
    void ReadFile();
    void ShowML();
    // Opens the sheet of TestKind in the mode set, or refuses a new project without a balance.
    void Begin();

    // The grid's double click, "新建" (and Enter), "删除".
    void openProject();
    void newProject();
    void deleteProject();

    CatalogueGrid *Grid() const { return m_grid; }
    Command *Command1() const { return m_command1; }
    Command *Create() const { return m_create; }
    ProjectSelection &selection() { return m_selection; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadSteps();
    // Every character typed in the window, whichever of its controls has the focus. True when
    // the key was used up (Enter, which starts a new project).
    bool keyTyped(QKeyEvent *event);

    Hooks m_hooks;
    TongYongBianLiang &m_state;
    WindowPrompter m_prompter{this};
    ProjectSelection m_selection;
    CatalogueGrid *m_grid = nullptr;
    Command *m_command1 = nullptr;
    Command *m_create = nullptr;
};
