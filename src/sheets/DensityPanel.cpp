#include "DensityPanel.h"

#include "BigShow.h"
#include "DensityBoxes.h"
#include "SheetField.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetTexts.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"
#include "WrappingCheckBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <array>

using WindowLook::twipsRect;

namespace {
// Twips: the entries right of the mass column, the read-outs between the ring number and the
// mass, one per grid row; a tick box under each group's serial label.
constexpr int rowTop = 1320;
constexpr int rowPitch = 360;
constexpr std::array<int, 3> tickTops = {1680, 3840, 6000};
} // namespace

DensityPanel::DensityPanel(QWidget &sheetWindow, SheetModel &model, SheetCommands &commands,
                           SheetGrid &grid)
    : QObject(&sheetWindow)
    , m_model(model)
    , m_grid(grid)
    , m_boxes(new DensityBoxes(model, commands, TongYongBianLiang::instance(), this))
{
    setObjectName(QStringLiteral("DensityPanel"));
    buildControls(sheetWindow);
    connectBoxes();
}

void DensityPanel::buildControls(QWidget &sheetWindow)
{
    for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
        auto *label = new QLabel(&sheetWindow);
        label->setObjectName(QStringLiteral("Label5_%1").arg(k));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(twipsRect(3840, rowTop + rowPitch * k, 735, 255));
        label->hide();
        m_readOuts[k] = label;

        auto *entry = new QLineEdit(m_boxes->entry(k).text, &sheetWindow);
        entry->setObjectName(QStringLiteral("Text2_%1").arg(k));
        entry->setAlignment(Qt::AlignCenter);
        entry->setGeometry(twipsRect(5880, rowTop + rowPitch * k, 1575, 270));
        entry->hide();
        entry->installEventFilter(this);
        // The form sees the entry's keys first: Ctrl+Enter, Ctrl+S and "+".
        entry->installEventFilter(&sheetWindow);
        m_entries[k] = entry;
    }
    for (int g = 0; g < DensityBoxes::VisibleGroups; ++g) {
        auto *tick = new WrappingCheckBox(SheetTexts::saveToWaterContent(), &sheetWindow);
        tick->setObjectName(QStringLiteral("Check1_%1").arg(g));
        // Two lines of seven characters, left of the ring numbers of the group's rows 1 and 2.
        tick->setGeometry(twipsRect(120, tickTops.at(static_cast<size_t>(g)), 1620, 540));
        tick->installEventFilter(&sheetWindow);
        // A click ticks it and leaves the keyboard focus in the field drawn blue.
        tick->setFocusPolicy(Qt::NoFocus);
        m_ticks[g] = tick;
    }
    for (int i = 0; i < SheetGrid::CellCount; ++i)
        m_grid.Text1(i)->installEventFilter(this);
}

void DensityPanel::connectBoxes()
{
    DensityBoxes *boxes = m_boxes;
    connect(boxes, &DensityBoxes::entryTextChanged, this, [this](int k, const QString &text) {
        QLineEdit *entry = Text2(k);
        if (entry->text() != text) {
            const QSignalBlocker blocker(entry);
            entry->setText(text);
        }
    });
    connect(boxes, &DensityBoxes::entryShownChanged, this, [this](int k, bool shown) {
        if (!shown && k == m_blueEntry)
            paintEntry(-1);
        Text2(k)->setVisible(shown);
    });
    // A field of the sheet drawn blue again: the entry is no longer the one with the focus.
    connect(&m_model, &SheetModel::coloursChanged, this, [this] {
        if (m_model.blueField() != SheetField::None)
            paintEntry(-1);
    });
    connect(boxes, &DensityBoxes::entryFocusRequested, this, &DensityPanel::focusEntry);
    connect(boxes, &DensityBoxes::readOutChanged, this, &DensityPanel::showReadOut);
    connect(boxes, &DensityBoxes::tickChanged, this, [this](int g, bool ticked) {
        const QSignalBlocker blocker(Check1(g));
        Check1(g)->setChecked(ticked);
    });
    connect(boxes, &DensityBoxes::mirrored, this, &BigShow::mirror);

    for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
        QLineEdit *entry = Text2(k);
        connect(entry, &QLineEdit::textEdited, this, [this, entry, k](const QString &text) {
            m_boxes->editEntry(k, SheetGrid::filterBox(entry, text));
        });
    }
    for (int g = 0; g < DensityBoxes::VisibleGroups; ++g) {
        connect(Check1(g), &QCheckBox::clicked, this,
                [this, g](bool checked) { m_boxes->clickTick(g, checked); });
    }
}

void DensityPanel::focusEntry(int k)
{
    QLineEdit *entry = Text2(k);
    entry->setFocus(Qt::OtherFocusReason);
    // The window may not be active (no focus event comes then): the entry takes the focus now.
    if (!entry->hasFocus())
        entryFocused(k);
}

void DensityPanel::entryFocused(int k)
{
    m_boxes->entryGotFocus(k);
    // The entry is drawn as the field that has the focus, instead of the grid's cell.
    m_model.focusOutsideFields();
    paintEntry(k);
}

void DensityPanel::paintEntry(int k)
{
    if (k == m_blueEntry)
        return;
    if (m_blueEntry >= 0)
        SheetGrid::paintBox(Text2(m_blueEntry), false);
    m_blueEntry = k;
    if (k >= 0)
        SheetGrid::paintBox(Text2(k), true);
}

void DensityPanel::showReadOut(int k)
{
    const DensityBoxes::ReadOut &readOut = m_boxes->readOut(k);
    QLabel *label = Label5(k);
    if (label->text() != readOut.text)
        label->setText(readOut.text);
    if (label->isHidden() == readOut.shown)
        label->setVisible(readOut.shown);
}

bool DensityPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        for (int k = 0; k < DensityBoxes::EntryCount; ++k) {
            if (Text2(k) == watched)
                entryFocused(k);
        }
        break;
    case QEvent::MouseButtonDblClick: {
        const int cell = m_grid.cellOf(watched);
        if (cell >= 0)
            m_boxes->cellDoubleClicked(cell);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
