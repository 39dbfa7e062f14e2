#pragma once

#include <QString>

// Starts another program on a file, outside this one: a named program with the file as its one
// argument, never through a shell, or the desktop's default application for the file.
class FileLauncher
{
public:
    virtual ~FileLauncher() = default;

    // False when the program could not be started.
    virtual bool startProgram(const QString &program, const QString &file) = 0;
    // False when the desktop has no application for the file or could not start it.
    virtual bool openWithDesktop(const QString &file) = 0;

    // Opens a file in the workstation's editor: cfg/Workstation.ini's [Editor] Program when it is
    // set, else the desktop's default application for the file.
    bool openInEditor(const QString &file);
    // The program [Editor] Program names: an absolute path as it stands; a relative one from the
    // program folder, as is a bare name of a file there; any other bare name is looked up on the
    // search path when it starts. Empty when none is set.
    static QString editorProgram();

    // The launcher the windows use; the program installs the desktop's. Without one installed
    // nothing is started.
    static FileLauncher &current();
    static void setCurrent(FileLauncher *launcher);
};
