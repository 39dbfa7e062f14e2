#include "SimulatorScript.h"

#include <QRegularExpression>
#include <QStringList>

QByteArray SimulatorScript::unescape(const QString &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 >= text.size()) {
            out.append(char(c.unicode() & 0xff));
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == u'r') {
            out.append('\r');
            ++i;
        } else if (next == u'n') {
            out.append('\n');
            ++i;
        } else if (next == u't') {
            out.append('\t');
            ++i;
        } else if (next == u'\\') {
            out.append('\\');
            ++i;
        } else if (next == u'x' && i + 3 < text.size()) {
            bool ok = false;
            const int code = text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(code));
                i += 3;
            } else {
                out.append('\\');
            }
        } else {
            out.append('\\');
        }
    }
    return out;
}

std::optional<QList<SimItem>> SimulatorScript::parse(const QString &script, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<QList<SimItem>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QList<SimItem> items;
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    const QStringList parts = script.split(separators);
    for (QString part : parts) {
        if (part.endsWith(u'\r'))
            part.chop(1);
        const QString word = part.trimmed();
        if (word.isEmpty())
            continue;
        const QString lower = word.toLower();
        SimItem item;
        // Text after "frame:" and "garbage:" is taken exactly, trailing blanks included.
        const qsizetype start = part.indexOf(QLatin1Char(':'));
        const QString exact = start >= 0 ? part.mid(start + 1) : QString();
        bool ok = false;
        if (lower == QLatin1String("ol")) {
            item.kind = SimItem::Overload;
        } else if (lower == QLatin1String("silent")) {
            item.kind = SimItem::Silent;
        } else if (lower.startsWith(QLatin1String("frame:"))) {
            item.kind = SimItem::Frame;
            item.text = unescape(exact);
        } else if (lower.startsWith(QLatin1String("garbage:"))) {
            item.kind = SimItem::Garbage;
            item.text = unescape(exact);
        } else if (lower.startsWith(QLatin1String("raw:"))) {
            item.kind = SimItem::RawNumber;
            item.text = unescape(exact);
        } else if (lower.startsWith(QLatin1String("partial:"))) {
            const QStringList fields = word.mid(8).split(QLatin1Char(':'));
            item.kind = SimItem::Partial;
            if (fields.size() == 2) {
                item.value = fields.at(0).trimmed().toDouble(&ok);
                bool countOk = false;
                item.count = fields.at(1).trimmed().toInt(&countOk);
                ok = ok && countOk && item.count >= 0;
            }
            if (!ok)
                return refuse(QStringLiteral("partial needs a value and a count: %1").arg(word));
        } else {
            item.kind = SimItem::Value;
            item.value = word.toDouble(&ok);
            if (!ok)
                return refuse(QStringLiteral("not a script item: %1").arg(word));
        }
        items.append(item);
    }
    return items;
}
