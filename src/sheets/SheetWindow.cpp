/*
 * Builds a test sheet window for one kind: two text boxes, two lists, the cell grid, a scroll bar,
 * three buttons, the density panel where the kind has box entries, and the number-file menu.
 * SheetModel holds the state. drawModel draws it once, and the window then follows the model's
 * signals, while edits, list choices, scroll moves, focus changes and keys go back to the model.
 * Every field widget has the window as its event filter, so focus-in reaches gotFocus and keys
 * reach the model before the widget sees them. Weighing runs through a WeighingRequest whose
 * results feed the model. SheetCommands decides whether the window may close, and closing ends in
 * unload.
 */
#include "SheetWindow.h"

#include "AddOne.h"
#include "BigShow.h"
#include "Clock.h"
#include "Command.h"
#include "DensityBoxes.h"
#include "DensityPanel.h"
#include "Prompter.h"
#include "SerialControl.h"
#include "SheetCommands.h"
#include "SheetField.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetNumberFiles.h"
#include "SheetTexts.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"
#include "WeighingRequest.h"
#include "WindowLook.h"
#include "WindowPlace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
// The character code a key press gives: Enter 13, Ctrl+Enter 10, Ctrl+letter 1..26, otherwise
// the typed character; 0 for keys that type nothing.
int keyAscii(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Return and keypad Enter both count as Enter. For example, Ctrl+Enter gives 10, and Ctrl+S
    // gives Qt::Key_S - Qt::Key_A + 1 = 19.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ctrl ? 10 : 13;
    // Ctrl together with Alt is left to the typed text, so such combinations do not turn into
    // control codes.
    if (ctrl && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    // A key whose text is not exactly one character, such as End or an arrow, gives 0.
    return text.size() == 1 ? text.at(0).unicode() : 0;
}
} // namespace

