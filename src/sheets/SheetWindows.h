#pragma once

#include "SheetWindow.h"

// The open sheet windows, at most one per kind: opening a sheet in the mode the project selection
// window chose, finding it, and closing them all when the program ends.
namespace SheetWindows {

// The open sheet of a kind, or nullptr.
SheetWindow *existing(int kindNumber);

// Opens the sheet of a kind in the mode the shared state gives, as the project selection window
// sets it before the call:
// - IsNewGongCheng, IsModify and GongChengState: a new project (true, false, "原始"), one to
//   continue (false, false, "原始") or one to modify (false, true, "修改");
// - for an existing project GongChengML, whose entry MLIndex names the project, and
//   GongChengIndex and GongChengCount, its place in the catalogue and the number of projects
//   (which the load sets again from the data file as it finds it).
// The sheet loads before it is shown; an open sheet of that kind is only raised. nullptr when the
// sheet did not load (loading, when given, says why): the kind's data file is damaged (its message
// has been shown and links.endProgram has ended the program), or it no longer holds the project
// chosen (the operator has been told); no file changed and no window ran its closing steps.
SheetWindow *open(int kindNumber, SheetLinks links, SheetCommands::Loading *loading = nullptr);
// Opens a new project of a kind: the shared mode set to a new project (beginNewProject, the
// catalogue place kept as it is), then open().
SheetWindow *openNew(int kindNumber, SheetLinks links);
// Closes every open sheet, each after its close question; false when one stays open (a store
// answered at its question failed).
bool closeAll();

} // namespace SheetWindows
