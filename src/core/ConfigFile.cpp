#include "ConfigFile.h"

#include "AtomicFile.h"
#include "GbkText.h"
#include "ProgramFolder.h"
#include "TextFile.h"
#include "TextRoutines.h"

#include <QFileInfo>

namespace {
const char *const headers[3] = {"[一号天平]", "[二号天平]", "[三号天平]"};

QString lineAt(const QStringList &lines, int number)
{
    // Line numbers are 1-based; any number outside the file gives an empty string.
    return number >= 1 && number <= lines.size() ? lines.at(number - 1) : QString();
}
} // namespace

QString ConfigFile::path()
{
    return ProgramFolder::file(QStringLiteral("cfg/Config.set"));
}

bool ConfigFile::exists()
{
    return QFileInfo::exists(path());
}

ConfigFile ConfigFile::fromLines(const QStringList &lines)
{
    ConfigFile config;
    for (int b = 0; b < 3; ++b) {
        const int first = 1 + b * 14;
        Block &block = config.balances[b];
        for (int i = 0; i < ListCount; ++i)
            block.positions[i] = TextRoutines::leadingInteger(lineAt(lines, first + 1 + i));
        for (int i = 0; i < TextCount; ++i)
            block.texts[i] = lineAt(lines, first + 1 + ListCount + i);
        config.models[b] = TextRoutines::leadingInteger(lineAt(lines, 43 + b));
    }
    return config;
}

bool ConfigFile::read(ConfigFile *config, QString *error)
{
    QStringList lines;
    if (!TextFile::readLines(path(), MaxBytes, &lines, error))
        return false;
    *config = fromLines(lines);
    return true;
}

QStringList ConfigFile::toLines() const
{
    QStringList lines;
    for (int b = 0; b < 3; ++b) {
        lines << QString::fromUtf8(headers[b]);
        for (int position : balances[b].positions)
            lines << QString::number(position);
        for (const QString &text : balances[b].texts)
            lines << TextRoutines::trimBlanks(GbkText::oneLine(text));
    }
    for (int model : models)
        lines << printNumber(model);
    return lines;
}

bool ConfigFile::write(QString *error) const
{
    if (!AtomicFile::makeFolder(ProgramFolder::file(QStringLiteral("cfg")), error))
        return false;
    return TextFile::writeLines(path(), toLines(), MaxBytes, error);
}

int ConfigFile::entryCount(List list)
{
    switch (list) {
    case Port:
        return 16;
    case Channel:
        return 6;
    case Data:
        return 4;
    case ParityOn:
    case Parity:
    case Stop:
    case Precision:
        return 2;
    }
    // Reached only for a value outside the enum, which then has no entries.
    return 0;
}

QString ConfigFile::valueOf(List list, int position)
{
    // Checking the range first keeps every case below inside its list: Channel 0..5 give
    // "11".."16", Data 0..3 give "5".."8".
    if (position < 0 || position >= entryCount(list))
        return {};
    switch (list) {
    case Port:
        return QString::number(position + 1);
    case Channel:
        return QString::number(position + 11);
    case ParityOn:
        return QString::number(position);
    case Parity:
    case Stop:
        return QString::number(position + 1);
    case Data:
        return QString::number(position + 5);
    case Precision:
        return position == 0 ? QStringLiteral("1%") : QString::fromUtf8("1‰");
    }
    return {};
}

QString ConfigFile::printNumber(int value)
{
    // Negating in qint64 keeps the lowest int printable; -1 gives "-1 " and 3 gives " 3 ".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
           QString::number(value < 0 ? -static_cast<qint64>(value) : value) + QLatin1Char(' ');
}
