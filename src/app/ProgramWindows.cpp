#include "ProgramWindows.h"

#include "MainForm.h"
#include "RestoreDataBaseForm.h"
#include "SelectGongCheng.h"
#include "SheetCommands.h"
#include "SheetOpener.h"

ProgramWindows::ProgramWindows(MainForm &form)
    : m_form(&form)
{
    const QPointer<MainForm> main(&form);
    SelectGongCheng::Hooks hooks;
    hooks.openSheet = [this](int kind) {
        return openSheet(kind);
    };
    hooks.balanceConnected = [main] {
        return main && main->currentBalanceConnected();
    };
    hooks.restoreMainWindow = [main] {
        if (main)
            main->showNormal();
    };
    hooks.enableKindButtons = [main] {
        if (main)
            main->setCommandEnabled(true);
    };
    hooks.openRestoreWindow = [this, main] {
        RestoreDataBaseForm::open(*m_selection, [main](bool enabled) {
            if (main)
                main->setEnabled(enabled);
        });
    };
    m_selection = std::make_unique<SelectGongCheng>(std::move(hooks));

    form.setKindOpener([this](int) { showSelection(); });
    SheetOpener::installCloseGuard(form);
}

ProgramWindows::~ProgramWindows()
{
    if (m_form)
        m_form->setKindOpener({});
}

void ProgramWindows::showSelection()
{
    // A window still shown, after a sheet deleted a sample and gave the main window its buttons
    // back, lists the kind it was opened for; it reads the catalogue of the kind now chosen.
    if (m_selection->isVisible())
        m_selection->RefreshMe();
    m_selection->open(m_form);
}

bool ProgramWindows::openSheet(int kind)
{
    if (!m_form)
        return true;
    // A sheet that deleted a sample shows the window and has it read the catalogue again: a
    // hidden window reads it when shown, and once more for the refresh. The main window, which
    // the sheet's closing brings back right after, comes back first: the selection window, the
    // last one shown, stays in front of it and active.
    const QPointer<SelectGongCheng> window(m_selection.get());
    const QPointer<MainForm> main(m_form);
    SheetCommands::Loading loading = SheetCommands::Loading::Loaded;
    SheetOpener::openSheet(
            *m_form, kind,
            [window, main] {
                if (main)
                    main->showNormal();
                if (!window)
                    return;
                window->open(main);
                window->RefreshMe();
            },
            m_selection.get(), &loading);
    return loading != SheetCommands::Loading::CatalogueChanged;
}
