#pragma once

#include <QString>

// A run of numbers continued from a source text such as "ZK09": the text before its trailing
// digits is kept, the digits are counted on as decimal text of any length, and every number is
// written with at least as many digits as the source had (at least one), padded with zeros.
class NumberRun
{
public:
    explicit NumberRun(const QString &source);

    // The prefix followed by the current number.
    QString text() const;
    // Counts the current number on by steps.
    void advance(quint64 steps = 1);

    // The decimal digits of the value of `digits` (ASCII digits, possibly empty for zero) plus
    // amount, without leading zeros: "0" for zero.
    static QString addDecimal(const QString &digits, quint64 amount);

private:
    QString m_prefix;
    QString m_digits; // the current number, no leading zeros
    qsizetype m_width = 1;
};
