#include "SheetOpener.h"

#include "MainForm.h"

#include <QCheckBox>
#include <QPointer>

namespace SheetOpener {

SheetLinks linksFor(MainForm &form)
{
    QPointer<MainForm> main(&form);
    SheetLinks links;
    links.balanceConnected = [main] {
        return main && main->currentBalanceConnected();
    };
    links.dropEmptyGroups = [main] {
        return main && main->Check2()->isChecked();
    };
    links.closed = [main] {
        if (!main)
            return;
        main->showNormal();
        main->setCommandEnabled(true);
    };
    return links;
}

void install(MainForm &form)
{
    form.setKindOpener([&form](int kind) { SheetWindow::openNew(kind, linksFor(form)); });
}

} // namespace SheetOpener
