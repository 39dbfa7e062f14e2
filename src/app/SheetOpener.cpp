#include "SheetOpener.h"

#include "MainForm.h"
#include "SheetWindows.h"

#include <QCheckBox>
#include <QPointer>

namespace SheetOpener {

SheetLinks linksFor(MainForm &form, std::function<void()> selectAgain, QWidget *opener)
{
    QPointer<MainForm> main(&form);
    SheetLinks links;
    links.balanceConnected = [main] {
        return main && main->currentBalanceConnected();
    };
    links.dropEmptyGroups = [main] {
        return main && main->Check2()->isChecked();
    };
    links.remindToSave = [main] {
        return main && main->Check1()->isChecked();
    };
    links.closed = [main] {
        if (!main)
            return;
        main->showNormal();
        main->setCommandEnabled(true);
    };
    links.selectAgain = std::move(selectAgain);
    links.opener = opener;
    links.endProgram = [main] {
        if (main)
            main->endProgram();
    };
    return links;
}

SheetWindow *openSheet(MainForm &form, int kind, std::function<void()> selectAgain, QWidget *opener,
                       SheetCommands::Loading *loading)
{
    return SheetWindows::open(kind, linksFor(form, std::move(selectAgain), opener), loading);
}

void installCloseGuard(MainForm &form)
{
    form.setCloseGuard([] { return SheetWindows::closeAll(); });
}

} // namespace SheetOpener
