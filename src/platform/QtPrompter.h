#pragma once

#include "Prompter.h"

#include <memory>

class QMessageBox;
class QWidget;

// The prompter of the running program: Qt message boxes with plain-text messages and buttons that
// read 是/否/确定/取消, and Qt file dialogs; each belongs to the window its request names as the
// owner (the active window when it names none, the screen when the owner is hidden), is centred
// on it and kept out of the task bar, and gives the keyboard back to it when it closes.
class QtPrompter : public Prompter
{
public:
    Answer ask(const Message &message) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;

    // The message box that ask() runs: the program's icon, the buttons and default of the
    // message, at least titleWidth() wide, centred on its parent (or the screen) when it is shown
    // and kept out of the task bar.
    static std::unique_ptr<QMessageBox> messageBox(const Message &message, QWidget *parent);
    // The width a window needs to show the whole title in its title bar beside its icon and its
    // frame buttons (minimise, maximise, close), never wider than the screen.
    static int titleWidth(const QString &title, const QWidget *window);
};
