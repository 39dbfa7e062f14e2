/*
 * Wraps ProjectSelection, which holds the window's rules, in its widgets and turns grid double
 * clicks, button clicks and typed keys into its calls. Every load, whether from open, RefreshMe, a
 * refused sheet or a deletion, goes through loadSteps. Begin asks the selection whether the sheet
 * may open and calls the hooks for the answer. closeEvent then uses the flags left by the
 * selection to choose the main-window hooks. Keys typed anywhere in the window reach keyTyped,
 * through the event filter on the controls or through keyPressEvent on the window itself.
 */
#include "SelectGongCheng.h"

#include "CatalogueGrid.h"
#include "Command.h"
#include "Prompter.h"
#include "SelectTexts.h"
#include "TaskBar.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"
#include "WindowPlace.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

using WindowLook::twips;
using WindowLook::twipsRect;

SelectGongCheng::SelectGongCheng(Hooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_hooks(std::move(hooks))
    , m_state(TongYongBianLiang::instance())
    , m_selection(m_state, m_prompter)
{
    setObjectName(QStringLiteral("SelectGongCheng"));
    setWindowTitle(SelectTexts::caption());
    setFixedSize(twips(8295), twips(6810));
    WindowLook::dressForm(this, 9);
    TaskBar::keepOff(this);

    m_grid = new CatalogueGrid(this);
    m_grid->setGeometry(twipsRect(0, 600, 8295, 6255));
    connect(m_grid, &CatalogueGrid::DblClick, this, &SelectGongCheng::openProject);

    m_command1 =
            WindowLook::command(this, QStringLiteral("Command1"), SelectTexts::deleteProject());
    m_command1->setGeometry(twipsRect(120, 120, 975, 375));
    connect(m_command1, &Command::Click, this, &SelectGongCheng::deleteProject);

    m_create = WindowLook::command(this, QStringLiteral("Create"), SelectTexts::newProject());
    m_create->setGeometry(twipsRect(6960, 120, 1095, 375));
    connect(m_create, &Command::Click, this, &SelectGongCheng::newProject);

    setTabOrder(m_grid, m_command1);
    setTabOrder(m_command1, m_create);
    // The filter sees key presses on each control before the control does.
    for (QWidget *control : {static_cast<QWidget *>(m_grid), static_cast<QWidget *>(m_command1),
                             static_cast<QWidget *>(m_create)})
        control->installEventFilter(this);
}

void SelectGongCheng::open(const QWidget *opener)
{
    // A window already shown is only brought forward; its catalogue is not read again.
    if (!isVisible()) {
        loadSteps();
        WindowPlace::centre(this, opener);
        show();
        m_grid->setFocus();
    }
    raise();
    activateWindow();
}

void SelectGongCheng::RefreshMe()
{
    loadSteps();
}

void SelectGongCheng::loadSteps()
{
    // startLoad sets DataPath before ReadFile reads it, and the grid is cleared before entries are
    // shown; endLoad comes last, so the kind buttons are re-enabled on close unless a sheet is
    // chosen.
    m_selection.startLoad();
    ChuShiHuaGrid();
    ReadFile();
    ShowML();
    // Delete is shown only when the grid has a row beyond its heading.
    m_command1->setVisible(m_grid->rowCount() > 1);
    m_selection.endLoad();
}

void SelectGongCheng::ChuShiHuaGrid()
{
    m_grid->ChuShiHuaGrid();
}

void SelectGongCheng::ReadFile()
{
    m_selection.ReadFile();
}

void SelectGongCheng::ShowML()
{
    const QList<MLItem> entries = m_selection.ShowML();
    // With no catalogue the cleared grid stays empty.
    if (!m_selection.NoCatalogue)
        m_grid->showEntries(entries);
}

void SelectGongCheng::openProject()
{
    const int row = m_grid->currentRow();
    const ProjectSelection::Opening opening = m_selection.openProject(
            row, m_grid->rowCount(), m_grid->text(row, CatalogueGrid::KindColumn),
            m_grid->text(row, CatalogueGrid::CountColumn));
    if (opening == ProjectSelection::Opening::Open)
        Begin();
}

void SelectGongCheng::newProject()
{
    m_selection.newProject(m_grid->currentRow(), m_grid->rowCount());
    Begin();
}

void SelectGongCheng::Begin()
{
    // An empty balanceConnected hook counts as not connected.
    const bool connected = m_hooks.balanceConnected && m_hooks.balanceConnected();
    switch (m_selection.Begin(connected)) {
    case ProjectSelection::Start::Nothing:
        return;
    case ProjectSelection::Start::Refused:
        // A refused new project restores the main window now, then closes with the kind buttons
        // set to be enabled.
        if (m_hooks.restoreMainWindow)
            m_hooks.restoreMainWindow();
        break;
    case ProjectSelection::Start::Open:
        // kind() has a value here, since Begin returns Nothing otherwise; an empty openSheet hook
        // still lets the window close.
        if (m_hooks.openSheet && !m_hooks.openSheet(*m_selection.kind())) {
            // The operator chooses again from the catalogue as the data file holds it now.
            loadSteps();
            return;
        }
        break;
    }
    close();
}

void SelectGongCheng::deleteProject()
{
    // After a deletion, and when the catalogue had changed, the grid shows the file as it is now.
    const ProjectSelection::Deletion deletion = m_selection.deleteProject(m_grid->currentRow());
    // NotDone and Failed leave the grid as it is.
    if (deletion == ProjectSelection::Deletion::Deleted ||
        deletion == ProjectSelection::Deletion::Changed)
        loadSteps();
}

bool SelectGongCheng::keyTyped(QKeyEvent *event)
{
    // Tab moves the focus between the controls and is not typed.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    // Each character of the key's text goes to the selection; characters after an Enter in the
    // same text are dropped.
    const QString text = event->text();
    for (const QChar character : text) {
        if (m_selection.keyTyped(character) == ProjectSelection::Key::Enter) {
            newProject();
            // TypedKeys is cleared only after newProject, so Begin can still compare it with the
            // access word.
            m_selection.TypedKeys.clear();
            return true;
        }
    }
    return false;
}

bool SelectGongCheng::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter is used up; every other key also reaches the control.
    if (event->type() == QEvent::KeyPress)
        return keyTyped(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

void SelectGongCheng::keyPressEvent(QKeyEvent *event)
{
    // A key that a control let through has been seen by the event filter already.
    const QWidget *focused = focusWidget();
    // Only keys that arrive with the focus on the window itself go through keyTyped; the rest get
    // QWidget's default handling.
    if ((focused && focused != this) || !keyTyped(event))
        QWidget::keyPressEvent(event);
}

void SelectGongCheng::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_hooks.openRestoreWindow)
        return;
    // The window is disabled before the restore window opens; that window's hook enables it again
    // when it closes.
    setEnabled(false);
    m_hooks.openRestoreWindow();
}

void SelectGongCheng::closeEvent(QCloseEvent *event)
{
    // The close is always accepted; the flags left by the last load, openProject, newProject or
    // Begin choose which hooks run.
    if (m_selection.RestoreMainOnClose && m_hooks.restoreMainWindow)
        m_hooks.restoreMainWindow();
    if (m_selection.EnableKindsOnClose && m_hooks.enableKindButtons)
        m_hooks.enableKindButtons();
    event->accept();
}
