#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <functional>
#include <optional>

// The lines and fields of a data file on its GBK bytes. The separators ":", "," and the blank are
// ASCII and never occur inside a GBK character, so cutting and trimming on the bytes gives the
// same fields as on the text.
namespace DataLines {

// The lines of bytes one after the other, without keeping a list of them: lines ended by LF, a
// CR before it dropped; a last line without an end counts as a line.
class Walk
{
public:
    explicit Walk(QByteArrayView bytes, qsizetype from = 0)
        : m_bytes(bytes)
        , m_next(from)
    {}

    // Steps to the next line; false when there is none.
    bool next();
    QByteArrayView line() const { return m_bytes.sliced(m_begin, m_end - m_begin); }
    qsizetype begin() const { return m_begin; }
    // The end of the line, without its line end.
    qsizetype end() const { return m_end; }
    // Where the next line starts.
    qsizetype after() const { return m_next; }

private:
    QByteArrayView m_bytes;
    qsizetype m_next = 0;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
};

// A data line cut as the data store reads it: the line number before the first ":", then eight
// fields up to a "," each and the rest as the ninth, all trimmed of blanks. A line with nothing
// after the ":" has nine empty fields.
struct Fields
{
    QByteArrayView lineNo;
    std::array<QByteArrayView, 9> field;
};
// Nothing when the line has no ":" or, with something after it, fewer than eight ",".
std::optional<Fields> fields(QByteArrayView line);

// How many bytes at a step the one-pass cuts below read: a byte, as every processor can; 16
// (SSE2, on x86-64); 32 (AVX2, where an x86-64 processor has it). Each cuts a line as the others
// do. cut and skipLines have no 32-byte form and read 16 bytes at a step at Avx2; a width the
// build or the processor does not have is read at the widest they have.
enum class Width { Plain, Sse2, Avx2 };
// True when this build has the width and the processor runs it.
bool runs(Width width);
// The widest that runs, which the program cuts at.
Width widest();

// Where a line ends and where fields would cut it, found in one pass over its bytes: what the
// data store keeps of every data line so that a rewrite can copy its fields without searching
// them again.
struct Cut
{
    qsizetype length = 0;           // the line without its line end (LF, a CR before it dropped)
    qsizetype next = 0;             // where the next line starts, from this line's start
    qsizetype colon = -1;           // the first ":", -1 when there is none
    int commas = 0;                 // the "," after the colon, counted up to eight
    std::array<qsizetype, 8> comma; // where they stand (the first commas of them)
    bool blankRest = false;         // only blanks after the colon
    // As fields takes it: a ":" and eight "," after it, or nothing but blanks.
    bool isDataLine() const { return colon >= 0 && (commas == 8 || blankRest); }
    // True when the text after the second "," is the fields from the third on, trimmed and
    // joined by ",", as a rewrite writes them: no blank at its ends or beside one of the
    // separators.
    bool cleanTail(const char *line) const;
};
// Cuts the line that starts at line and ends at its LF or at end.
Cut cut(const char *line, const char *end, Width width = widest());

// What a rewrite needs of a data line, found as cut and Cut::cleanTail find it, in fewer steps
// where the line is as the program writes it: its ":" and eight "," within its first 63 bytes.
struct Shape
{
    qsizetype length = 0;
    qsizetype next = 0;
    qsizetype colon = -1;
    qsizetype comma0 = -1; // the first two "," after the colon
    qsizetype comma1 = -1;
    bool dataLine = false; // as Cut::isDataLine says
    bool fields = false;   // a ":" and eight ","
    bool cleanTail = false;
};
Shape shape(const char *line, const char *end, Width width = widest());
// Asks the processor to fetch the bytes at where ahead of their use: a pass over a mapped file
// waits for its memory otherwise.
inline void prefetch(const char *where)
{
#if defined(__GNUC__)
    __builtin_prefetch(where);
#else
    (void)where;
#endif
}
// How far ahead of its reading a pass over a file fetches.
constexpr qsizetype PrefetchAhead = 1024;
// Where the line after the next count lines starts, from from on (a line's start); the end of
// bytes when they hold fewer. bracket, when given, is handed the start of every line passed over
// that begins with "[", so that one pass over the bytes also finds their marker lines.
qsizetype skipLines(QByteArrayView bytes, qsizetype from, qint64 count,
                    const std::function<void(qsizetype)> &bracket = {}, Width width = widest());

// Inline: the rewrite asks for every line.
inline QByteArrayView trimmed(QByteArrayView bytes)
{
    const char *begin = bytes.data();
    const char *end = begin + bytes.size();
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return QByteArrayView(begin, end - begin);
}
// The value of a text of only ASCII digits (at most 15); false for any other text.
inline bool leadingDigits(QByteArrayView bytes, qint64 *number)
{
    if (bytes.isEmpty() || bytes.size() > 15)
        return false;
    qint64 value = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *number = value;
    return true;
}
// Writes a number as five digits with leading zeros (more when it needs them), "-" before a
// negative one; returns the end of what it wrote (at most 21 characters).
char *writeFiveDigits(char *out, qint64 number);
// Characters of a GBK text: a lead byte with its trail byte counts once.
qsizetype characters(QByteArrayView gbk);

} // namespace DataLines
