#include "DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool DesktopLauncher::startProgram(const QString &program, const QString &file)
{
    // The file name goes to the program as one argument, whatever blanks or shell characters it
    // holds: no shell sees it.
    return QProcess::startDetached(program, {file});
}

bool DesktopLauncher::openWithDesktop(const QString &file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
