#include "MarkerLines.h"

#include "GbkText.h"
#include "TestDataFile.h"

#include <algorithm>
#include <cstring>

MarkerLines::MarkerLines()
{
    const QString names[] = {TestDataFile::catalogueMarker(), TestDataFile::dataMarker(),
                             TestDataFile::endMarker()};
    for (int m = 0; m < Markers; ++m) {
        m_marker[m] = GbkText::encode(names[m]);
        m_lookahead = std::max(m_lookahead, m_marker[m].size() + 2);
    }
}

MarkerLines MarkerLines::of(QByteArrayView bytes)
{
    MarkerLines lines;
    lines.scanFrom(bytes, 0);
    return lines;
}

int MarkerLines::decide(QByteArrayView candidate, qint64 at, bool atEnd)
{
    for (int m = 0; m < Markers; ++m) {
        const QByteArray &marker = m_marker[m];
        if (!candidate.startsWith(marker))
            continue;
        const qsizetype after = marker.size();
        bool whole = false;
        if (candidate.size() == after)
            whole = atEnd;
        else if (candidate.at(after) == '\n')
            whole = true;
        else
            whole = candidate.at(after) == '\r' && candidate.size() > after + 1 &&
                    candidate.at(after + 1) == '\n';
        if (!whole)
            return -1;
        if (m_lines[m]++ == 0)
            m_first[m] = at;
        return m;
    }
    return -1;
}

int MarkerLines::lineAt(QByteArrayView file, qsizetype at)
{
    if (at >= file.size() || file.at(at) != '[')
        return -1;
    const qsizetype left = file.size() - at;
    return decide(file.sliced(at, std::min(left, m_lookahead)), at, left <= m_lookahead);
}

qsizetype MarkerLines::scanFrom(QByteArrayView file, qsizetype from, int until)
{
    const char *data = file.data();
    for (qsizetype at = from; at < file.size(); ++at) {
        const auto *bracket =
                static_cast<const char *>(std::memchr(data + at, '[', size_t(file.size() - at)));
        if (!bracket)
            break;
        at = bracket - data;
        if ((at == from || data[at - 1] == '\n') && lineAt(file, at) == until && until >= 0) {
            const auto *newline = static_cast<const char *>(
                    std::memchr(data + at, '\n', size_t(file.size() - at)));
            return newline ? newline - data + 1 : file.size();
        }
    }
    return file.size();
}

QString MarkerLines::repeated() const
{
    const QString names[] = {TestDataFile::catalogueMarker(), TestDataFile::dataMarker(),
                             TestDataFile::endMarker()};
    for (int m = 0; m < Markers; ++m) {
        if (m_lines[m] > 1)
            return names[m];
    }
    return {};
}
