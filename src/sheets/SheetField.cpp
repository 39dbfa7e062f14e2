#include "SheetField.h"

namespace SheetField {

QString filterEdit(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n')
            continue;
        out += c == u',' ? QChar(u'，') : c;
    }
    return out;
}

} // namespace SheetField
