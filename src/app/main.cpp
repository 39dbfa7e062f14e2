#include "DesktopLauncher.h"
#include "MainForm.h"
#include "ProgramFolder.h"
#include "ProgramIcon.h"
#include "ProgramLock.h"
#include "Prompter.h"
#include "QtPrompter.h"
#include "SheetOpener.h"
#include "UnattendedPrompter.h"
#include "WindowLook.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the main window's close box, or a refusal to set the balances up, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon::icon());

    // Standard buttons read 是/否/确定/取消.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    WindowLook::installFontSubstitutes();
    QApplication::setFont(WindowLook::songFont(9));

    QtPrompter boxes;
    UnattendedPrompter unattended;
    if (qEnvironmentVariableIsSet(UnattendedPrompter::Variable))
        Prompter::setCurrent(&unattended);
    else
        Prompter::setCurrent(&boxes);

    DesktopLauncher launcher;
    FileLauncher::setCurrent(&launcher);

    // Two copies storing into one data file would each replace the other's rewrite, so a second
    // copy on the same folder ends before its first file step. Where the lock file cannot be
    // opened at all (a folder nothing can be written to), the program starts as before.
    const ProgramLock lock(ProgramFolder::path());
    if (lock.state() == ProgramLock::State::HeldByOther) {
        Prompter::current().tell(u"提示"_s,
                                 u"程序已经在文件夹 %1 中运行，不能再运行一个。"_s.arg(
                                         QDir::toNativeSeparators(ProgramFolder::path())),
                                 Prompter::Icon::Information);
        return 1;
    }

    MainForm form;
    SheetOpener::install(form);
    form.LoadMe();
    if (form.ended())
        return 0;
    if (!form.settingsMissing())
        form.show();
    return QApplication::exec();
}
