/*
 * Reads the GBK bytes of a data file without decoding them. Walk finds each line with memchr and
 * keeps only the current line's bounds and the next start. fields cuts a line into its number and
 * nine trimmed fields as views into the same bytes, so the bytes must outlive the result. Two
 * helpers write line numbers as padded digits and count GBK characters.
 */
#include "DataLines.h"

#include <cstring>

namespace DataLines {

bool Walk::next()
{
    if (m_next >= m_bytes.size())
        return false;
    const char *data = m_bytes.data();
    m_begin = m_next;
    const auto *found = static_cast<const char *>(
            std::memchr(data + m_begin, '\n', size_t(m_bytes.size() - m_begin)));
    if (!found) {
        m_end = m_bytes.size();
        m_next = m_end;
        return true;
    }
    m_next = (found - data) + 1;
    m_end = found - data;
    // Only a CR directly before the LF is dropped, so "a\r\n" reads as "a"; a last line without an
    // LF keeps a trailing CR.
    if (m_end > m_begin && data[m_end - 1] == '\r')
        --m_end;
    return true;
}

namespace {

const char *skipBlanks(const char *begin, const char *end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    return begin;
}

const char *dropBlanks(const char *begin, const char *end)
{
    while (end > begin && end[-1] == ' ')
        --end;
    return end;
}

QByteArrayView between(const char *begin, const char *end)
{
    begin = skipBlanks(begin, end);
    return QByteArrayView(begin, dropBlanks(begin, end) - begin);
}

} // namespace

std::optional<Fields> fields(QByteArrayView line)
{
    const char *begin = line.data();
    const char *end = begin + line.size();
    const char *colon = begin;
    while (colon < end && *colon != ':')
        ++colon;
    if (colon == end)
        return std::nullopt;
    Fields out;
    out.lineNo = between(begin, colon);
    const char *cursor = skipBlanks(colon + 1, end);
    const char *restEnd = dropBlanks(cursor, end);
    // With only blanks after the colon, every field stays a default, empty view.
    if (cursor == restEnd)
        return out;
    for (int i = 0; i < 8; ++i) {
        // Fields are short: a plain scan is quicker here than a library search.
        const char *comma = cursor;
        while (comma < restEnd && *comma != ',')
            ++comma;
        // Fewer than eight commas refuses the line; the ninth field takes all the rest, commas
        // included.
        if (comma == restEnd)
            return std::nullopt;
        out.field[i] = between(cursor, comma);
        cursor = comma + 1;
    }
    out.field[8] = between(cursor, restEnd);
    return out;
}

char *writeFiveDigits(char *out, qint64 number)
{
    char buffer[24];
    char *end = buffer + sizeof buffer;
    char *p = end;
    const bool negative = number < 0;
    quint64 value = negative ? quint64(-number) : quint64(number);
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Pads to five digits before the sign is added: 42 gives "00042", -7 gives "-00007", and
    // 123456 stays "123456".
    while (end - p < 5)
        *--p = '0';
    if (negative)
        *--p = '-';
    std::memcpy(out, p, size_t(end - p));
    return out + (end - p);
}

qsizetype characters(QByteArrayView gbk)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk.at(i));
        // A lead byte counts as one character together with its trail byte only when a valid trail
        // byte follows it. A lead byte at the end of the text, or one followed by a byte outside
        // the trail range, counts alone.
        if (lead >= 0x81 && lead <= 0xfe && i + 1 < gbk.size()) {
            const auto trail = static_cast<unsigned char>(gbk.at(i + 1));
            if (trail >= 0x40 && trail <= 0xfe && trail != 0x7f)
                ++i;
        }
        ++count;
    }
    return count;
}

} // namespace DataLines
