#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// Every message box and file dialog of the program goes through one prompter, so that tests can
// answer them from a script and no test ever waits on a modal box. The logic libraries take the
// prompter as a parameter or a member; only windows and src/app call current().
class Prompter
{
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Question, Warning, Critical };
    // Closing a box by its close box answers Cancel where it has one, Ok where it has only Ok.
    enum class Answer { Ok, Cancel, Yes, No };

    struct Message
    {
        QString title;
        QString text;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        Answer defaultAnswer = Answer::Ok;
        // The window the box belongs to: it is centred on it, kept with it by the window manager
        // and gives the keyboard back to it. Filled in by a WindowPrompter.
        QPointer<QObject> owner = nullptr;
    };

    struct FileRequest
    {
        QString title;
        QString directory;
        QString fileName;
        QString filter;                    // for example "编号文件 (*.BH)"
        QString defaultExtension;          // without the point, added when the name has none
        QPointer<QObject> owner = nullptr; // the window the dialog belongs to, as for a Message
    };

    virtual ~Prompter() = default;

    virtual Answer ask(const Message &message) = 0;
    // The chosen file's full path, or an empty text when the operator cancelled.
    virtual QString openFileName(const FileRequest &request) = 0;
    virtual QString saveFileName(const FileRequest &request) = 0;

    // An OK-only message.
    void tell(const QString &title, const QString &text, Icon icon = Icon::None);

    // The prompter the windows use; the program installs the Qt one, tests a scripted one.
    static Prompter &current();
    static void setCurrent(Prompter *prompter);
};
