#pragma once

#include "CatalogueGrid.h"
#include "Command.h"
#include "MainForm.h"
#include "ProgramFolder.h"
#include "ScriptedPrompter.h"
#include "SelectGongCheng.h"
#include "SheetWindows.h"
#include "TestKinds.h"

#include <QFile>
#include <QTest>

// The operator's way to a sheet: the main window's test-kind button, then the project selection
// window's "新建" or a double click on a project.
namespace SelectionSteps {

// Records a failed check in the running test; true when the check held.
inline bool check(bool ok, const char *what, const char *file, int line)
{
    return QTest::qVerify(ok, what, "", file, line);
}
#define SELECTION_CHECK(ok) SelectionSteps::check((ok), #ok, __FILE__, __LINE__)

// Press, release, double click and release on a project's row, as the pointer makes them.
inline void doubleClickRow(CatalogueGrid *grid, int row)
{
    const QPoint at = grid->visualItemRect(grid->item(row, CatalogueGrid::CountColumn)).center();
    QWidget *viewport = grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// The main window's button of a kind shows the selection window of that kind; for a kind without
// a data file the window says so first. The prompter, empty before, is emptied after.
inline bool showSelection(MainForm &form, SelectGongCheng &selection, ScriptedPrompter &prompter,
                          int kind)
{
    const TestKindInfo &info = TestKinds::kind(kind);
    const bool hasFile = QFile::exists(ProgramFolder::file(info.dataFile()));
    if (!hasFile)
        prompter.answer(Prompter::Answer::Ok);
    QTest::mouseClick(form.Command2(kind), Qt::LeftButton);
    bool ok = SELECTION_CHECK(selection.isVisible());
    ok = SELECTION_CHECK(prompter.asked().size() == (hasFile ? 0 : 1)) && ok;
    if (!hasFile && !prompter.asked().isEmpty())
        ok = SELECTION_CHECK(prompter.asked().first().text ==
                             info.testKind + QString::fromUtf8("库文件为空！")) &&
             ok;
    prompter.clear();
    return ok;
}

// Then "新建", after the access word when the balance is not connected: the new project's sheet,
// shown and active, with the selection window gone; nullptr when that failed (the test has
// failed). The prompter is emptied after.
inline SheetWindow *openNew(MainForm &form, SelectGongCheng &selection, ScriptedPrompter &prompter,
                            int kind)
{
    if (!showSelection(form, selection, prompter, kind))
        return nullptr;
    if (!form.currentBalanceConnected())
        QTest::keyClicks(selection.Grid(), QStringLiteral("tamo"));
    QTest::mouseClick(selection.Create(), Qt::LeftButton);
    SheetWindow *sheet = SheetWindows::existing(kind);
    if (!SELECTION_CHECK(sheet && QTest::qWaitForWindowActive(sheet)) ||
        !SELECTION_CHECK(!selection.isVisible()) || !SELECTION_CHECK(prompter.asked().isEmpty()))
        return nullptr;
    prompter.clear();
    return sheet;
}

} // namespace SelectionSteps
