#pragma once

#include "SheetWindow.h"

#include <functional>

class MainForm;

// Connects the main window and the sheets: the sheet reads the connection state and the two
// options from the main window and gives it back its buttons when it closes, a damaged data file
// ends the program through it, and the main window's close box closes the open sheets first.
namespace SheetOpener {

// selectAgain shows the project selection window and has it reload its catalogue; a sheet runs it
// after deleting a sample. The sheet opens centred on opener.
SheetLinks linksFor(MainForm &form, std::function<void()> selectAgain = {},
                    QWidget *opener = nullptr);
// Opens the sheet of a kind in the mode the shared state gives (SheetWindows::open); what the
// project selection window calls once it has set the mode. The sheet opens centred on opener;
// loading, when given, says why a sheet did not load.
SheetWindow *openSheet(MainForm &form, int kind, std::function<void()> selectAgain = {},
                       QWidget *opener = nullptr, SheetCommands::Loading *loading = nullptr);
// The main window's close box asks every open sheet's close question first and keeps the program
// running while a sheet stays open.
void installCloseGuard(MainForm &form);

} // namespace SheetOpener
