#include "DesktopLauncher.h"
#include "MainForm.h"
#include "ProgramFolder.h"
#include "ProgramIcon.h"
#include "ProgramLock.h"
#include "ProgramWindows.h"
#include "Prompter.h"
#include "QtPrompter.h"
#include "WindowLanguage.h"
#include "WindowLook.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the main window's close box, or a refusal to set the balances up, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon::icon());

    // Standard buttons read 是/否/确定/取消, and the file dialogs speak Chinese. Without Qt's
    // translation installed they speak English, and the program works all the same.
    WindowLanguage::install();
    WindowLook::installFontSubstitutes();
    QApplication::setFont(WindowLook::songFont(9));

    QtPrompter boxes;
    Prompter::setCurrent(&boxes);

    DesktopLauncher launcher;
    FileLauncher::setCurrent(&launcher);

    // A second copy on the same program folder ends before its first file step.
    const std::unique_ptr<ProgramLock> lock =
            ProgramLock::takeOrRefuse(ProgramFolder::path(), boxes);
    if (!lock)
        return 1;

    MainForm form;
    // After the prompter: the project selection window keeps the prompter current when it is made.
    ProgramWindows windows(form);
    form.LoadMe();
    if (form.ended())
        return 0;
    if (!form.settingsMissing())
        form.show();
    return QApplication::exec();
}
