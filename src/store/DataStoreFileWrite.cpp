#include "DataStoreFile.h"

#include "AtomicFile.h"
#include "DataLines.h"
#include "GbkText.h"
#include "TestDataFile.h"
#include "TextRoutines.h"

#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

// The rewrite of a data file: its lines go out field by field as the reading cut them, or whole
// where they are written as they stand.

using TextRoutines::trimBlanks;

namespace {

QByteArray encodeFast(const QString &text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return encoder.hasError() ? GbkText::encode(text) : bytes;
}

} // namespace

QByteArray DataStoreFile::format(Pads pads) const
{
    QByteArray out;
    qsizetype size = 0;
    for (const Source &source : m_sources)
        size += source.bytes().size();
    out.reserve(size + size / 8 + 4096);
    produce(pads, [&out](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    });
    return out;
}

bool DataStoreFile::write(const QString &path, Pads pads, QString *error, bool *replaced,
                          const AtomicFile::BeforeReplace &beforeReplace) const
{
    // A file read through a mapping that another program changed in its place since may have
    // handed over anything: nothing of it is written.
    QString changed;
    const bool written = AtomicFile::writeStreamed(
            path,
            [this, pads, &changed](const AtomicFile::Put &put) {
                const bool produced = produce(pads, put);
                changed = changedSource();
                return produced && changed.isEmpty();
            },
            error, replaced, beforeReplace);
    if (!written && !changed.isEmpty() && error)
        *error = changed;
    return written;
}

namespace {

// The buffer a rewrite fills and hands on, kept from one rewrite to the next so that a rewrite
// touches no fresh memory.
std::vector<char> &outputBuffer(size_t atLeast)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < atLeast)
        buffer.resize(atLeast);
    return buffer;
}

} // namespace

namespace {

bool allBlanks(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ' ')
            return false;
    }
    return true;
}

// allBlanks for the n bytes at p within a line that goes on for at least eight bytes after p:
// a pad of a few blanks is checked at once.
bool blanksAt(const char *p, qsizetype n)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (n <= 8) {
            quint64 bytes = 0;
            std::memcpy(&bytes, p, 8);
            const quint64 wanted = n == 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
            return ((bytes ^ 0x2020202020202020ULL) & wanted) == 0;
        }
    }
    return allBlanks(QByteArrayView(p, n));
}

// n blanks at out, which has room for sixteen bytes more than the line it writes.
char *putBlanks(char *out, qsizetype n)
{
    static constexpr char Sixteen[] = "                ";
    if (n <= 16)
        std::memcpy(out, Sixteen, 16);
    else
        std::memset(out, ' ', size_t(n));
    return out + n;
}

// A line number of ASCII digits lowered by d, written as five digits or more; false for any
// other number, which goes the long way.
bool digitsLowered(QByteArrayView number, qint64 d, char **out)
{
    qint64 n = 0;
    if (!DataLines::leadingDigits(number, &n))
        return false;
    n -= d;
    if (n < 0)
        return false;
    int digits = 5;
    for (qint64 above = 100000; digits < 16 && n >= above; above *= 10)
        ++digits;
    static constexpr char Pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930"
            "31323334353637383940414243444546474849505152535455565758596061"
            "6263646566676869707172737475767778798081828384858687888990919293"
            "949596979899";
    char *p = *out + digits;
    auto value = quint64(n);
    while (value >= 100) {
        const quint64 pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, Pairs + 2 * pair, 2);
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * value, 2);
    } else {
        *--p = char('0' + value);
    }
    while (p > *out)
        *--p = '0';
    *out += digits;
    return true;
}

// The numbers that are no plain digits or come out below zero.
Q_NEVER_INLINE char *loweredOtherwise(QByteArrayView number, qint64 d, char *out)
{
    qint64 n = 0;
    if (DataLines::leadingDigits(number, &n))
        return DataLines::writeFiveDigits(out, n - d);
    const QByteArray text = DataStoreFile::lowered(QString::fromLatin1(number), d).toLatin1();
    std::memcpy(out, text.constData(), size_t(text.size()));
    return out + text.size();
}

} // namespace

inline char *DataStoreFile::writeNumber(const Group &g, QByteArrayView number, char *out)
{
    if (!g.renumbered) {
        if (!number.isEmpty())
            std::memcpy(out, number.data(), size_t(number.size()));
        return out + number.size();
    }
    if (digitsLowered(number, g.lowered, &out))
        return out;
    return loweredOtherwise(number, g.lowered, out);
}

