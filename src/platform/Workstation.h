#pragma once

#include <QHash>
#include <QString>

// Facts of this workstation that the program cannot know by itself, from the optional file
// cfg/Workstation.ini (UTF-8 or GBK, "[Section]" and "Key=Value" lines; a line starting with ";"
// or "#" is a comment, and so is the rest of a line from a ";" after a space or a tab):
//   [Ports]    COM1=/dev/ttyUSB0 ... COM16=   which device each COM number means
//   [Parallel] Device=/dev/parport0           the parallel port of the interface card
//   [Editor]   Program=                       the editor an exported number file opens in
//   [Access]   Word=tamo                      the word that opens a new project without a balance
//   [Dates]    Short=yyyy/M/d  Long=yyyy年M月d日   the system's short and long date formats
class Workstation
{
public:
    // A few dozen short lines by hand; a larger file is no workstation file.
    static constexpr qint64 MaxBytes = 64 * 1024;

    // Reads program folder + "/cfg/Workstation.ini"; a missing, unreadable or larger than
    // MaxBytes file gives the defaults.
    static Workstation load();
    static Workstation fromText(const QString &text);

    // The device of COM1..COM16; empty for other numbers.
    QString portDevice(int comNumber) const;
    QString parallelDevice() const;
    // Empty when none is set: the desktop's default application for the file is meant.
    QString editorProgram() const;
    QString accessWord() const;
    QString shortDateFormat() const;
    QString longDateFormat() const;

    QString value(const QString &section, const QString &key) const;

private:
    QHash<QString, QString> m_values; // "section/key" in lower case -> value
};
