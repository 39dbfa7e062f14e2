#include "NumberFile.h"

#include "AtomicFile.h"
#include "GbkText.h"
#include "SJTable.h"

#include <algorithm>

bool NumberFile::read(const QString &path, Contents *contents, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, &bytes, error))
        return false;
    *contents = parse(bytes);
    return true;
}

NumberFile::Contents NumberFile::parse(const QByteArray &bytes)
{
    const QStringList lines = GbkText::splitLines(bytes);
    Contents out;
    if (lines.size() >= 2)
        out.projectNo = lines.at(1);
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (out.sampleNumbers.size() < MaxSamples)
            out.sampleNumbers << lines.at(i);
        else
            ++out.leftOver;
    }
    return out;
}

bool NumberFile::write(const QString &path, const QString &projectNo,
                       const QStringList &sampleNumbers, QString *error)
{
    return AtomicFile::write(path, format(projectNo, sampleNumbers), error);
}

QByteArray NumberFile::format(const QString &projectNo, const QStringList &sampleNumbers)
{
    QStringList lines;
    lines.reserve(sampleNumbers.size() + 3);
    lines << QString::fromUtf8("<工程编号>") << GbkText::oneLine(projectNo)
          << QString::fromUtf8("<土样编号>");
    for (const QString &number : sampleNumbers)
        lines << GbkText::oneLine(number);
    return GbkText::joinLines(lines);
}

QStringList NumberFile::sampleNumbers(const SJTable &table, int count)
{
    QStringList out;
    const int last = std::clamp(count, 0, int(SJTable::Groups));
    for (int g = 0; g < last; ++g)
        out << table.at(g, 0).SampleNo;
    return out;
}

void NumberFile::apply(const QStringList &sampleNumbers, SJTable &table)
{
    const int last = std::min(int(sampleNumbers.size()), int(SJTable::Groups));
    for (int g = 0; g < last; ++g)
        table.at(g, 0).SampleNo = sampleNumbers.at(g);
}

int NumberFile::grownLineCount(int n, int lineCount, bool continueMode)
{
    const int limit = continueMode ? lineCount : lineCount + 1;
    const int grown = n > limit ? n : lineCount;
    return std::min(grown, int(SJTable::Groups));
}

QString NumberFile::leftOverMessage(int leftOver)
{
    return QString::fromUtf8("编号文件中超过%1个的土样编号未导入，共%2个。")
            .arg(MaxSamples)
            .arg(leftOver);
}
