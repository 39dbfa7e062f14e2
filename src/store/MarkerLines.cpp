#include "MarkerLines.h"

#include "GbkText.h"
#include "TestDataFile.h"

#include <cstring>

MarkerLines::MarkerLines()
{
    const QString names[] = {TestDataFile::catalogueMarker(), TestDataFile::dataMarker(),
                             TestDataFile::endMarker()};
    for (int m = 0; m < Markers; ++m)
        m_marker[m] = GbkText::encode(names[m]);
}

MarkerLines MarkerLines::of(QByteArrayView bytes)
{
    MarkerLines lines;
    lines.scanFrom(bytes, 0);
    return lines;
}

int MarkerLines::lineAt(QByteArrayView file, qsizetype at)
{
    if (at >= file.size() || file.at(at) != '[')
        return -1;
    const QByteArrayView rest = file.sliced(at);
    for (int m = 0; m < Markers; ++m) {
        const QByteArray &marker = m_marker[m];
        if (!rest.startsWith(marker))
            continue;
        // The marker's bytes are followed by LF, CR LF or the end of the file.
        const QByteArrayView after = rest.sliced(marker.size());
        if (!after.isEmpty() && !after.startsWith('\n') && !after.startsWith("\r\n"))
            return -1;
        if (m_lines[m]++ == 0)
            m_first[m] = at;
        return m;
    }
    return -1;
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
