#include "QtPrompter.h"

#include "FileListColumns.h"
#include "ProgramIcon.h"
#include "TaskBar.h"
#include "WindowOwner.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

namespace {
// A message box centred on the window it belongs to, or on the screen, and kept out of the task
// bar. It sizes itself to its text only as it is shown, so it is placed then, before it appears.
class PlacedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        WindowPlace::centre(this, parentWidget());
    }
};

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

// The window a box belongs to: its owner while that is shown, the screen when it is hidden or
// minimised. A box that names no owner belongs to the active window.
QWidget *ownerWindow(QObject *owner)
{
    return owner ? WindowOwner::shownWindow(owner) : QApplication::activeWindow();
}

// Runs a modal box over its owner. A box takes the enabled state of its owner, which may be
// disabled while another of its dialogs is open; a box must take the keys. When it closes, the
// owner is active again with the keyboard in the field that had it.
int runOver(QDialog &box)
{
    box.setEnabled(true);
    const WindowOwner::KeyboardReturn keyboard(box.parentWidget());
    const int result = box.exec();
    keyboard.giveBack();
    return result;
}

QString fileDialog(const Prompter::FileRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(ownerWindow(request.owner), request.title, request.directory,
                       request.filter);
    // The list's kinds, sizes and dates in the windows' language.
    dialog.setProxyModel(new FileListColumns(&dialog));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Centred on the window it belongs to, and like the message boxes out of the task bar.
    WindowPlace::centre(&dialog, dialog.parentWidget());
    TaskBar::keepOff(&dialog);
    if (runOver(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

int QtPrompter::titleWidth(const QString &title, const QWidget *window)
{
    // The title bar's face differs between systems and may be larger than the window's own; the
    // widest of them counts.
    int text = 0;
    for (const QFont &font : {QFontDatabase::systemFont(QFontDatabase::TitleFont),
                              QApplication::font("QMdiSubWindowTitleBar"), window->font()})
        text = std::max(text, QFontMetrics(font).horizontalAdvance(title));
    // The window's icon and three frame buttons, each somewhat wider than the bar is high, and
    // the margins between them.
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int width = text + 6 * bar;
    const QScreen *screen = window->screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

std::unique_ptr<QMessageBox> QtPrompter::messageBox(const Message &message, QWidget *parent)
{
    std::unique_ptr<QMessageBox> owned = std::make_unique<PlacedMessageBox>(
            iconOf(message.icon), message.title, message.text, QMessageBox::NoButton, parent);
    QMessageBox &box = *owned;
    TaskBar::keepOff(&box);
    box.setWindowIcon(ProgramIcon::icon());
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
    // A message box makes itself only as wide as its text and buttons, and as wide as its title
    // measured without the frame buttons: a short text under a long title loses the title's end.
    // A row as wide as the title below the buttons keeps it whole.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins() + box.contentsMargins();
        const int inner = titleWidth(message.title, &box) - margins.left() - margins.right();
        grid->addItem(
                new QSpacerItem(std::max(0, inner), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
    }
    return owned;
}

Prompter::Answer QtPrompter::ask(const Message &message)
{
    const std::unique_ptr<QMessageBox> box = messageBox(message, ownerWindow(message.owner));
    const auto pressed = static_cast<QMessageBox::StandardButton>(runOver(*box));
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
