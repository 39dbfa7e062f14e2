#include "SheetWindows.h"

#include "TestKinds.h"
#include "TongYongBianLiang.h"

#include <QPointer>

#include <array>

namespace {
std::array<QPointer<SheetWindow>, TestKinds::Count> openSheets;

bool isKind(int kindNumber)
{
    return kindNumber >= 0 && kindNumber < TestKinds::Count;
}
} // namespace

namespace SheetWindows {

SheetWindow *existing(int kindNumber)
{
    if (!isKind(kindNumber))
        return nullptr;
    // A closed sheet waits for its deletion until the event loop runs; it is open no more.
    SheetWindow *sheet = openSheets.at(static_cast<size_t>(kindNumber));
    return sheet && !sheet->unloaded() ? sheet : nullptr;
}

SheetWindow *open(int kindNumber, SheetLinks links, SheetCommands::Loading *loading)
{
    if (loading)
        *loading = SheetCommands::Loading::Loaded;
    if (!isKind(kindNumber))
        return nullptr;
    if (SheetWindow *open = existing(kindNumber)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto *sheet = new SheetWindow(kindNumber, std::move(links));
    const SheetCommands::Loading loaded = sheet->load();
    if (loading)
        *loading = loaded;
    if (loaded != SheetCommands::Loading::Loaded) {
        // Never shown, and gone without its closing steps.
        delete sheet;
        return nullptr;
    }
    openSheets.at(static_cast<size_t>(kindNumber)) = sheet;
    sheet->showLoaded();
    return sheet;
}

SheetWindow *openNew(int kindNumber, SheetLinks links)
{
    if (isKind(kindNumber) && !existing(kindNumber))
        TongYongBianLiang::instance().beginNewProject();
    return open(kindNumber, std::move(links));
}

bool closeAll()
{
    for (int k = 0; k < TestKinds::Count; ++k) {
        SheetWindow *sheet = existing(k);
        if (sheet && !sheet->close())
            return false;
    }
    return true;
}

} // namespace SheetWindows
