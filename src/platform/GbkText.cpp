#include "GbkText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace GbkText {

QByteArray encode(const QString &text)
{
    QStringEncoder whole("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError())
        return out;
    // Encode character by character so that one unencodable character becomes one "?".
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(QStringView(text).mid(i, len));
        if (encoder.hasError() || bytes.isEmpty())
            bytes = "?";
        out += bytes;
        i += len - 1;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

bool canEncode(const QString &text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    // encode() converts only when its result is taken.
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError();
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += encode(line);
        out += "\r\n";
    }
    return out;
}

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            lines << decode(bytes.mid(start));
            break;
        }
        qsizetype len = end - start;
        if (len > 0 && bytes.at(end - 1) == '\r')
            --len;
        lines << decode(bytes.mid(start, len));
        start = end + 1;
    }
    return lines;
}

QString oneLine(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QChar(0));
    return out;
}

} // namespace GbkText
