#pragma once

#include "SheetWindow.h"

class MainForm;

// Connects the main window and the sheets: the test-kind buttons open a sheet, and the sheet
// reads the connection state and the store option from the main window and gives it back its
// buttons when it closes.
namespace SheetOpener {

SheetLinks linksFor(MainForm &form);
// The main window's test-kind button k opens a new project of kind k.
void install(MainForm &form);

} // namespace SheetOpener
