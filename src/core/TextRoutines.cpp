/*
 * Text helpers that the program's parsing and display rest on. They split a trailing run of digits
 * off a text, test numbers and read them from the start of a text, and turn comma-separated codes
 * into a command string. They also shorten lines for messages and round to whole numbers or fixed
 * decimals, with ties going to even. Numbers are scanned by hand over ASCII digits, independent of
 * locale. AskContinueSampling is the one routine that asks the operator and changes shared state.
 */
#include "TextRoutines.h"

#include "Prompter.h"
#include "TongYongBianLiang.h"

#include <QStringList>

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

namespace TextRoutines {

namespace {
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Returns the index of the last character that is not an ASCII digit, or -1 when the text is empty
// or all digits; GetPrefix and GetSuffix split the text there.
qsizetype lastNonDigit(const QString &text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!isAsciiDigit(text.at(i)))
            return i;
    }
    return -1;
}

// A whole text that is a decimal number: optional sign, digits, optional point and digits.
std::optional<double> strictNumber(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c)) {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
} // namespace

QString GetPrefix(const QString &text)
{
    const qsizetype last = lastNonDigit(text);
    // For "AB12" the last non-digit is at 1, so the prefix is "AB" and GetSuffix gives "12"; an
    // all-digit text has no prefix and is all suffix.
    return last < 0 ? QString() : text.left(last + 1);
}

QString GetSuffix(const QString &text)
{
    const qsizetype last = lastNonDigit(text);
    return last < 0 ? text : text.mid(last + 1);
}

bool IsNotNumber(const QString &text)
{
    if (trimBlanks(text).isEmpty())
        return true;
    // Only digits and points pass, so a sign, a blank anywhere in the text or an exponent makes it
    // not a number; "." and "1.2.3" still pass this test.
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && c != u'.')
            return true;
    }
    return false;
}

void AskContinueSampling(Prompter &prompter, TongYongBianLiang &state)
{
    const Prompter::Answer answer = prompter.ask(
            {QString::fromUtf8("提示"), QString::fromUtf8("是否继续采样?"),
             Prompter::Buttons::YesNoCancel, Prompter::Icon::None, Prompter::Answer::Yes});
    // Yes continues the project, No opens it for modification, and any other answer cancels the
    // opening.
    switch (answer) {
    case Prompter::Answer::Yes:
        state.continueProject();
        break;
    case Prompter::Answer::No:
        state.modifyProject();
        break;
    default:
        state.cancelOpening();
        break;
    }
}

std::optional<QString> ChuLiString(const QString &codes)
{
    // Empty codes give an empty command, which the reading parser takes to mean a continuously
    // sending balance.
    if (codes.isEmpty())
        return QString();
    QString out;
    const QStringList parts = codes.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const std::optional<double> number = strictNumber(trimBlanks(part));
        if (!number)
            return std::nullopt;
        // Each comma-separated part must be one decimal number, rounded to nearest with ties to
        // even, and must land in 0..255. For example, "13, 10" gives CR LF and "12.5" gives code
        // 12, while "256" or an empty part makes the whole list fail.
        const double rounded = std::nearbyint(*number);
        if (rounded < 0 || rounded > 255)
            return std::nullopt;
        out += QChar(static_cast<char16_t>(rounded));
    }
    return out;
}

QString quoted(const QString &line)
{
    constexpr qsizetype shown = 40;
    if (line.size() <= shown)
        return line;
    // A character outside the basic plane takes two code units; it is not cut in half.
    const qsizetype cut = line.at(shown - 1).isHighSurrogate() ? shown - 1 : shown;
    return line.left(cut) + QChar(0x2026);
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only U+0020 is trimmed; tabs and other whitespace are kept.
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    // Reads the longest number at the start, after blanks and tabs, and ignores what follows:
    // "12.5g" gives 12.5, while "abc", "-" and "." give 0.
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isAsciiDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // Whole numbers of up to 15 digits, as line numbers, data pointers and counts are, are exact
    // in a double: they need no conversion of the text.
    if (digits == i - start && digits <= 15) {
        qint64 whole = 0;
        for (qsizetype d = start; d < i; ++d)
            whole = whole * 10 + (text.at(d).unicode() - u'0');
        return double(whole);
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

int roundHalfEven(double value)
{
    // NaN gives 0, and values beyond int's range clamp to INT_MAX or INT_MIN; 2.5 gives 2 and 3.5
    // gives 4.
    if (std::isnan(value))
        return 0;
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

int leadingInteger(const QString &text)
{
    // "7.5 mm" gives 8, and "-2.5" gives -2.
    return roundHalfEven(leadingNumber(text));
}

QString fixedDecimals(const QString &text, int decimals)
{
    decimals = std::max(decimals, 0);
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    QString whole;
    QString fraction;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        whole += text.at(i++);
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            fraction += text.at(i++);
    }
    // A text with no digits gives zero with the decimals, and a lone "-" loses its sign.
    if (whole.isEmpty() && fraction.isEmpty())
        negative = false;
    // All kept digits in one string, rounded on the first dropped digit.
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, u'0');
    const QString dropped = fraction.mid(decimals);
    bool up = false;
    if (!dropped.isEmpty()) {
        const QChar first = dropped.at(0);
        const bool restZero =
                std::all_of(dropped.begin() + 1, dropped.end(), [](QChar c) { return c == u'0'; });
        if (first > u'5' || (first == u'5' && !restZero))
            up = true;
        else if (first == u'5')
            up = !digits.isEmpty() && (digits.back().unicode() - u'0') % 2 == 1;
    }
    if (up) {
        qsizetype k = digits.size() - 1;
        // Carrying: "9.996" to two decimals makes digits "999", which becomes "000" and then gains
        // a leading 1, giving "10.00".
        while (k >= 0 && digits.at(k) == u'9')
            digits[k--] = u'0';
        if (k >= 0)
            digits[k] = QChar(digits.at(k).unicode() + 1);
        else
            digits.prepend(u'1');
    }
    QString intPart = digits.left(digits.size() - decimals);
    // Leading zeros of the whole part are removed, but one is kept: "007.5" gives "7.50".
    while (intPart.size() > 1 && intPart.at(0) == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    const QString fracPart = digits.right(decimals);
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    // A result whose digits are all zero loses its minus sign, so "-0.001" to two decimals gives
    // "0.00".
    QString out = (negative && !zero ? QStringLiteral("-") : QString()) + intPart;
    if (decimals > 0)
        out += u'.' + fracPart;
    return out;
}

} // namespace TextRoutines
