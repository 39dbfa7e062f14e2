#pragma once

#include <QString>
#include <QStringList>

#include <array>

// cfg/Config.set: the settings of the three balances as the settings dialog holds them, 45 lines
// of GBK text with CR LF. Per balance a header, the positions of seven lists (port, card channel,
// parity enabled, parity type, stop bits, data bits, precision), six texts (baud rate, sign width,
// number width, unit width, request command codes, reserved); then the three model positions.
class ConfigFile
{
public:
    static constexpr int LineCount = 45;
    static constexpr int ListCount = 7;
    static constexpr int TextCount = 6;
    // The dialog writes 45 short lines, a few hundred bytes; its longest line, a request command,
    // takes four bytes per character ("255,"). A file past 64 KiB is no settings file but a
    // damaged one, and is neither read nor written.
    static constexpr qint64 MaxBytes = 64 * 1024;

    enum List { Port, Channel, ParityOn, Parity, Stop, Data, Precision };
    enum Text { Baud, SignWidth, NumberWidth, UnitWidth, Command, Reserved };

    struct Block
    {
        std::array<int, ListCount> positions{}; // -1 when the list had no selection
        std::array<QString, TextCount> texts;
        bool operator==(const Block &) const = default;
    };

    std::array<Block, 3> balances;
    std::array<int, 3> models{};

    bool operator==(const ConfigFile &) const = default;

    static QString path();
    static bool exists();

    // Reads the lines as they stand; a line a short file lacks counts as empty, a position is the
    // number at the start of its line taken to the nearest integer.
    static ConfigFile fromLines(const QStringList &lines);
    // False when the file cannot be read (a missing file included) or is larger than MaxBytes.
    static bool read(ConfigFile *config, QString *error = nullptr);

    QStringList toLines() const;
    // Creates cfg when missing and replaces Config.set whole; settings longer than MaxBytes are
    // refused. On failure the old file stays.
    bool write(QString *error = nullptr) const;

    // The values the settings' lists hold, by position; empty for a position the list lacks.
    static QString valueOf(List list, int position);
    static int entryCount(List list);

    // A number as the settings files print it: " 3 ", "-1 ".
    static QString printNumber(int value);
};
