#pragma once

#include "FileLauncher.h"

// The launcher of the running program: a named program started detached with the file as its
// one argument, or the desktop's default application for the file.
class DesktopLauncher : public FileLauncher
{
public:
    bool startProgram(const QString &program, const QString &file) override;
    bool openWithDesktop(const QString &file) override;
};
