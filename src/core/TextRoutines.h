#pragma once

#include <QString>

#include <optional>

class Prompter;
class TongYongBianLiang;

// Small text routines that several windows share.
namespace TextRoutines {

// The text up to and including its last character that is not an ASCII digit.
QString GetPrefix(const QString &text);
// The digits after the last character that is not an ASCII digit.
QString GetSuffix(const QString &text);
// True unless the text is a plain unsigned decimal number: only "0".."9" and ".", not all blank.
bool IsNotNumber(const QString &text);
// Asks "是否继续采样?": Yes continues the project opened, No modifies it, Cancel cancels the
// opening (the shared state's continueProject, modifyProject and cancelOpening).
void AskContinueSampling(Prompter &prompter, TongYongBianLiang &state);
// Turns decimal character codes joined by "," ("27,112") into the characters they stand for.
// Each character holds its code (0..255) as it goes on the wire. Nothing when a part is not a
// decimal number or its code lies outside 0..255.
std::optional<QString> ChuLiString(const QString &codes);

// A line of a file as a message quotes it: its first 40 characters, followed by "…" when there
// were more. A message box that shows a whole line of megabytes makes the start-up look hung.
QString quoted(const QString &line);

// Removes spaces, and only spaces, at both ends.
QString trimBlanks(const QString &text);
// The number at the start of a text: leading blanks skipped, an optional sign, digits with an
// optional decimal point; 0 when there is none.
double leadingNumber(const QString &text);
// To the nearest integer, halves to the even one; saturates at the int range.
int roundHalfEven(double value);
// leadingNumber taken to the nearest integer.
int leadingInteger(const QString &text);
// The number at the start of a text, as leadingNumber finds it, written with exactly `decimals`
// decimals: rounded on its decimal digits, halves to the even one ("0.125" gives "0.12", "0.135"
// gives "0.14"), at least one digit before the point, no group separators; "0.00" when none.
QString fixedDecimals(const QString &text, int decimals);

} // namespace TextRoutines
