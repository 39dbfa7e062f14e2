#include "RestoreDataBaseForm.h"

#include "Command.h"
#include "Prompter.h"
#include "SelectGongCheng.h"
#include "SnapshotRestore.h"
#include "TaskBar.h"
#include "TestKinds.h"
#include "WindowLook.h"
#include "WindowOwner.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
namespace Texts {
const char *const caption = "恢复备份数据库";
const char *const restore = "恢复备份数据";
const char *const prompt = "提示";
const char *const notRestored = "%1数据未能恢复：\r\n%2";
const char *const unconfirmed = "数据已恢复，但无法确认数据已存入磁盘：\r\n%1";
} // namespace Texts

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Where each box lies, by box index, in twips: left, top and width; all are 300 high.
struct BoxPlace
{
    int left;
    int top;
    int width;
};
constexpr BoxPlace boxPlaces[6] = {{240, 120, 735},  {1080, 120, 735}, {1920, 120, 1215},
                                   {1920, 480, 975}, {240, 480, 735},  {1080, 480, 735}};
} // namespace

RestoreDataBaseForm::RestoreDataBaseForm(Hooks hooks)
    : RestoreDataBaseForm(std::move(hooks), Prompter::current())
{}

RestoreDataBaseForm::RestoreDataBaseForm(Hooks hooks, Prompter &prompter)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_hooks(std::move(hooks))
    , m_prompter(this, prompter)
{
    setObjectName(QStringLiteral("RestoreDataBaseForm"));
    setWindowTitle(u(Texts::caption));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowLook::dressForm(this, 10.5);
    setFixedSize(twips(3180), twips(1410));
    TaskBar::keepOff(this);

    for (int i = 0; i < int(m_checks.size()); ++i) {
        auto *box = new QCheckBox(kindOfBox(i).restoreCaption, this);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        box->setFont(WindowLook::songFont(10.5));
        const BoxPlace &place = boxPlaces[i];
        box->setGeometry(twipsRect(place.left, place.top, place.width, 300));
        m_checks.at(size_t(i)) = box;
    }

    m_command1 = WindowLook::command(this, QStringLiteral("Command1"), u(Texts::restore));
    m_command1->setGeometry(twipsRect(720, 960, 1815, 375));
    connect(m_command1, &Command::Click, this, &RestoreDataBaseForm::command1Click);
}

RestoreDataBaseForm *
RestoreDataBaseForm::open(SelectGongCheng &selection,
                          std::function<void(bool enabled)> setMainWindowEnabled)
{
    // The project selection window may be gone when this one closes, as the program ends; then
    // there is nothing of it to read again or enable.
    const QPointer<SelectGongCheng> window(&selection);
    // The keys go back to the selection window when this window closes.
    const WindowOwner::KeyboardReturn keyboard(&selection);
    Hooks hooks{[window] {
                    if (window)
                        window->RefreshMe();
                },
                [window, setMainWindowEnabled, keyboard] {
                    if (window)
                        window->setEnabled(true);
                    if (setMainWindowEnabled)
                        setMainWindowEnabled(true);
                    keyboard.giveBackLater();
                }};
    selection.setEnabled(false);
    if (setMainWindowEnabled)
        setMainWindowEnabled(false);
    auto *form = new RestoreDataBaseForm(std::move(hooks));
    WindowOwner::keepWith(form, &selection);
    WindowOwner::handOver(form, &selection);
    WindowPlace::centre(form);
    form->show();
    form->activateWindow();
    form->ChuShiHua();
    return form;
}

void RestoreDataBaseForm::ChuShiHua()
{
    for (int i = 0; i < int(m_checks.size()); ++i) {
        QCheckBox *box = m_checks.at(size_t(i));
        box->setEnabled(SnapshotRestore::available(kindOfBox(i)));
        box->setChecked(false);
    }
}

const TestKindInfo &RestoreDataBaseForm::kindOfBox(int index)
{
    for (const TestKindInfo &kind : TestKinds::kinds()) {
        if (kind.restoreBox == index)
            return kind;
    }
    Q_UNREACHABLE();
}

void RestoreDataBaseForm::command1Click()
{
    bool restored = false;
    for (int i = 0; i < int(m_checks.size()); ++i) {
        if (!m_checks.at(size_t(i))->isChecked())
            continue;
        const TestKindInfo &kind = kindOfBox(i);
        // The copy replaces the data file only once it is whole, so a failed one leaves the data
        // file as it was; only a failed flush of the folder after the rename leaves the copy in
        // place: the data file is restored, and the message says that its lasting is in doubt.
        // The catalogue is read again either way.
        QString why;
        bool replaced = false;
        const bool done = SnapshotRestore::restore(kind, &why, &replaced);
        restored = restored || done || replaced;
        if (m_hooks.refreshSelection)
            m_hooks.refreshSelection();
        if (done)
            m_prompter.tell(u(Texts::prompt), SnapshotRestore::doneMessage());
        else if (replaced)
            m_prompter.tell(u(Texts::prompt), u(Texts::unconfirmed).arg(why));
        else
            m_prompter.tell(u(Texts::prompt), u(Texts::notRestored).arg(kind.restoreCaption, why));
    }
    // When nothing was restored the window stays open, its boxes as they were.
    if (restored)
        close();
}

void RestoreDataBaseForm::closeEvent(QCloseEvent *event)
{
    if (m_hooks.enableWindows)
        m_hooks.enableWindows();
    event->accept();
}
