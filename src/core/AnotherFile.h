#pragma once

#include <QString>
#include <QStringList>

#include <array>

// cfg/Another1.set .. cfg/Another3.set: the custom balance model of balance 1..3, ten lines of GBK
// text with CR LF: five texts exactly as typed (baud rate, sign width, number width, unit width,
// request command codes), then the positions of five lists (parity enabled, parity type, stop
// bits, data bits, precision) printed as numbers.
class AnotherFile
{
public:
    static constexpr int LineCount = 10;
    // Ten short lines as the dialog writes them; like Config.set, a file past 64 KiB is damaged
    // and is neither read nor written.
    static constexpr qint64 MaxBytes = 64 * 1024;

    std::array<QString, 5> texts;
    std::array<int, 5> positions{};

    bool operator==(const AnotherFile &) const = default;

    // balance is 1..3
    static QString path(int balance);
    static bool exists(int balance);

    // A line a short file lacks counts as empty (a position of 0).
    static AnotherFile fromLines(const QStringList &lines);
    // False when the file cannot be read (a missing file included) or is larger than MaxBytes.
    static bool read(int balance, AnotherFile *model, QString *error = nullptr);

    QStringList toLines() const;
    // Creates cfg when missing and replaces the file whole; a model longer than MaxBytes is
    // refused. On failure the old file stays.
    bool write(int balance, QString *error = nullptr) const;
};