// The window has a title bar, a close button and a minimize button, but no maximize button. Its
// size is fixed.
SheetWindow::SheetWindow(int kindNumber, SheetLinks links, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_kindNumber(kindNumber)
    , m_links(std::move(links))
    , m_model(new SheetModel(kindNumber, this))
{
    const TestKindInfo &k = kind();
    setObjectName(k.window);
    setWindowTitle(k.caption);
    // After closeEvent accepts the close, Qt deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips(8040), twips(8460));
    WindowLook::dressForm(this, 9);

    SheetCommands::Links commandLinks;
    commandLinks.dropEmptyGroups = m_links.dropEmptyGroups;
    commandLinks.remindToSave = m_links.remindToSave;
    // Closing goes through close(), so closeEvent and SheetCommands::closing() still decide.
    commandLinks.closeSheet = [this] {
        close();
    };
    commandLinks.selectAgain = m_links.selectAgain;
    commandLinks.endProgram = m_links.endProgram;
    m_commands = new SheetCommands(*m_model, TongYongBianLiang::instance(), m_prompter,
                                   Clock::current(), std::move(commandLinks), this);

    // The density panel needs the model, the commands and the grid, so it is built after all three
    // exist.
    buildControls();
    if (k.hasBoxNumberEntries)
        m_density = new DensityPanel(*this, *m_model, *m_commands, *m_grid);
    // Last of the controls: the menu bar moves every control placed so far below itself.
    m_numberFiles = new SheetNumberFiles(this, *m_model);
    // The model's signals are connected before the first draw, and the weighing request exists by
    // the time SetComm runs.
    connectModel();
    connectWeighing();
    drawModel();
}

SheetWindow::~SheetWindow() = default;

void SheetWindow::showLoaded()
{
    WindowPlace::centre(this, m_links.opener);
    show();
    // The model is told of the focus directly, because Qt sends FocusIn only once the window is
    // active.
    m_gcbh->setFocus(Qt::OtherFocusReason);
    m_model->gotFocus(SheetField::GCBHText);
    BigShow::showBeside(this);
    activateWindow();
}

const TestKindInfo &SheetWindow::kind() const
{
    return TestKinds::kind(m_kindNumber);
}

void SheetWindow::buildControls()
{
    const TestKindInfo &k = kind();
    m_title = new QLabel(k.tableTitle, this);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setFont(WindowLook::songFont(15.75));
    m_title->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, WindowLook::titleColour());
    m_title->setPalette(titlePalette);
    // Positions are given in twips and turned into pixels by twipsRect.
    m_title->setGeometry(twipsRect(0, 60, 8040, 450));

    auto caption = [this](const QString &name, const QString &text, const QRect &rect) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(rect);
        return label;
    };
    auto box = [this](const QString &name, const QRect &rect) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(rect);
        SheetGrid::paintBox(edit, false);
        return edit;
    };
    // Created in the tab order, so that Qt's focus chain agrees with the model's.
    m_gcbhCaption = caption(QStringLiteral("Label4_0"), SheetTexts::projectNumber(),
                            twipsRect(120, 570, 990, 300));
    m_gcbh = box(QStringLiteral("GCBHText"), twipsRect(1110, 570, 1695, 300));
    m_dateCaption = caption(QStringLiteral("Label4_1"), SheetTexts::testDate(),
                            twipsRect(2925, 570, 990, 300));
    m_date = box(QStringLiteral("DateText"), twipsRect(3915, 570, 1335, 300));

    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->addItems(k.stages);
    // Both lists start with nothing chosen until drawModel sets the model's index.
    m_combo1->setCurrentIndex(-1);
    m_combo1->setGeometry(twipsRect(5370, 570, 1155, 300));
    m_combo1->setVisible(k.stageListShown);
    // A click on a list or on the scroll bar leaves the keyboard focus in the field drawn blue;
    // Tab and Enter still reach them.
    m_combo1->setFocusPolicy(Qt::TabFocus);
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->addItems(SheetModel::parallelEntries());
    m_combo2->setCurrentIndex(-1);
    m_combo2->setToolTip(SheetTexts::parallelCountTip());
    m_combo2->setFocusPolicy(Qt::TabFocus);
    m_combo2->setGeometry(twipsRect(6645, 570, 1275, 300));

    m_grid = new SheetGrid(k, this);

    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_scroll->setFocusPolicy(Qt::TabFocus);
    // Single and page steps of 1 make every click on the bar move the view by exactly one group.
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(1);
    m_scroll->setGeometry(twipsRect(7680, 1320, 255, 6390));

    m_store = WindowLook::command(this, QStringLiteral("Command1"), SheetTexts::store());
    m_store->setGeometry(twipsRect(1110, 7920, 1455, 420));
    m_addOne = WindowLook::command(this, QStringLiteral("Command3"), SheetTexts::addOne());
    m_addOne->setGeometry(twipsRect(3030, 7920, 1455, 420));
    m_delete = WindowLook::command(this, QStringLiteral("Command2"), SheetTexts::deleteSample());
    m_delete->setGeometry(twipsRect(4950, 7920, 1455, 420));

    // Each field from 0 to Count - 1, including every grid cell, gets the window as its event
    // filter.
    for (int field = 0; field < SheetField::Count; ++field)
        fieldWidget(field)->installEventFilter(this);
}

// Signals are blocked while the boxes and lists are filled, so nothing connected to them takes the
// drawing for a change.
void SheetWindow::drawModel()
{
    for (int i = 0; i < SheetGrid::CellCount; ++i) {
        const SheetModel::Cell &cell = m_model->cell(i);
        m_grid->setCellText(i, cell.text);
        m_grid->setCellShown(i, cell.shown);
        m_grid->setCellEnabled(i, cell.enabled);
    }
    for (int v = 0; v < 3; ++v)
        m_grid->setSerial(v, m_model->serialLabel(v));
    for (QLineEdit *edit : {m_gcbh, m_date}) {
        const QSignalBlocker blocker(edit);
        edit->setText(edit == m_gcbh ? m_model->GCBHText() : m_model->DateText());
    }
    for (QComboBox *list : {m_combo1, m_combo2}) {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(list == m_combo1 ? m_model->stageIndex() : m_model->parallelIndex());
    }
    showScroll();
    showColours();
    m_delete->setVisible(m_model->deleteButtonShown());
}

