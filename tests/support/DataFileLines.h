#pragma once

#include "GbkText.h"
#include "TestDataFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>

// A data file's lines and marker lines found the plain way, a whole line at a time, for the tests
// and fuzz replays to hold the program's one-pass readers to.
namespace DataFileLines {

// Lines ended by LF, a CR before it dropped; a last line without an end counts as a line.
inline QList<QByteArrayView> split(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines << bytes.sliced(start);
            break;
        }
        qsizetype end = newline;
        if (end > start && bytes.at(end - 1) == '\r')
            --end;
        lines << bytes.sliced(start, end - start);
        start = newline + 1;
    }
    return lines;
}

inline QList<QString> markers()
{
    return {TestDataFile::catalogueMarker(), TestDataFile::dataMarker(), TestDataFile::endMarker()};
}

// The first line that is exactly the marker's GBK bytes, -1 when there is none.
inline qsizetype markerLine(const QList<QByteArrayView> &lines, const QString &marker)
{
    return lines.indexOf(QByteArrayView(GbkText::encode(marker)));
}

// The marker that stands on more than one line, the first of "[目录]", "[数据]" and "[结束]"
// that does; empty when each stands on one line at most.
inline QString repeatedMarker(QByteArrayView bytes)
{
    const QList<QByteArrayView> lines = split(bytes);
    for (const QString &marker : markers()) {
        if (lines.count(QByteArrayView(GbkText::encode(marker))) > 1)
            return marker;
    }
    return {};
}

// True when the line above the first "[数据]" line is a catalogue line (a number before its
// first ":", blanks (not tabs) around it allowed, and five "," or more after it) or nothing stands
// above it; false without "[数据]".
inline bool lacksDataDescription(QByteArrayView bytes)
{
    const QList<QByteArrayView> lines = split(bytes);
    const qsizetype data = markerLine(lines, TestDataFile::dataMarker());
    if (data < 0)
        return false;
    if (data == 0)
        return true;
    const QByteArrayView above = lines.at(data - 1);
    const qsizetype colon = above.indexOf(':');
    if (colon < 0)
        return false;
    QByteArrayView number = above.first(colon);
    while (number.startsWith(' '))
        number = number.sliced(1);
    while (number.endsWith(' '))
        number.chop(1);
    const bool digits = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    return digits && above.sliced(colon + 1).count(',') >= 5;
}

} // namespace DataFileLines
