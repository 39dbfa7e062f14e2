/*
 * Builds one balance's column of the settings dialog: combo boxes and line edits indexed by
 * ConfigFile positions, plus a model combo, all parented to the given widget. setBlock and block
 * move a stored config block into and out of the widgets. applyModel, setCustomModel and
 * customModel move a model's texts and its five list positions. settings turns the current entries
 * into BalanceSettings. The model combo's activated signal, which only a user choice raises, goes
 * to modelChosen.
 */
#include "BalanceColumn.h"

#include "BalanceModels.h"
#include "TextRoutines.h"
#include "WindowLook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace {
// Gives the fixed entries of a list by its ConfigFile index; lists without a case start empty, and
// fillPortList fills the port list. The leading spaces stay in the entries, and settings() trims
// them.
QStringList entriesOf(int list)
{
    switch (list) {
    case ConfigFile::Channel:
        return {QStringLiteral(" 11"), QStringLiteral(" 12"), QStringLiteral(" 13"),
                QStringLiteral(" 14"), QStringLiteral(" 15"), QStringLiteral(" 16")};
    case ConfigFile::ParityOn:
        return {QStringLiteral(" 0"), QStringLiteral(" 1")};
    case ConfigFile::Parity:
    case ConfigFile::Stop:
        return {QStringLiteral(" 1"), QStringLiteral(" 2")};
    case ConfigFile::Data:
        return {QStringLiteral(" 5"), QStringLiteral(" 6"), QStringLiteral(" 7"),
                QStringLiteral(" 8")};
    case ConfigFile::Precision:
        return {QStringLiteral("1%"), QString::fromUtf8("1‰")};
    default:
        return {};
    }
}

// Lists 2..6 in the order of a model's positions.
constexpr std::array<int, 5> modelLists = {ConfigFile::ParityOn, ConfigFile::Parity,
                                           ConfigFile::Stop, ConfigFile::Data,
                                           ConfigFile::Precision};
} // namespace

BalanceColumn::BalanceColumn(int number, QWidget *parent)
    : QObject(parent)
    , m_number(number)
{
    // Object names carry the column number and the list index; for example, Combo2_3 is list 3 of
    // column 2.
    for (int i = 0; i < ListCount; ++i) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("Combo%1_%2").arg(number).arg(i));
        combo->addItems(entriesOf(i));
        m_lists[i] = combo;
    }
    for (int i = 0; i < TextCount; ++i) {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("Text%1_%2").arg(number).arg(i));
        m_texts[i] = edit;
    }
    // The reserved text is kept and stored, never shown.
    m_texts[ConfigFile::Reserved]->hide();
    for (int list : modelLists)
        WindowLook::readableWhenLocked(m_lists[list]);
    for (int i = ConfigFile::Baud; i <= ConfigFile::Command; ++i)
        WindowLook::readableWhenLocked(m_texts[i]);

    m_model = new QComboBox(parent);
    // Named Combo4_ with number - 1, so column 1 gives Combo4_0.
    m_model->setObjectName(QStringLiteral("Combo4_%1").arg(number - 1));
    for (const BalanceModel &model : BalanceModels::all())
        m_model->addItem(model.name);
    connect(m_model, &QComboBox::activated, this, &BalanceColumn::modelChosen);
}

void BalanceColumn::setPosition(int list, int position)
{
    // A list stored without a selection (-1), or with a position it does not hold, shows none:
    // showing its first entry would let "确定" store a port or channel the operator never chose.
    QComboBox *combo = m_lists.at(list);
    combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
}

void BalanceColumn::clear()
{
    // Unlike setPosition, this selects the first entry of each non-empty list, so a filled port
    // list shows port 1.
    for (int i = 0; i < ListCount; ++i)
        m_lists[i]->setCurrentIndex(m_lists[i]->count() > 0 ? 0 : -1);
    for (QLineEdit *edit : m_texts)
        edit->clear();
}

void BalanceColumn::fillPortList()
{
    QComboBox *ports = m_lists[ConfigFile::Port];
    ports->clear();
    for (int p = 1; p <= 16; ++p)
        ports->addItem(QString::number(p));
    // No port is preselected; the operator must pick one.
    ports->setCurrentIndex(-1);
}

