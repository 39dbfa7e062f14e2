#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <optional>

// The lines and fields of a data file on its GBK bytes. The separators ":", "," and the blank are
// ASCII and never occur inside a GBK character, so cutting and trimming on the bytes gives the
// same fields as on the text.
namespace DataLines {

struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Lines ended by LF, a CR before it dropped; a last line without an end counts as a line.
QList<Span> split(const QByteArray &bytes);
inline QByteArrayView view(const QByteArray &bytes, Span span)
{
    return QByteArrayView(bytes.constData() + span.begin, span.end - span.begin);
}

// The lines of bytes one after the other, as split cuts them, without keeping a list of them.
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

// True when fields cuts the line, found without cutting it.
bool isDataLine(QByteArrayView line);

QByteArrayView trimmed(QByteArrayView bytes);
// The value of a text of only ASCII digits (at most 15); false for any other text.
bool leadingDigits(QByteArrayView bytes, qint64 *number);
// Writes a number as five digits with leading zeros (more when it needs them), "-" before a
// negative one; returns the end of what it wrote (at most 21 characters).
char *writeFiveDigits(char *out, qint64 number);
// Characters of a GBK text: a lead byte with its trail byte counts once.
qsizetype characters(QByteArrayView gbk);

} // namespace DataLines
