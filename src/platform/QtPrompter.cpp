#include "QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QMessageBox::Icon iconOf(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton buttonOf(Prompter::Answer answer)
{
    switch (answer) {
    case Prompter::Answer::Ok:
        return QMessageBox::Ok;
    case Prompter::Answer::Cancel:
        return QMessageBox::Cancel;
    case Prompter::Answer::Yes:
        return QMessageBox::Yes;
    case Prompter::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QString fileDialog(const Prompter::FileRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory,
                       request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

Prompter::Answer QtPrompter::ask(const Message &message)
{
    QMessageBox box(iconOf(message.icon), message.title, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    struct Choice
    {
        Answer answer;
        const char *caption;
    };
    QList<Choice> choices;
    switch (message.buttons) {
    case Buttons::Ok:
        choices = {{Answer::Ok, "确定"}};
        break;
    case Buttons::OkCancel:
        choices = {{Answer::Ok, "确定"}, {Answer::Cancel, "取消"}};
        break;
    case Buttons::YesNo:
        choices = {{Answer::Yes, "是"}, {Answer::No, "否"}};
        break;
    case Buttons::YesNoCancel:
        choices = {{Answer::Yes, "是"}, {Answer::No, "否"}, {Answer::Cancel, "取消"}};
        break;
    }
    for (const Choice &choice : choices) {
        QPushButton *button = box.addButton(buttonOf(choice.answer));
        button->setText(QString::fromUtf8(choice.caption));
        if (choice.answer == message.defaultAnswer)
            box.setDefaultButton(button);
    }
    if (message.buttons == Buttons::Ok)
        box.setEscapeButton(QMessageBox::Ok);
    else if (message.buttons != Buttons::YesNo)
        box.setEscapeButton(QMessageBox::Cancel);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    switch (pressed) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

QString QtPrompter::openFileName(const FileRequest &request)
{
    return fileDialog(request, QFileDialog::AcceptOpen);
}

QString QtPrompter::saveFileName(const FileRequest &request)
{
    return fileDialog(request, QFileDialog::AcceptSave);
}
