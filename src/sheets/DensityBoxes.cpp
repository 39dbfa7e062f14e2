#include "DensityBoxes.h"

#include "SheetCommands.h"
#include "SheetField.h"
#include "SheetModel.h"
#include "SheetTexts.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <QPointer>

#include <cmath>

namespace {
using SheetField::CellsPerGroup;
using SheetField::Columns;
using SheetField::RowsPerGroup;
constexpr int MassColumn = 3;
} // namespace

DensityBoxes::DensityBoxes(SheetModel &model, SheetCommands &commands, TongYongBianLiang &state,
                           QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_state(state)
    , m_prompter(commands.prompter())
{
    for (Entry &e : m_entries)
        e.text = HeHaoTable::placeholder();
    const QPointer<DensityBoxes> self(this);
    m_model.setAfterReloadHook([self] {
        if (self)
            self->SyncHeHao();
    });
    commands.setAfterStoreHook([self]() -> QString {
        if (!self)
            return {};
        const HanShuiTransfer::Result transferred = self->SaveAsHanShui();
        if (!transferred.ok)
            return SheetTexts::transferFailed().arg(transferred.message);
        if (!transferred.unconfirmed.isEmpty())
            return SheetTexts::transferUnconfirmed().arg(transferred.unconfirmed);
        return QString();
    });
}

void DensityBoxes::reset()
{
    m_heHao.FillHeHao(HeHaoTable::placeholder());
    m_heHaoTop = 0;
    for (int k = 0; k < EntryCount; ++k) {
        setEntryShown(k, false);
        setEntryText(k, HeHaoTable::placeholder());
        setReadOut(k, m_readOuts.at(static_cast<size_t>(k)).text, false);
    }
    for (int g = 0; g < VisibleGroups; ++g) {
        if (m_ticks.at(static_cast<size_t>(g))) {
            m_ticks.at(static_cast<size_t>(g)) = false;
            Q_EMIT tickChanged(g, false);
        }
    }
}

QString DensityBoxes::readOutText(const QString &massText)
{
    const double value = TextRoutines::leadingNumber(massText) / 60.0;
    // Rounded as a decimal number, halves away from zero: the quotient is first written with
    // twelve decimals, so that 122.7 / 60 reads 2.045 and shows 2.05, not the 2.04 of its binary
    // value 2.04499...
    const QString digits = QString::number(std::abs(value), 'f', 12);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    qint64 hundredths = digits.left(point).toLongLong() * 100 + digits.mid(point + 1, 2).toInt();
    if (digits.at(point + 3) >= QLatin1Char('5'))
        ++hundredths;
    const QString text = QStringLiteral("%1.%2")
                                 .arg(hundredths / 100)
                                 .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return value < 0 && hundredths > 0 ? QLatin1Char('-') + text : text;
}

double DensityBoxes::parallelCount() const
{
    return TextRoutines::leadingNumber(m_model.parallelText());
}

bool DensityBoxes::holdsBoxNumber(int k) const
{
    const QString &text = m_entries.at(static_cast<size_t>(k)).text;
    return !text.isEmpty() && text != HeHaoTable::placeholder();
}

void DensityBoxes::setEntryText(int k, const QString &text)
{
    Entry &e = m_entries.at(static_cast<size_t>(k));
    if (e.text == text)
        return;
    e.text = text;
    Q_EMIT entryTextChanged(k, text);
}

void DensityBoxes::setEntryShown(int k, bool shown)
{
    Entry &e = m_entries.at(static_cast<size_t>(k));
    if (e.shown == shown)
        return;
    e.shown = shown;
    Q_EMIT entryShownChanged(k, shown);
}

void DensityBoxes::setReadOut(int k, const QString &text, bool shown)
{
    ReadOut &r = m_readOuts.at(static_cast<size_t>(k));
    if (r.text == text && r.shown == shown)
        return;
    r.text = text;
    r.shown = shown;
    Q_EMIT readOutChanged(k);
}

void DensityBoxes::setTicked(int g, bool ticked)
{
    if (g < 0 || g >= VisibleGroups || m_ticks.at(static_cast<size_t>(g)) == ticked)
        return;
    m_ticks.at(static_cast<size_t>(g)) = ticked;
    Q_EMIT tickChanged(g, ticked);
    tickClick(g);
}

void DensityBoxes::clickTick(int g, bool ticked)
{
    if (g < 0 || g >= VisibleGroups || m_ticks.at(static_cast<size_t>(g)) == ticked)
        return;
    m_model.markChanged();
    setTicked(g, ticked);
}

void DensityBoxes::tickClick(int g)
{
    const int first = g * RowsPerGroup;
    if (m_ticks.at(static_cast<size_t>(g))) {
        setEntryShown(first, true);
        const double rows = parallelCount();
        for (int j = first; j < first + RowsPerGroup; ++j) {
            if (j % RowsPerGroup < rows) {
                const QString mass = m_model.cell(j * Columns + MassColumn).text;
                setReadOut(j, readOutText(mass), true);
            }
        }
        return;
    }
    for (int k = first; k < first + RowsPerGroup; ++k)
        setEntryShown(k, false);
    for (int k = first; k < first + RowsPerGroup; ++k)
        setEntryText(k, HeHaoTable::placeholder());
    for (int k = first; k < first + RowsPerGroup; ++k)
        setReadOut(k, m_readOuts.at(static_cast<size_t>(k)).text, false);
}

void DensityBoxes::cellDoubleClicked(int i)
{
    if (i < 0 || i >= SheetModel::CellCount)
        return;
    const int g = i / CellsPerGroup;
    const int r = (i % CellsPerGroup) / Columns;
    const int first = g * RowsPerGroup;
    for (int k = first; k < first + RowsPerGroup; ++k) {
        if (holdsBoxNumber(k))
            m_model.markChanged();
        setEntryText(k, HeHaoTable::placeholder());
    }
    if (!m_ticks.at(static_cast<size_t>(g)))
        return;
    const double rows = parallelCount();
    for (int k = 0; k < RowsPerGroup; ++k) {
        if (k < rows && k == r) {
            setEntryShown(first + k, true);
            Q_EMIT entryFocusRequested(first + k);
        } else {
            setEntryShown(first + k, false);
        }
    }
}

void DensityBoxes::entryGotFocus(int k)
{
    if (k < 0 || k >= EntryCount)
        return;
    const QString &text = m_entries.at(static_cast<size_t>(k)).text;
    if (text == QLatin1String(" ") || text == HeHaoTable::placeholder())
        setEntryText(k, QString());
    Q_EMIT mirrored(m_entries.at(static_cast<size_t>(k)).text);
}

QString DensityBoxes::editEntry(int k, const QString &text)
{
    if (k < 0 || k >= EntryCount)
        return text;
    const QString filtered = SheetField::filterEdit(text);
    if (filtered != m_entries.at(static_cast<size_t>(k)).text)
        m_model.markChanged();
    setEntryText(k, filtered);
    Q_EMIT mirrored(filtered);
    return filtered;
}

void DensityBoxes::SyncHeHao()
{
    for (int i = 0; i < VisibleGroups; ++i) {
        for (int j = 0; j < RowsPerGroup; ++j) {
            const QString &text = m_entries.at(static_cast<size_t>(i * RowsPerGroup + j)).text;
            m_heHao.at(m_heHaoTop + i, j) = text == HeHaoTable::placeholder() ? QString() : text;
        }
    }
    const int p = m_model.scrollValue();
    for (int i = 0; i < VisibleGroups; ++i) {
        setTicked(i, false);
        for (int j = 0; j < RowsPerGroup; ++j) {
            const int k = i * RowsPerGroup + j;
            const QString &stored = m_heHao.at(p + i, j);
            setEntryText(k, stored.isEmpty() ? HeHaoTable::placeholder() : stored);
            if (m_entries.at(static_cast<size_t>(k)).text != HeHaoTable::placeholder()) {
                setTicked(i, true);
                setEntryShown(k, true);
                if (j != 0)
                    setEntryShown(i * RowsPerGroup, false);
            } else {
                setEntryShown(k, false);
            }
        }
    }
    m_heHaoTop = p;
}

HanShuiTransfer::Result DensityBoxes::SaveAsHanShui()
{
    return HanShuiTransfer::SaveAsHanShui(m_model.table(), m_model.LineCount, m_heHao,
                                          m_model.GCBHText(), m_model.DateText(),
                                          m_state.IsNewGongCheng, m_prompter, m_state.MsgAnswer);
}
