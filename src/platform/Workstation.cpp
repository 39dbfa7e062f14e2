#include "Workstation.h"

#include "FileHead.h"
#include "GbkText.h"
#include "ProgramFolder.h"

#include <QStringDecoder>
#include <QStringList>

namespace {
QString keyOf(const QString &section, const QString &key)
{
    return section.trimmed().toLower() + QLatin1Char('/') + key.trimmed().toLower();
}

QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

// A ";" after a space or a tab starts a comment that runs to the end of the line, as in common
// INI files; a ";" inside a word ("a;b") belongs to the value.
QString withoutComment(const QString &line)
{
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line.at(i) == u';' && (line.at(i - 1) == u' ' || line.at(i - 1) == u'\t'))
            return line.left(i);
    }
    return line;
}

// The file is written by hand: UTF-8 as the README's example is (the decoder skips the byte
// order mark a Windows editor may put first), or GBK as a Chinese Windows editor saves plain text.
QString decoded(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? GbkText::decode(bytes) : text;
}
} // namespace

Workstation Workstation::load()
{
    QByteArray bytes;
    if (!FileHead::read(ProgramFolder::file(QStringLiteral("cfg/Workstation.ini")), MaxBytes + 1,
                        &bytes) ||
        bytes.size() > MaxBytes)
        return {};
    return fromText(decoded(bytes));
}

Workstation Workstation::fromText(const QString &text)
{
    Workstation w;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        line = withoutComment(line).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        w.m_values.insert(keyOf(section, line.left(eq)), line.mid(eq + 1).trimmed());
    }
    return w;
}

QString Workstation::value(const QString &section, const QString &key) const
{
    return m_values.value(keyOf(section, key));
}

QString Workstation::portDevice(int comNumber) const
{
    if (comNumber < 1 || comNumber > 16)
        return {};
    const QString set = value(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(comNumber));
    if (!set.isEmpty())
        return set;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(comNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
#endif
}

QString Workstation::parallelDevice() const
{
    return orDefault(value(QStringLiteral("Parallel"), QStringLiteral("Device")),
                     QStringLiteral("/dev/parport0"));
}

QString Workstation::editorProgram() const
{
    return value(QStringLiteral("Editor"), QStringLiteral("Program"));
}

QString Workstation::accessWord() const
{
    return orDefault(value(QStringLiteral("Access"), QStringLiteral("Word")),
                     QStringLiteral("tamo"));
}

QString Workstation::shortDateFormat() const
{
    return orDefault(value(QStringLiteral("Dates"), QStringLiteral("Short")),
                     QStringLiteral("yyyy/M/d"));
}

QString Workstation::longDateFormat() const
{
    return orDefault(value(QStringLiteral("Dates"), QStringLiteral("Long")),
                     QString::fromUtf8("yyyy年M月d日"));
}
