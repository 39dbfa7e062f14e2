#include "NumberRun.h"

#include "TextRoutines.h"

#include <algorithm>

NumberRun::NumberRun(const QString &source)
    : m_prefix(TextRoutines::GetPrefix(source))
{
    const QString digits = TextRoutines::GetSuffix(source);
    m_width = std::max<qsizetype>(digits.size(), 1);
    m_digits = addDecimal(digits, 0);
}

QString NumberRun::text() const
{
    QString out;
    out.reserve(m_prefix.size() + std::max(m_width, m_digits.size()));
    out += m_prefix;
    for (qsizetype i = m_digits.size(); i < m_width; ++i)
        out += u'0';
    out += m_digits;
    return out;
}

void NumberRun::advance(quint64 steps)
{
    if (steps == 1) {
        // The common step: carry from the last digit only as far as the nines reach.
        qsizetype k = m_digits.size() - 1;
        while (k >= 0 && m_digits.at(k) == u'9')
            m_digits[k--] = u'0';
        if (k >= 0)
            m_digits[k] = QChar(m_digits.at(k).unicode() + 1);
        else
            m_digits.prepend(u'1');
        return;
    }
    m_digits = addDecimal(m_digits, steps);
}

QString NumberRun::addDecimal(const QString &digits, quint64 amount)
{
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first) == u'0')
        ++first;
    QString out = digits.mid(first);
    if (out.isEmpty())
        out = QStringLiteral("0");
    // Column by column from the right, the amount's own digits and the carry together.
    qsizetype k = out.size() - 1;
    while (amount > 0) {
        const quint64 column = amount % 10 + (k >= 0 ? quint64(out.at(k).unicode() - u'0') : 0);
        amount = amount / 10 + column / 10;
        const QChar digit(char16_t(u'0' + column % 10));
        if (k >= 0)
            out[k--] = digit;
        else
            out.prepend(digit);
    }
    return out;
}