QWidget *SheetWindow::fieldWidget(int field) const
{
    if (SheetField::isCell(field))
        return m_grid->Text1(SheetField::cellOf(field));
    switch (field) {
    case SheetField::GCBHText:
        return m_gcbh;
    case SheetField::DateText:
        return m_date;
    case SheetField::Combo1:
        return m_combo1;
    case SheetField::Combo2:
        return m_combo2;
    case SheetField::VScroll1:
        return m_scroll;
    case SheetField::StoreButton:
        return m_store;
    case SheetField::AddOneButton:
        return m_addOne;
    case SheetField::DeleteButton:
        return m_delete;
    default:
        // None and any value that is not a field give nullptr; the callers check for that.
        return nullptr;
    }
}

int SheetWindow::fieldOf(const QObject *widget) const
{
    if (!widget)
        return SheetField::None;
    // Grid cells are found through the grid, and any other child of the grid gives None. Widgets
    // that are no field, such as the density entries, also give None.
    if (widget->parent() == m_grid) {
        const int cell = m_grid->cellOf(widget);
        return cell >= 0 ? SheetField::cellField(cell) : SheetField::None;
    }
    for (int field : {SheetField::GCBHText, SheetField::DateText, SheetField::Combo1,
                      SheetField::Combo2, SheetField::VScroll1, SheetField::StoreButton,
                      SheetField::AddOneButton, SheetField::DeleteButton}) {
        if (fieldWidget(field) == widget)
            return field;
    }
    return SheetField::None;
}

void SheetWindow::connectModel()
{
    SheetModel *model = m_model;
    SheetGrid *grid = m_grid;
    connect(model, &SheetModel::cellTextChanged, grid, &SheetGrid::setCellText);
    connect(model, &SheetModel::cellShownChanged, grid, &SheetGrid::setCellShown);
    connect(model, &SheetModel::cellEnabledChanged, grid, &SheetGrid::setCellEnabled);
    connect(model, &SheetModel::serialLabelChanged, grid, &SheetGrid::setSerial);
    connect(grid, &SheetGrid::cellEdited, this, &SheetWindow::cellEdited);

    // The text is set only when it differs. Otherwise the model's echo of what was just typed
    // would reset the cursor.
    connect(model, &SheetModel::fieldTextChanged, this, [this](int field, const QString &text) {
        QLineEdit *edit = field == SheetField::GCBHText ? m_gcbh : m_date;
        if (edit->text() != text) {
            const QSignalBlocker blocker(edit);
            edit->setText(text);
        }
    });
    connect(m_gcbh, &QLineEdit::textEdited, this,
            [this](const QString &text) { fieldEdited(m_gcbh, SheetField::GCBHText, text); });
    connect(m_date, &QLineEdit::textEdited, this,
            [this](const QString &text) { fieldEdited(m_date, SheetField::DateText, text); });

    connect(model, &SheetModel::stageChanged, this, [this](int index) {
        const QSignalBlocker blocker(m_combo1);
        m_combo1->setCurrentIndex(index);
    });
    connect(model, &SheetModel::parallelCountChanged, this, [this](int index) {
        const QSignalBlocker blocker(m_combo2);
        m_combo2->setCurrentIndex(index);
    });
    // activated fires only on a user's choice and not on setCurrentIndex, so the model's own
    // updates do not come back to it.
    connect(m_combo1, &QComboBox::activated, model, &SheetModel::selectStage);
    connect(m_combo2, &QComboBox::activated, model, &SheetModel::selectParallelCount);

    connect(model, &SheetModel::scrollChanged, this, &SheetWindow::showScroll);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_model->setScrollValue(value);
        // The model keeps the bar's range; a value it did not take is drawn back.
        showScroll();
    });

    connect(model, &SheetModel::deleteButtonShownChanged, m_delete, &QWidget::setVisible);
    connect(model, &SheetModel::coloursChanged, this, &SheetWindow::showColours);
    // Connected after showColours, so the field is painted blue before the focus follows it.
    connect(model, &SheetModel::coloursChanged, this, &SheetWindow::followFocus);
    connect(model, &SheetModel::focusRequested, this, &SheetWindow::focusField);
    // Key presses a handler sends arrive after the handler has ended.
    connect(model, &SheetModel::tabRequested, this, &SheetWindow::deliverTab, Qt::QueuedConnection);
    connect(model, &SheetModel::endRequested, this, &SheetWindow::deliverEnd, Qt::QueuedConnection);
    connect(model, &SheetModel::mirrored, this, &BigShow::mirror);
    connect(model, &SheetModel::readOutToggleRequested, this, [this] { BigShow::toggle(this); });

    // When no link is set, the balance counts as not connected.
    model->setConnectedCheck(
            [this] { return m_links.balanceConnected && m_links.balanceConnected(); });
    // Ctrl+S from formKeyPress and the button take the same path.
    model->setStoreHook([this] { storeClicked(); });
    connect(m_store, &Command::Click, this, &SheetWindow::storeClicked);
    connect(m_addOne, &Command::Click, this, &SheetWindow::addOneClicked);
    connect(m_delete, &Command::Click, this, &SheetWindow::deleteClicked);
}

