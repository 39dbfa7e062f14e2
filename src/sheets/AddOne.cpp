#include "AddOne.h"

#include "Command.h"
#include "Prompter.h"
#include "SheetModel.h"
#include "TaskBar.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"
#include "WindowOwner.h"
#include "WindowPlace.h"
#include "WindowPrompter.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
namespace Texts {
const char *const caption = "编号自加一";
const char *const from = "从";
const char *const to = "到";
const char *const samples = "土样编号";
const char *const boxes = "盒/比重瓶/环刀编号";
const char *const apply = "确定";
} // namespace Texts

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The number at the start of a range box's text, as the clamp and "确定" read it. A run of
// digits too long for a double still counts as a large number, not as none.
double boxNumber(const QString &text)
{
    const double value = TextRoutines::leadingNumber(text);
    if (value != 0)
        return value;
    const QString start = TextRoutines::trimBlanks(text);
    qsizetype i = start.startsWith(u'+') ? 1 : 0;
    while (i < start.size() && start.at(i) == u'0')
        ++i;
    return i < start.size() && start.at(i) >= u'1' && start.at(i) <= u'9' ? 1e300 : 0;
}
} // namespace

AddOne::AddOne(TongYongBianLiang &state, Sheet sheet, Prompter &prompter)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_sheet(std::move(sheet))
    , m_prompter(this, prompter)
{
    setObjectName(QStringLiteral("AddOne"));
    setWindowTitle(u(Texts::caption));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowLook::dressForm(this, 14.25);
    setFixedSize(twips(4110), twips(2355));
    TaskBar::keepOff(this);

    auto label = [this](int index, const char *text, int x, int y) {
        auto *l = new QLabel(u(text), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(index));
        l->move(twips(x), twips(y));
        l->adjustSize();
        m_labels.at(size_t(index)) = l;
    };
    auto check = [this](int index, int y) {
        auto *c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("Check1_%1").arg(index));
        c->setGeometry(twipsRect(120, y, 255, 255));
        c->setChecked(true);
        c->installEventFilter(this);
        m_checks.at(size_t(index)) = c;
    };
    auto box = [this](int index, int x, int y) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("Text1_%1").arg(index));
        t->setGeometry(twipsRect(x, y, 1095, 390));
        t->installEventFilter(this);
        connect(t, &QLineEdit::textChanged, this, [this, index] { textChange(index); });
        m_texts.at(size_t(index)) = t;
    };

    check(0, 120);
    label(1, Texts::samples, 480, 120);
    label(0, Texts::from, 960, 600);
    box(1, 1320, 480);
    label(2, Texts::to, 2520, 600);
    box(2, 2880, 480);
    check(1, 960);
    label(3, Texts::boxes, 480, 960);
    label(5, Texts::from, 960, 1440);
    box(3, 1320, 1320);
    label(4, Texts::to, 2520, 1440);
    box(4, 2880, 1320);

    m_command1 = WindowLook::command(this, QStringLiteral("Command1"), u(Texts::apply));
    m_command1->setFont(WindowLook::songFont(9));
    m_command1->setGeometry(twipsRect(2880, 1920, 1095, 375));
    m_command1->installEventFilter(this);
    connect(m_command1, &Command::Click, this, &AddOne::command1Click);

    const QList<QWidget *> order = {m_checks[0], m_texts[1], m_texts[2], m_checks[1],
                                    m_texts[3],  m_texts[4], m_command1};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    m_checks[0]->setFocus();
}

AddOne *AddOne::open(QWidget *sheetWindow, SheetModel &model, Prompter &prompter,
                     TongYongBianLiang &state)
{
    // The sheet may be gone by the time a modeless dialog closes; then nothing is numbered.
    const QPointer<QWidget> window(sheetWindow);
    const QPointer<SheetModel> sheetModel(&model);
    Sheet sheet{[sheetModel](Prompter &boxes) {
                    if (sheetModel)
                        sheetModel->Add(boxes);
                },
                [window] {
                    // The keys go back to the sheet, which puts the focus into the field it
                    // draws focused.
                    if (window) {
                        window->setEnabled(true);
                        if (window->isVisible() && !window->isMinimized())
                            window->activateWindow();
                    }
                }};
    auto *dialog = new AddOne(state, std::move(sheet), prompter);
    WindowOwner::keepWith(dialog, sheetWindow);
    WindowOwner::handOver(dialog, sheetWindow);
    WindowPlace::centre(dialog, window);
    if (model.kind().addOneModal) {
        if (window)
            window->setEnabled(false);
        dialog->exec();
        return nullptr;
    }
    dialog->show();
    if (window)
        window->setEnabled(false);
    return dialog;
}

void AddOne::textChange(int index)
{
    QLineEdit *box = Text1(index);
    auto setBox = [box](const QString &text) {
        if (box->text() != text)
            box->setText(text);
        box->setCursorPosition(int(text.size()));
    };
    if (boxNumber(box->text()) >= LastGroup)
        setBox(QString::number(LastGroup));
    if (boxNumber(box->text()) <= 1)
        setBox(QStringLiteral("1"));
}

void AddOne::command1Click()
{
    auto number = [this](int index) {
        return TextRoutines::roundHalfEven(boxNumber(Text1(index)->text()));
    };
    const bool samples = Check1(0)->isChecked();
    m_state.TuFrom = samples ? number(1) : 0;
    m_state.TuTo = samples ? number(2) : 0;
    const bool boxes = Check1(1)->isChecked();
    m_state.HeFrom = boxes ? number(3) : 0;
    m_state.HeTo = boxes ? number(4) : 0;
    if (m_sheet.add)
        m_sheet.add(m_prompter);
    if (m_sheet.enable)
        m_sheet.enable();
    accept();
}

void AddOne::done(int result)
{
    if (m_sheet.enable)
        m_sheet.enable();
    QDialog::done(result);
}

bool AddOne::eventFilter(QObject *watched, QEvent *event)
{
    // The form sees every key first: Enter moves on as Tab does and never reaches a control.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ControlModifier)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddOne::keyPressEvent(QKeyEvent *event)
{
    // Only "确定" and the close box close the dialog; Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