void BalanceColumn::setBlock(const ConfigFile::Block &block)
{
    // Positions go through setPosition, so a stored -1 or an out-of-range index shows no
    // selection.
    for (int i = 0; i < ListCount; ++i)
        setPosition(i, block.positions[i]);
    for (int i = 0; i < TextCount; ++i)
        m_texts[i]->setText(block.texts[i]);
}

ConfigFile::Block BalanceColumn::block() const
{
    ConfigFile::Block block;
    for (int i = 0; i < ListCount; ++i)
        block.positions[i] = m_lists[i]->currentIndex();
    for (int i = 0; i < TextCount; ++i)
        block.texts[i] = m_texts[i]->text();
    return block;
}

void BalanceColumn::enableModelFields(bool enabled)
{
    for (int list : modelLists)
        m_lists[list]->setEnabled(enabled);
    for (int i = ConfigFile::Baud; i <= ConfigFile::Command; ++i)
        m_texts[i]->setEnabled(enabled);
}

void BalanceColumn::applyModel(const BalanceModel &model)
{
    m_texts[ConfigFile::Baud]->setText(model.baudRate);
    m_texts[ConfigFile::SignWidth]->setText(model.signWidth);
    m_texts[ConfigFile::NumberWidth]->setText(model.numberWidth);
    m_texts[ConfigFile::UnitWidth]->setText(model.unitWidth);
    m_texts[ConfigFile::Command]->setText(model.commandCodes);
    // The order matches modelLists (ParityOn, Parity, Stop, Data, Precision), so parityEnabled
    // lands in the parity-on list.
    const std::array<int, 5> positions = {model.parityEnabled, model.parityType, model.stopBits,
                                          model.dataBits, model.precision};
    for (size_t i = 0; i < modelLists.size(); ++i)
        setPosition(modelLists[i], positions[i]);
}

void BalanceColumn::clearModelFields()
{
    // Model lists go back to their first entry, not to no selection as setPosition would for -1.
    for (int list : modelLists)
        m_lists[list]->setCurrentIndex(0);
    for (int i = ConfigFile::Baud; i <= ConfigFile::Command; ++i)
        m_texts[i]->clear();
}

void BalanceColumn::setCustomModel(const AnotherFile &model)
{
    // Uses the first five texts by index, paired in order with AnotherFile's texts; the positions
    // follow modelLists.
    for (int i = 0; i < 5; ++i)
        m_texts[i]->setText(model.texts[i]);
    for (size_t i = 0; i < modelLists.size(); ++i)
        setPosition(modelLists[i], model.positions[i]);
}

AnotherFile BalanceColumn::customModel() const
{
    AnotherFile model;
    for (int i = 0; i < 5; ++i)
        model.texts[i] = m_texts[i]->text();
    for (size_t i = 0; i < modelLists.size(); ++i)
        model.positions[i] = m_lists[modelLists[i]]->currentIndex();
    return model;
}

bool BalanceColumn::showsCustomModel() const
{
    return m_model->currentIndex() == BalanceModels::CustomPosition;
}

std::optional<BalanceSettings> BalanceColumn::settings() const
{
    using TextRoutines::trimBlanks;
    // The command is parsed first. When any part is not a decimal code in 0..255, no settings come
    // from this column at all. Example: "27,112" gives two characters.
    const std::optional<QString> command =
            TextRoutines::ChuLiString(m_texts[ConfigFile::Command]->text());
    if (!command)
        return std::nullopt;
    auto list = [this](int i) {
        return trimBlanks(m_lists[i]->currentText());
    };
    auto text = [this](int i) {
        return trimBlanks(m_texts[i]->text());
    };
    BalanceSettings s;
    s.ComPort = list(ConfigFile::Port);
    s.CardChannel = list(ConfigFile::Channel);
    s.BaudRate = text(ConfigFile::Baud);
    s.ParityEnabled = list(ConfigFile::ParityOn);
    s.ParityType = list(ConfigFile::Parity);
    s.StopBits = list(ConfigFile::Stop);
    s.DataBits = list(ConfigFile::Data);
    s.SignWidth = text(ConfigFile::SignWidth);
    s.NumberWidth = text(ConfigFile::NumberWidth);
    s.UnitWidth = text(ConfigFile::UnitWidth);
    s.RequestCommand = *command;
    s.Reserved = text(ConfigFile::Reserved);
    // Precision is kept as its position (0 for 1%, 1 for ‰, -1 when none), not as its text.
    s.PrecisionIndex = qint16(m_lists[ConfigFile::Precision]->currentIndex());
    return s;
}