void SheetWindow::connectWeighing()
{
    m_request = new WeighingRequest(WeighingRequest::sheetCountdown(), this);
    connect(m_model, &SheetModel::weighingRequested, this, &SheetWindow::startWeighing);
    connect(m_model, &SheetModel::weighingCancelled, m_request, &WeighingRequest::cancel);
    connect(m_request, &WeighingRequest::accepted, m_model,
            [this](const QString &formatted) { m_model->acceptReading(formatted); });
    // A silent balance leaves an empty cell. A failure also shows a message through
    // weighingFailed.
    connect(m_request, &WeighingRequest::silent, m_model, &SheetModel::readingTimedOut);
    connect(m_request, &WeighingRequest::failed, this, &SheetWindow::weighingFailed);
}

void SheetWindow::SetComm()
{
    const TongYongBianLiang &state = TongYongBianLiang::instance();
    // The model takes the settings first, because the request then reads the balance from the
    // model.
    m_model->SetComm(state.CurrentBalance, state.CommSettings);
    m_request->setBalance(m_model->balance());
}

SheetCommands::Loading SheetWindow::load()
{
    // The model is prepared before the balance is set and the commands load the project with
    // today's date.
    m_model->beginLoad();
    SetComm();
    return m_commands->load(SheetModel::todayText(Clock::current()));
}

