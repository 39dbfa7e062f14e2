#pragma once

#include "AnotherFile.h"
#include "BalanceSettings.h"
#include "ConfigFile.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;
struct BalanceModel;

// The controls of one balance in the settings dialog: seven lists (port, card channel, parity
// enabled, parity type, stop bits, data bits, precision), six texts (baud rate, sign width, number
// width, unit width, request command codes, and the hidden reserved text) and the model list.
class BalanceColumn : public QObject
{
    Q_OBJECT
public:
    static constexpr int ListCount = ConfigFile::ListCount;
    static constexpr int TextCount = ConfigFile::TextCount;

    // number is 1..3; the controls are children of parent, named ComboN_i, TextN_i and Combo4_N-1.
    BalanceColumn(int number, QWidget *parent);

    int number() const { return m_number; }
    QComboBox *list(int i) const { return m_lists.at(i); }
    QLineEdit *text(int i) const { return m_texts.at(i); }
    QComboBox *modelList() const { return m_model; }

    // Every list at its first entry, every text empty.
    void clear();
    // Empties the port list and fills it with "1".."16", leaving it without a selection.
    void fillPortList();
    // Sets the lists and texts from a block of Config.set: a list stored as -1, or with a
    // position it does not hold, shows no selection and is stored as -1 again.
    void setBlock(const ConfigFile::Block &block);
    // The positions and texts as Config.set stores them.
    ConfigFile::Block block() const;

    // Locks or unlocks the ten model fields: lists 2..6 and texts 0..4.
    void enableModelFields(bool enabled);
    // Writes a built-in model's five texts, then sets lists 2..6.
    void applyModel(const BalanceModel &model);
    // Lists 2..6 at their first entries, texts 0..4 empty.
    void clearModelFields();
    void setCustomModel(const AnotherFile &model);
    AnotherFile customModel() const;
    bool showsCustomModel() const;

    // The thirteen settings the controls hold: list texts and texts with blanks removed at both
    // ends, the request command converted from its codes. Nothing when the codes cannot be
    // converted.
    std::optional<BalanceSettings> settings() const;

Q_SIGNALS:
    // The operator chose an entry of the model list.
    void modelChosen(int position);

private:
    void setPosition(int list, int position);

    int m_number;
    std::array<QComboBox *, ListCount> m_lists{};
    std::array<QLineEdit *, TextCount> m_texts{};
    QComboBox *m_model = nullptr;
};
