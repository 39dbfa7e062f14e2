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
    lines.feed(bytes);
    lines.finish();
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

void MarkerLines::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_pending.isEmpty()) {
        // A line end or the full lookahead decides the line cut off by the last piece. Without
        // either this piece holds no line start and no "[" that could begin a marker line.
        const qsizetype take = std::min(m_lookahead - m_pending.size(), bytes.size());
        m_pending.append(bytes.first(take));
        if (m_pending.size() < m_lookahead && !m_pending.contains('\n')) {
            m_lineStart = bytes.back() == '\n';
            m_offset += bytes.size();
            return;
        }
        decide(m_pending, m_pendingAt, false);
        m_pending.clear();
    }
    // Every marker starts with "[": one search visits each place a marker line can start.
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size;) {
        const auto *bracket =
                static_cast<const char *>(std::memchr(data + at, '[', size_t(size - at)));
        if (!bracket)
            break;
        at = bracket - data;
        const bool lineStart = at == 0 ? m_lineStart : data[at - 1] == '\n';
        if (lineStart) {
            const QByteArrayView rest = bytes.sliced(at);
            if (rest.size() >= m_lookahead) {
                decide(rest.first(m_lookahead), m_offset + at, false);
            } else if (rest.contains('\n')) {
                decide(rest, m_offset + at, false);
            } else {
                m_pending = rest.toByteArray();
                m_pendingAt = m_offset + at;
                break;
            }
        }
        ++at;
    }
    m_lineStart = bytes.back() == '\n';
    m_offset += size;
}

void MarkerLines::finish()
{
    if (!m_pending.isEmpty())
        decide(m_pending, m_pendingAt, true);
    m_pending.clear();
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
