/*
 * Adds a menu bar with number-file import and export to a sheet window, and runs both commands.
 * Each command has the model take its edits, asks for a file through the prompter, and then reads
 * or writes it through NumberFile. SheetNumbers moves the numbers into or out of the model, and
 * the prompter reports the result. The dialog opens in the program folder the first time, and in
 * the folder of the last chosen file after that. The constructor makes room for the bar once,
 * moving the sheet's existing controls down.
 */
#include "SheetNumberFiles.h"

#include "FileLauncher.h"
#include "NumberFile.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "SheetModel.h"
#include "SheetNumbers.h"
#include "TongYongBianLiang.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {
namespace Texts {
// Turns the UTF-8 literals below into QStrings. The texts stay as plain byte strings until they
// are shown.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}
const char *const menu = "编号操作";
const char *const importEntry = "编号导入";
const char *const exportEntry = "编号导出";
const char *const importTitle = "导入";
const char *const exportTitle = "导出到";
// One entry: number files, with the pattern "*.BH".
const char *const filter = "编号文件 (*.BH)";
const char *const extension = "BH";
const char *const prompt = "提示";
const char *const error = "错误";
const char *const imported = "编号导入成功!";
const char *const exported = "编号导出成功!\r\n是否编辑？";
const char *const notRead = "编号文件无法读取，编号未导入。\r\n%1";
const char *const notWritten = "编号文件未能写入，编号未导出。\r\n%1";
const char *const noEditor = "未能启动编辑器。编号文件已导出到：\r\n%1";
} // namespace Texts
} // namespace

using Texts::u;

// The object is a child of the sheet, so Qt deletes it along with the window.
SheetNumberFiles::SheetNumberFiles(QWidget *sheet, SheetModel &model)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_prompter(sheet)
    , m_model(model)
{
    m_bar = new QMenuBar(sheet);
    m_bar->setObjectName(QStringLiteral("MenuBar"));
    // A non-native bar stays inside the window on platforms with a global menu bar, so its height
    // really takes room above the controls.
    m_bar->setNativeMenuBar(false);
    m_menu = m_bar->addMenu(u(Texts::menu));
    m_menu->setObjectName(QStringLiteral("BH_Operate"));
    m_in = m_menu->addAction(u(Texts::importEntry));
    m_in->setObjectName(QStringLiteral("BH_In"));
    m_out = m_menu->addAction(u(Texts::exportEntry));
    m_out->setObjectName(QStringLiteral("BH_Out"));
    connect(m_in, &QAction::triggered, this, &SheetNumberFiles::importNumbers);
    connect(m_out, &QAction::triggered, this, &SheetNumberFiles::exportNumbers);
    // This runs after the menu and actions exist, so sizeHint() already counts the menu's entries.
    makeRoom();
}

void SheetNumberFiles::makeRoom()
{
    // The controls are placed as on a form whose menu takes room above its client area.
    const int height = m_bar->sizeHint().height();
    // Only the sheet's direct children move. The bar itself and child windows such as dialogs keep
    // their place. For example, a bar 21 pixels high moves a control at y 38 to y 59 and makes a
    // 564-pixel window 585 pixels high.
    for (QWidget *child : m_sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != m_bar && !child->isWindow())
            child->move(child->x(), child->y() + height);
    }
    m_bar->setGeometry(0, 0, m_sheet->width(), height);
    m_sheet->setFixedSize(m_sheet->width(), m_sheet->height() + height);
}

// Returns an empty string when the dialog is cancelled. A cancel leaves m_lastFile as it was, so
// the next dialog opens at the same place with the same name proposed.
QString SheetNumberFiles::chosenFile(bool forImport)
{
    Prompter::FileRequest request;
    request.title = u(forImport ? Texts::importTitle : Texts::exportTitle);
    request.directory =
            m_lastFile.isEmpty() ? ProgramFolder::path() : QFileInfo(m_lastFile).absolutePath();
    request.fileName = m_lastFile;
    request.filter = u(Texts::filter);
    request.defaultExtension = u(Texts::extension);
    const QString chosen =
            forImport ? m_prompter.openFileName(request) : m_prompter.saveFileName(request);
    if (!chosen.isEmpty())
        m_lastFile = chosen;
    return chosen;
}

void SheetNumberFiles::importNumbers()
{
    m_model.takeEdits();
    const QString path = chosenFile(true);
    // A cancelled dialog leaves the sheet unchanged.
    if (path.isEmpty())
        return;
    // The whole file is read before the sheet changes: a file that cannot be read changes
    // nothing.
    NumberFile::Contents contents;
    QString why;
    if (!NumberFile::read(path, &contents, &why)) {
        m_prompter.tell(u(Texts::error), u(Texts::notRead).arg(why), Prompter::Icon::Warning);
        return;
    }
    // The project number goes to the catalogue entry or to the project-number box, and the sample
    // numbers go into groups 0, 1, ... of the table.
    const SheetNumbers::Imported imported =
            SheetNumbers::import(m_model, TongYongBianLiang::instance(), contents);
    // Numbers beyond the project's maximum are not taken. The import still counts as done, and the
    // count left over follows the success text as a warning.
    if (imported.leftOver > 0) {
        m_prompter.tell(u(Texts::prompt),
                        u(Texts::imported) + QStringLiteral("\r\n") +
                                NumberFile::leftOverMessage(imported.leftOver),
                        Prompter::Icon::Warning);
        return;
    }
    m_prompter.tell(u(Texts::prompt), u(Texts::imported), Prompter::Icon::Information);
}

void SheetNumberFiles::exportNumbers()
{
    m_model.takeEdits();
    const QString path = chosenFile(false);
    if (path.isEmpty())
        return;
    // What gets written depends on the sheet's mode: a new project leaves out its input group,
    // while continued and modified projects write every group.
    const SheetNumbers::Export numbers =
            SheetNumbers::exportOf(m_model, TongYongBianLiang::instance());
    QString why;
    // why carries the reason for the failure, and it is shown under the error text.
    if (!NumberFile::write(path, numbers.projectNo, numbers.sampleNumbers, &why)) {
        m_prompter.tell(u(Texts::error), u(Texts::notWritten).arg(why), Prompter::Icon::Warning);
        return;
    }
    // Yes is the default answer, so Enter opens the editor.
    const Prompter::Answer answer =
            m_prompter.ask({u(Texts::prompt), u(Texts::exported), Prompter::Buttons::YesNo,
                            Prompter::Icon::Question, Prompter::Answer::Yes});
    if (answer != Prompter::Answer::Yes)
        return;
    // An editor that cannot be started (none set and no desktop to open the file with) is no
    // fault of the export, which is done; the operator learns where the file is to open it.
    if (!FileLauncher::current().openInEditor(path))
        m_prompter.tell(u(Texts::prompt), u(Texts::noEditor).arg(QDir::toNativeSeparators(path)),
                        Prompter::Icon::Warning);
}
