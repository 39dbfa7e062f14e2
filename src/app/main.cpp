#include "MainForm.h"
#include "Prompter.h"
#include "QtPrompter.h"
#include "SheetOpener.h"
#include "WindowLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the main window's close box, or a refusal to set the balances up, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Standard buttons read 是/否/确定/取消.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    WindowLook::installFontSubstitutes();
    QApplication::setFont(WindowLook::songFont(9));

    QtPrompter prompter;
    Prompter::setCurrent(&prompter);

    MainForm form;
    SheetOpener::install(form);
    form.LoadMe();
    if (form.ended())
        return 0;
    if (!form.settingsMissing())
        form.show();
    return QApplication::exec();
}
