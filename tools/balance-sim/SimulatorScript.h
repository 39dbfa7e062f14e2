#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One step of what a simulated balance sends: a frame for a value, an overload, bytes exactly as
// given, part of a frame, or nothing at all.
struct SimItem
{
    enum Kind {
        Value,     // a frame for the value; a negative value has "-" in its sign field
        RawNumber, // a frame whose number field holds the text as given ("12.350", "OL")
        Overload,  // a frame whose number field reads "OL"
        Frame,     // bytes exactly as given, followed by the line end
        Garbage,   // bytes exactly as given, no line end
        Partial,   // the first count bytes of the frame for a value, no line end
        Silent,    // nothing
    };
    Kind kind = Value;
    double value = 0;
    QByteArray text;
    int count = 0;
    bool operator==(const SimItem &) const = default;
};

// The script a simulated balance follows. Items are separated by ";" or new lines:
//   12.35            a frame for 12.35 (negative values too: -3.5)
//   raw:12.350       a frame whose number field holds 12.350 as written
//   OL               a frame that reports an overload
//   frame:<text>     <text> and the line end; \r \n \t \\ and \xNN stand for their bytes
//   garbage:<text>   <text> alone
//   partial:12.35:7  the first 7 bytes of the frame for 12.35
//   silent           nothing (request: no answer; continuous: one period without a frame)
class SimulatorScript
{
public:
    static std::optional<QList<SimItem>> parse(const QString &script, QString *error = nullptr);
    // \r \n \t \\ \xNN turned into their bytes, every other character as its Latin-1 byte.
    static QByteArray unescape(const QString &text);
};
