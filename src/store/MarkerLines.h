#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// Where the markers "[目录]", "[数据]" and "[结束]" stand as lines of their own in a data file's
// bytes. A marker line is a line of exactly the marker's GBK bytes, ended by LF or CR LF or by
// the end of the file.
class MarkerLines
{
public:
    enum Marker { Catalogue, Data, End };
    static constexpr int Markers = 3;

    MarkerLines();

    // The lines of a whole file's bytes.
    static MarkerLines of(QByteArrayView bytes);
    // For a reader that goes through a whole file's bytes line by line itself: counts the line
    // that starts at at when it is a marker line, and says which marker it is (-1: none).
    int lineAt(QByteArrayView file, qsizetype at);
    // Counts the marker lines of a whole file's bytes from from, a line's start, to the end, or
    // up to and including the first line of until; returns where the line after the last one
    // looked at starts.
    qsizetype scanFrom(QByteArrayView file, qsizetype from, int until = -1);

    // How many lines the marker stands on.
    int lines(Marker marker) const { return m_lines[marker]; }
    // Where the first of them starts in the file, -1 when there is none.
    qint64 firstLine(Marker marker) const { return m_first[marker]; }
    // The marker that stands on more than one line, the first of "[目录]", "[数据]" and "[结束]"
    // that does; empty when each stands on one line at most. Such a file (two data files joined)
    // is damaged for every reader: each would take another of the occurrences.
    QString repeated() const;

private:
    std::array<QByteArray, Markers> m_marker;
    std::array<int, Markers> m_lines{};
    std::array<qint64, Markers> m_first{-1, -1, -1};
};
