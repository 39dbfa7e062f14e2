#include "FileLauncher.h"

#include "ProgramFolder.h"
#include "RecordingFileLauncher.h"
#include "Workstation.h"

#include <QDir>
#include <QFileInfo>

namespace {
FileLauncher *&installed()
{
    static FileLauncher *launcher = nullptr;
    return launcher;
}
} // namespace

QString FileLauncher::editorProgram()
{
    const QString program = Workstation::load().editorProgram();
    if (program.isEmpty() || QDir::isAbsolutePath(program))
        return program;
    const QString local = QDir(ProgramFolder::path()).filePath(program);
    if (program.contains(u'/') || QFileInfo::exists(local))
        return QDir::cleanPath(local);
    return program;
}

bool FileLauncher::openInEditor(const QString &file)
{
    const QString program = editorProgram();
    return program.isEmpty() ? openWithDesktop(file) : startProgram(program, file);
}

FileLauncher &FileLauncher::current()
{
    if (!installed()) {
        static RecordingFileLauncher fallback;
        return fallback;
    }
    return *installed();
}

void FileLauncher::setCurrent(FileLauncher *launcher)
{
    installed() = launcher;
}
