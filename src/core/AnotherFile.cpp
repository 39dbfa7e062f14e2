/*
 * Reads and writes a balance's custom model file, ten lines mapped to the texts and positions
 * arrays in order. Reading and writing go through TextFile with the MaxBytes limit, and write
 * first creates the cfg folder.
 */
#include "AnotherFile.h"

#include "AtomicFile.h"
#include "ConfigFile.h"
#include "GbkText.h"
#include "ProgramFolder.h"
#include "TextFile.h"
#include "TextRoutines.h"

#include <QFileInfo>

QString AnotherFile::path(int balance)
{
    return ProgramFolder::file(QStringLiteral("cfg/Another%1.set").arg(balance));
}

bool AnotherFile::exists(int balance)
{
    return QFileInfo::exists(path(balance));
}

AnotherFile AnotherFile::fromLines(const QStringList &lines)
{
    AnotherFile model;
    for (int i = 0; i < 5; ++i)
        model.texts[i] = lines.value(i);
    for (int i = 0; i < 5; ++i)
        model.positions[i] = TextRoutines::leadingInteger(lines.value(5 + i));
    return model;
}

bool AnotherFile::read(int balance, AnotherFile *model, QString *error)
{
    QStringList lines;
    if (!TextFile::readLines(path(balance), MaxBytes, &lines, error))
        return false;
    *model = fromLines(lines);
    return true;
}

QStringList AnotherFile::toLines() const
{
    QStringList lines;
    for (const QString &text : texts)
        lines << GbkText::oneLine(text);
    for (int position : positions)
        lines << ConfigFile::printNumber(position);
    return lines;
}

bool AnotherFile::write(int balance, QString *error) const
{
    if (!AtomicFile::makeFolder(ProgramFolder::file(QStringLiteral("cfg")), error))
        return false;
    return TextFile::writeLines(path(balance), toLines(), MaxBytes, error);
}