namespace {

// Copies n bytes (none for the empty fields of a line with nothing after its ":", which have no
// bytes at all) to out; returns the end of what it wrote.
char *put(char *out, const char *from, qsizetype n)
{
    if (n > 0)
        std::memcpy(out, from, size_t(n));
    return out + n;
}

// n blanks at out, exactly: a line cut again has no room measured beyond its own bytes.
char *blanks(char *out, qsizetype n)
{
    std::memset(out, ' ', size_t(n));
    return out + n;
}

} // namespace

char *DataStoreFile::writeGroup(const Group &g, QByteArrayView bytes, int extra, char *out,
                                const char *limit, QByteArrayView *whole)
{
    *whole = {};
    for (const LineShape &shape : g.line) {
        if (!(shape.flags & LineShape::Described))
            return writeCutAgain(g, bytes, extra, out, limit);
    }
    return writeDescribed(g, bytes, extra, out, whole);
}

char *DataStoreFile::writeCutAgain(const Group &g, QByteArrayView bytes, int extra, char *out,
                                   const char *limit)
{
    const Lines text = lines(g, bytes);
    std::array<DataLines::Fields, Slots> f;
    for (int k = 0; k < Slots; ++k) {
        const std::optional<DataLines::Fields> cut = DataLines::fields(text[size_t(k)]);
        if (!cut)
            return nullptr;
        f[size_t(k)] = *cut;
    }
    const qsizetype serialPad = DataLines::characters(f[0].field[0]) + extra;
    const qsizetype samplePad = DataLines::characters(f[0].field[1]) + extra;
    // The lines were found again, and those of a file written over since may have grown past the
    // room measured for them.
    qsizetype need = 0;
    for (int k = 0; k < Slots; ++k) {
        const DataLines::Fields &line = f[size_t(k)];
        need += 21 + serialPad + samplePad + f[0].field[0].size() + f[0].field[1].size() + 12;
        for (int i = 2; i < 9; ++i)
            need += line.field[size_t(i)].size();
    }
    if (need > limit - out)
        return nullptr;
    for (int k = 0; k < Slots; ++k) {
        const DataLines::Fields &line = f[size_t(k)];
        out = writeNumber(g, line.lineNo, out);
        *out++ = ':';
        if (k == 0)
            out = put(out, f[0].field[0].data(), f[0].field[0].size());
        else
            out = blanks(out, serialPad);
        *out++ = ',';
        if (k == 0)
            out = put(out, f[0].field[1].data(), f[0].field[1].size());
        else
            out = blanks(out, samplePad);
        for (int i = 2; i < 9; ++i) {
            *out++ = ',';
            out = put(out, line.field[size_t(i)].data(), line.field[size_t(i)].size());
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

DataStoreFile::Judged DataStoreFile::judge(const Group &g,
                                           const std::array<const char *, Slots> &row,
                                           QByteArrayView serial, QByteArrayView sampleNo,
                                           qsizetype serialPad, qsizetype samplePad)
{
    Judged judged;
    for (int k = 0; k < Slots; ++k) {
        const LineShape &shape = g.line[size_t(k)];
        const char *line = row[size_t(k)];
        const qsizetype serialLength = shape.comma0 - shape.colon - 1;
        const qsizetype sampleLength = shape.comma1 - shape.comma0 - 1;
        // A described line holds eight "," after its pads, so eight bytes from a pad's start
        // lie within the line.
        judged.standing[size_t(k)] =
                (shape.flags & LineShape::CleanTail) && (shape.flags & LineShape::CarriageReturn) &&
                (k == 0 ? serialLength == serial.size() && sampleLength == sampleNo.size()
                        : serialLength == serialPad && sampleLength == samplePad &&
                                  blanksAt(line + shape.colon + 1, serialLength) &&
                                  blanksAt(line + shape.comma0 + 1, sampleLength));
        judged.asRead[size_t(k)] =
                judged.standing[size_t(k)] && !g.renumbered &&
                (shape.colon == 0 || (line[0] != ' ' && line[shape.colon - 1] != ' '));
        judged.asItWas = judged.asItWas && judged.asRead[size_t(k)];
    }
    return judged;
}

char *DataStoreFile::writeDescribed(const Group &g, QByteArrayView bytes, int extra, char *out,
                                    QByteArrayView *whole)
{
    // The fields where the reading found them: the line number, the serial and sample number of
    // the first line, the pads, and the rest of each line copied whole where it is written as it
    // stands.
    std::array<const char *, Slots> row;
    const char *at = bytes.data() + g.begin;
    for (int k = 0; k < Slots; ++k) {
        row[size_t(k)] = at;
        at += g.line[size_t(k)].next;
    }
    const LineShape &first = g.line[0];
    const QByteArrayView serial =
            DataLines::trimmed(QByteArrayView(row[0] + first.colon + 1, row[0] + first.comma0));
    const QByteArrayView sampleNo =
            DataLines::trimmed(QByteArrayView(row[0] + first.comma0 + 1, row[0] + first.comma1));
    const qsizetype serialPad = DataLines::characters(serial) + extra;
    const qsizetype samplePad = DataLines::characters(sampleNo) + extra;
    const Judged judged = judge(g, row, serial, sampleNo, serialPad, samplePad);
    if (judged.asItWas) {
        *whole = QByteArrayView(row[0], at);
        return out;
    }
    for (int k = 0; k < Slots; ++k) {
        const LineShape &shape = g.line[size_t(k)];
        const char *line = row[size_t(k)];
        if (judged.asRead[size_t(k)]) {
            out = put(out, line, shape.next);
            continue;
        }
        out = writeNumber(g, DataLines::trimmed(QByteArrayView(line, shape.colon)), out);
        if (judged.standing[size_t(k)]) {
            out = put(out, line + shape.colon, qsizetype(shape.next) - shape.colon);
            continue;
        }
        *out++ = ':';
        if (k == 0) {
            out = put(out, serial.data(), serial.size());
            *out++ = ',';
            out = put(out, sampleNo.data(), sampleNo.size());
        } else {
            out = putBlanks(out, serialPad);
            *out++ = ',';
            out = putBlanks(out, samplePad);
        }
        *out++ = ',';
        out = writeTail(shape, line, out);
        if (!out)
            return nullptr;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

char *DataStoreFile::writeTail(const LineShape &shape, const char *line, char *out)
{
    const qsizetype length =
            qsizetype(shape.next) - ((shape.flags & LineShape::CarriageReturn) ? 2 : 1);
    if (shape.flags & LineShape::CleanTail)
        return put(out, line + shape.comma1 + 1, length - shape.comma1 - 1);
    const std::optional<DataLines::Fields> f = DataLines::fields(QByteArrayView(line, length));
    if (!f)
        return nullptr;
    for (size_t i = 2; i < 9; ++i) {
        if (i > 2)
            *out++ = ',';
        out = put(out, f->field[i].data(), f->field[i].size());
    }
    return out;
}

QByteArray DataStoreFile::head() const
{
    QString head = TestDataFile::storeCatalogueDescription() + QStringLiteral("\r\n") +
                   TestDataFile::catalogueMarker() + QStringLiteral("\r\n");
    const QString comma = QStringLiteral(",");
    for (const MLRecord &r : catalogue) {
        head += trimBlanks(r.LineNo) + QLatin1Char(':') + trimBlanks(r.GongChengNo) + comma +
                trimBlanks(r.DataPointer) + comma + trimBlanks(r.Date) + comma +
                trimBlanks(r.SampleCount) + comma + trimBlanks(r.ParallelCount) + comma +
                trimBlanks(r.TestKind) + comma + trimBlanks(r.State) + QStringLiteral("\r\n");
    }
    head += TestDataFile::storeDataDescription() + QStringLiteral("\r\n") +
            TestDataFile::dataMarker() + QStringLiteral("\r\n");
    return encodeFast(head);
}

qsizetype DataStoreFile::bound(const Group &g, QByteArrayView bytes)
{
    // Per line: its own bytes and line end, a line number of at most 21 characters, separators,
    // and the two pads, which are at most the first line's length plus two blanks.
    qsizetype bound = 0;
    bool measured = true;
    for (const LineShape &shape : g.line) {
        bound += qsizetype(shape.next) + 2 * qsizetype(g.line[0].next) + 48;
        measured = measured && !(shape.flags & LineShape::Long);
    }
    if (measured)
        return bound;
    const Lines text = lines(g, bytes);
    bound = 0;
    for (const QByteArrayView line : text)
        bound += line.size() + 2 * text[0].size() + 48;
    return bound;
}

namespace {

// The data lines of a rewrite on their way to the file, through one buffer of a few hundred
// kilobytes filled a group at a time. Groups that go out as they were read, one after the other
// in their source, make a run: a long run goes from the file read straight to the file written,
// a megabyte at a time, a short one through the buffer.
class Output
{
public:
    static constexpr size_t Chunk = size_t(256) * 1024;

    explicit Output(const std::function<bool(QByteArrayView)> &flush)
        : m_flush(flush)
        , m_buffer(outputBuffer(Chunk))
        , m_cursor(m_buffer.data())
    {}

    char *cursor() const { return m_cursor; }
    const char *limit() const { return m_buffer.data() + m_buffer.size(); }

    // Room for bound bytes at the cursor; false when a flush failed.
    bool makeRoom(qsizetype bound)
    {
        if (m_cursor - m_buffer.data() + bound <= qsizetype(m_buffer.size()))
            return true;
        if (!flushBuffer())
            return false;
        if (size_t(bound) > m_buffer.size()) {
            outputBuffer(size_t(bound));
            m_cursor = m_buffer.data();
        }
        return true;
    }

    // A group that goes out as it was read: it joins the run, or starts a new one.
    bool whole(QByteArrayView group)
    {
        if (m_run.data() + m_run.size() == group.data()) {
            m_run = QByteArrayView(m_run.data(), group.data() + group.size());
            return true;
        }
        if (!endRun())
            return false;
        m_run = group;
        return true;
    }

    // A group written at the cursor, up to end: it goes after the run.
    bool written(char *end)
    {
        if (!m_run.isEmpty()) {
            thread_local std::vector<char> group;
            group.assign(m_cursor, end);
            if (!endRun())
                return false;
            if (m_cursor - m_buffer.data() + qsizetype(group.size()) > qsizetype(m_buffer.size()) &&
                !flushBuffer())
                return false;
            std::memcpy(m_cursor, group.data(), group.size());
            end = m_cursor + group.size();
        }
        m_cursor = end;
        return true;
    }

    bool finish() { return endRun() && flushBuffer(); }

private:
    bool flushBuffer()
    {
        const qsizetype used = m_cursor - m_buffer.data();
        m_cursor = m_buffer.data();
        return used == 0 || m_flush(QByteArrayView(m_buffer.data(), used));
    }

    bool endRun()
    {
        const QByteArrayView bytes = std::exchange(m_run, QByteArrayView());
        if (bytes.size() < qsizetype(Chunk) / 4) {
            if (m_cursor - m_buffer.data() + bytes.size() > qsizetype(m_buffer.size()) &&
                !flushBuffer())
                return false;
            if (!bytes.isEmpty())
                std::memcpy(m_cursor, bytes.data(), size_t(bytes.size()));
            m_cursor += bytes.size();
            return true;
        }
        if (!flushBuffer())
            return false;
        constexpr qsizetype Piece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < bytes.size(); at += Piece) {
            if (!m_flush(bytes.sliced(at, std::min(Piece, bytes.size() - at))))
                return false;
        }
        return true;
    }

    const std::function<bool(QByteArrayView)> &m_flush;
    std::vector<char> &m_buffer;
    char *m_cursor;
    QByteArrayView m_run;
};

} // namespace

bool DataStoreFile::produce(Pads pads, const std::function<bool(QByteArrayView)> &flush) const
{
    const int extra = pads == Pads::OneMore ? 1 : 0;
    if (!flush(head()))
        return false;
    Output output(flush);
    for (const Group &g : m_groups) {
        const QByteArrayView bytes = m_sources.at(g.source).bytes();
        // A group's worth of bytes, a few groups ahead.
        for (qsizetype ahead = 0; ahead < 6 * 64; ahead += 64)
            DataLines::prefetch(bytes.data() + g.begin + 4 * DataLines::PrefetchAhead + ahead);
        if (!output.makeRoom(bound(g, bytes)))
            return false;
        QByteArrayView whole;
        char *end = writeGroup(g, bytes, extra, output.cursor(), output.limit(), &whole);
        if (!end)
            return false;
        if (!(whole.isEmpty() ? output.written(end) : output.whole(whole)))
            return false;
    }
    if (!output.finish())
        return false;
    return flush(GbkText::encode(TestDataFile::endMarker()) + "\r\n");
}
