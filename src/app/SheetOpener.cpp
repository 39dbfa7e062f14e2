#include "SheetOpener.h"

#include "MainForm.h"
#include "SheetWindows.h"

#include <QCheckBox>
#include <QPointer>

namespace SheetOpener {

SheetLinks linksFor(MainForm &form, std::function<void()> selectAgain)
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
    links.endProgram = [main] {
        if (main)
            main->endProgram();
    };
    return links;
}

SheetWindow *openSheet(MainForm &form, int kind, std::function<void()> selectAgain)
{
    return SheetWindows::open(kind, linksFor(form, std::move(selectAgain)));
}

void installCloseGuard(MainForm &form)
{
    form.setCloseGuard([] { return SheetWindows::closeAll(); });
}

void install(MainForm &form)
{
    form.setKindOpener([&form](int kind) { SheetWindows::openNew(kind, linksFor(form)); });
    installCloseGuard(form);
}

} // namespace SheetOpener