bool SheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const int field = fieldOf(watched);
        // Focus on a widget that is no field leaves the model's focus where it was.
        if (field != SheetField::None)
            m_model->gotFocus(field);
        break;
    }
    case QEvent::KeyPress:
        // The fields, and the density sheet's entries and tick boxes (no field), see the form's
        // keys first.
        if (keyPressed(fieldOf(watched), static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    // Events not used up go on to the watched widget as usual.
    return QWidget::eventFilter(watched, event);
}

bool SheetWindow::keyPressed(int field, QKeyEvent *event)
{
    // The form sees every key first: Ctrl+Enter, Ctrl+S and "+".
    const int code = keyAscii(event);
    // Key presses that type nothing (code 0) skip the form's keys.
    if (code != 0 && m_model->formKeyPress(code))
        return true;
    if (code != 13)
        return false;
    // Enter is taken only in the two text boxes, the lists and the cells. On the buttons, for
    // example, Enter returns false and the button gets the key.
    switch (field) {
    case SheetField::GCBHText:
    case SheetField::DateText:
    case SheetField::Combo1:
    case SheetField::Combo2:
        break;
    default:
        if (!SheetField::isCell(field))
            return false;
    }
    // The key is used up whatever enterPressed returns, so Enter never reaches the field.
    m_model->enterPressed(field);
    return true;
}

void SheetWindow::cellEdited(int i, const QString &text)
{
    // The text passes through the cell's box filter before the model sees it.
    m_model->editCell(i, SheetGrid::filterBox(m_grid->Text1(i), text));
}

void SheetWindow::fieldEdited(QLineEdit *edit, int field, const QString &text)
{
    m_model->editField(field, SheetGrid::filterBox(edit, text));
}

void SheetWindow::showScroll()
{
    const QSignalBlocker blocker(m_scroll);
    // A negative maximum gives the range 0 to 0.
    m_scroll->setRange(0, std::max(m_model->scrollMax(), 0));
    m_scroll->setValue(m_model->scrollValue());
    // Visibility is changed only when it differs from the model's, since isHidden() equal to
    // scrollVisible() means a mismatch.
    if (m_scroll->isHidden() == m_model->scrollVisible())
        m_scroll->setVisible(m_model->scrollVisible());
}

void SheetWindow::showColours()
{
    const int blue = m_model->blueField();
    m_grid->setBlueCell(SheetField::cellOf(blue));
    // Both text boxes are repainted every time, so the one that lost the blue colour goes back to
    // plain.
    SheetGrid::paintBox(m_gcbh, blue == SheetField::GCBHText);
    SheetGrid::paintBox(m_date, blue == SheetField::DateText);
}

void SheetWindow::focusField(int field)
{
    if (QWidget *widget = fieldWidget(field))
        widget->setFocus(Qt::OtherFocusReason);
}

bool SheetWindow::focusNextPrevChild(bool next)
{
    // When the focus is on a widget that is no field, the tab order starts from the model's
    // focused field.
    int from = fieldOf(focusWidget());
    if (from == SheetField::None)
        from = m_model->focusField();
    const int to = next ? m_model->nextTabStop(from) : m_model->previousTabStop(from);
    QWidget *widget = fieldWidget(to);
    // Returning false lets Qt handle the move itself when the target has no widget.
    if (!widget)
        return false;
    widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The window may not be active (a message box is open): the model learns of the move now.
    m_model->gotFocus(to);
    return true;
}

void SheetWindow::followFocus()
{
    int field = m_model->blueField();
    // After unload nothing moves any more.
    if (field == SheetField::None || m_unloaded)
        return;
    // A field hidden or locked since it was drawn blue hands the focus on as Tab would.
    if (!m_model->isTabStop(field))
        field = m_model->nextTabStop(field);
    QWidget *widget = fieldWidget(field);
    // Moves the focus only when it is not already there; otherwise nothing is done.
    if (!widget || focusWidget() == widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    m_model->gotFocus(field);
}

void SheetWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from a message box, a file dialog or the auto-increment dialog (which disabled the
    // sheet, and so took the keyboard focus out of it): typing goes on in the field drawn blue.
    // On activation this runs before Qt gives the window's focus back, so the field drawn blue
    // is the one that gets it.
    const bool back = (event->type() == QEvent::ActivationChange && isActiveWindow()) ||
                      (event->type() == QEvent::EnabledChange && isEnabled());
    if (back)
        followFocus();
}

void SheetWindow::deliverTab()
{
    // Runs through the queued tabRequested connection, so it starts only after the handler that
    // asked has returned.
    focusNextPrevChild(true);
}

void SheetWindow::deliverEnd()
{
    QWidget *widget = focusWidget();
    if (!widget)
        return;
    // The End key sent here also passes the event filter. keyAscii gives 0 for it, so the widget
    // gets it, for example moving a text box's cursor to the end.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

void SheetWindow::startWeighing(int cell)
{
    // The request's port is tagged with the cell index it weighs for.
    m_request->comm()->setTag(QString::number(cell));
    m_request->start();
}

void SheetWindow::weighingFailed(int number, const QString &description)
{
    // The model gives the cell its earlier value back before the message is prepared. The text is
    // filled with the COM number, the error number and the description, in that order.
    m_model->readingFailed();
    const QString text =
            SheetTexts::portProblem().arg(m_model->comPort()).arg(number).arg(description);
    // The box opens after the handler that started the request has ended.
    QTimer::singleShot(0, this, [this, text] {
        m_prompter.tell(SheetTexts::error(), text, Prompter::Icon::Warning);
    });
}

void SheetWindow::storeClicked()
{
    m_commands->store();
}

void SheetWindow::addOneClicked()
{
    // The model reloads the visible groups before the dialog opens.
    m_model->reload();
    AddOne::open(this, *m_model, m_prompter, TongYongBianLiang::instance());
}

void SheetWindow::deleteClicked()
{
    m_commands->deleteSample();
}

void SheetWindow::closeEvent(QCloseEvent *event)
{
    // The first close asks SheetCommands, which may refuse it. After unload, every later close
    // event is accepted straight away.
    if (!m_unloaded && !m_commands->closing()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void SheetWindow::unload()
{
    // Runs only once, even when closeEvent is called again.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_commands->unloaded();
    if (m_density)
        m_density->boxes().reset();
    m_request->cancel();
    BigShow::clearAndHide();
    if (m_links.closed)
        m_links.closed();
}
