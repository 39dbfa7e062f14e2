#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's text files are in the Chinese ANSI code page (GBK) with CR LF line ends.
namespace GbkText {

// Characters GBK cannot hold become "?".
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// True when every character of the text has a GBK form.
bool canEncode(const QString &text);

// Every line followed by CR LF.
QByteArray joinLines(const QStringList &lines);
// Lines ended by CR LF, or by a lone LF as an editor may leave them; a last line without an end
// counts as a line, an ending line end starts none.
QStringList splitLines(const QByteArray &bytes);

// A text that goes on one line of a line-addressed file: CR, LF and NUL would shift every later
// line, so they are dropped.
QString oneLine(const QString &text);

} // namespace GbkText
