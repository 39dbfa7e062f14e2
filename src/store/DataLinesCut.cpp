#include "DataLines.h"

#include <bit>
#include <cstring>

// Cutting lines in one pass over their bytes, 64 at a time: where they end, where their ":" and
// "," stand, and how many lines a stretch holds. Every build has the plain form, a byte at a
// step; on x86-64 the blocks are read 16 bytes at a step (SSE2, which every such processor has)
// and, with GCC and Clang, the first block of a line 32 bytes at a step where the processor has
// AVX2, chosen when the program runs.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define DATALINES_SSE2
#endif
#if defined(DATALINES_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define DATALINES_AVX2
#endif

namespace DataLines {

namespace {

// Lines are cut 64 bytes at a time: one bit for each byte that is a line end, a ":", a "," or a
// blank.
constexpr qsizetype Block = 64;

#if defined(__GNUC__)
#define DATALINES_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define DATALINES_INLINE __forceinline
#else
#define DATALINES_INLINE inline
#endif

struct Marks
{
    quint64 newline = 0;
    quint64 colon = 0;
    quint64 comma = 0;
    quint64 blank = 0;
};

// The marks of a block a byte at a step.
struct PlainMarks
{
    static DATALINES_INLINE Marks of(const char *block)
    {
        Marks m;
        for (int i = 0; i < Block; ++i) {
            const quint64 bit = quint64(1) << i;
            m.newline |= block[i] == '\n' ? bit : 0;
            m.colon |= block[i] == ':' ? bit : 0;
            m.comma |= block[i] == ',' ? bit : 0;
            m.blank |= block[i] == ' ' ? bit : 0;
        }
        return m;
    }

    static DATALINES_INLINE quint64 newlines(const char *block)
    {
        quint64 m = 0;
        for (int i = 0; i < Block; ++i)
            m |= block[i] == '\n' ? quint64(1) << i : 0;
        return m;
    }
};

#ifdef DATALINES_SSE2
DATALINES_INLINE quint64 bits(__m128i bytes, __m128i wanted, int part)
{
    return quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << (16 * part);
}

// The marks of a block 16 bytes at a step.
struct Sse2Marks
{
    static DATALINES_INLINE Marks of(const char *block)
    {
        const __m128i newline = _mm_set1_epi8('\n');
        const __m128i colon = _mm_set1_epi8(':');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i blank = _mm_set1_epi8(' ');
        Marks m;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part));
            m.newline |= bits(bytes, newline, part);
            m.colon |= bits(bytes, colon, part);
            m.comma |= bits(bytes, comma, part);
            m.blank |= bits(bytes, blank, part);
        }
        return m;
    }

    static DATALINES_INLINE quint64 newlines(const char *block)
    {
        const __m128i newline = _mm_set1_epi8('\n');
        quint64 m = 0;
        for (int part = 0; part < 4; ++part)
            m |= bits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * part)),
                      newline, part);
        return m;
    }
};
// The widest marks every processor the build is for has.
using WideMarks = Sse2Marks;

#ifdef DATALINES_AVX2
__attribute__((target("avx2"))) inline Marks marksAvx2(const char *block)
{
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
    auto bits = [&low, &high ](__m256i wanted) __attribute__((target("avx2")))
    {
        return quint64(quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)))) |
               quint64(quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))) << 32;
    };
    Marks m;
    m.newline = bits(newline);
    m.colon = bits(colon);
    m.comma = bits(comma);
    m.blank = bits(blank);
    return m;
}
#endif

#else
using WideMarks = PlainMarks;
#endif

// The bits set, without the processor's own instruction, which not every processor has.
DATALINES_INLINE int ones(quint64 x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// Where the n-th (from 1) set bit stands.
DATALINES_INLINE int nthBit(quint64 x, qint64 n)
{
    for (qint64 i = 1; i < n; ++i)
        x &= x - 1;
    return std::countr_zero(x);
}

template<class M> Cut cutWith(const char *line, const char *end)
{
    Cut c;
    const qsizetype size = end - line;
    qsizetype lf = -1;
    qsizetype off = 0;
    auto record = [&c](quint64 commas, qsizetype base) {
        while (commas && c.commas < 8) {
            c.comma[size_t(c.commas++)] = base + std::countr_zero(commas);
            commas &= commas - 1;
        }
    };
    while (size - off >= Block) {
        const Marks m = M::of(line + off);
        // The bits of this line's bytes: those before its LF.
        const quint64 inLine = m.newline ? (m.newline & (0 - m.newline)) - 1 : ~quint64(0);
        quint64 commas = m.comma & inLine;
        if (c.colon < 0) {
            const quint64 colon = m.colon & inLine;
            if (colon) {
                const int at = std::countr_zero(colon);
                c.colon = off + at;
                commas &= at == 63 ? 0 : ~((quint64(2) << at) - 1);
            } else {
                commas = 0;
            }
        }
        record(commas, off);
        if (m.newline) {
            lf = off + std::countr_zero(m.newline);
            break;
        }
        off += Block;
    }
    if (lf < 0) {
        // Less than a block left before end: byte by byte.
        for (qsizetype i = off; i < size; ++i) {
            const char ch = line[i];
            if (ch == '\n') {
                lf = i;
                break;
            }
            if (ch == ':' && c.colon < 0)
                c.colon = i;
            else if (ch == ',' && c.colon >= 0 && c.commas < 8)
                c.comma[size_t(c.commas++)] = i;
        }
    }
    if (lf < 0) {
        c.length = size;
        c.next = size;
    } else {
        c.length = lf > 0 && line[lf - 1] == '\r' ? lf - 1 : lf;
        c.next = lf + 1;
    }
    if (c.colon >= 0 && c.commas < 8) {
        c.blankRest = true;
        for (qsizetype i = c.colon + 1; i < c.length && c.blankRest; ++i)
            c.blankRest = line[i] == ' ';
    }
    return c;
}

// The quick cut of a line whose ":" and eight "," lie in its first 63 bytes, from the marks of
// those 64 bytes; false for any other line.
DATALINES_INLINE bool quickShape(const char *line, const char *end, const Marks &m, Shape &s)
{
    const quint64 inLine = m.newline ? (m.newline & (0 - m.newline)) - 1 : ~quint64(0);
    const quint64 colon = m.colon & inLine;
    if (!colon)
        return false;
    const int at = std::countr_zero(colon);
    const quint64 commas = m.comma & inLine & (at == 63 ? 0 : ~((quint64(2) << at) - 1));
    // The eighth "," after the colon, and the eight of them.
    quint64 rest = commas;
    rest &= rest - 1;
    rest &= rest - 1;
    rest &= rest - 1;
    rest &= rest - 1;
    rest &= rest - 1;
    rest &= rest - 1;
    rest &= rest - 1;
    const quint64 eighth = rest & (0 - rest);
    if (!eighth || eighth == (quint64(1) << 63))
        return false;
    const quint64 eight = commas & ((eighth << 1) - 1);
    const quint64 second = eight & (eight - 1);
    const quint64 third = second & (second - 1);
    s.colon = at;
    s.comma0 = std::countr_zero(eight);
    s.comma1 = std::countr_zero(second);
    s.fields = true;
    s.dataLine = true;
    qsizetype lf;
    if (m.newline) {
        lf = std::countr_zero(m.newline);
    } else {
        const auto *found = static_cast<const char *>(
                std::memchr(line + Block, '\n', size_t(end - line - Block)));
        lf = found ? found - line : -1;
    }
    if (lf < 0) {
        s.length = end - line;
        s.next = s.length;
    } else {
        s.length = lf > 0 && line[lf - 1] == '\r' ? lf - 1 : lf;
        s.next = lf + 1;
    }
    // No blank after the second to the eighth "," or before the third to the eighth, and none
    // at the end of the line.
    s.cleanTail = ((second << 1) & m.blank) == 0 && ((third >> 1) & m.blank) == 0 &&
                  line[s.length - 1] != ' ';
    return true;
}

// The shape of a line from its cut, for the lines that quickShape does not take.
Shape fromCut(const char *line, const Cut &c)
{
    Shape s;
    s.length = c.length;
    s.next = c.next;
    s.colon = c.colon;
    s.dataLine = c.isDataLine();
    s.fields = c.colon >= 0 && c.commas == 8;
    if (s.fields) {
        s.comma0 = c.comma[0];
        s.comma1 = c.comma[1];
        s.cleanTail = c.cleanTail(line);
    }
    return s;
}

template<class M> Shape shapeWith(const char *line, const char *end)
{
    Shape s;
    if (end - line >= Block && quickShape(line, end, M::of(line), s))
        return s;
    return fromCut(line, cutWith<M>(line, end));
}

#ifdef DATALINES_AVX2
__attribute__((target("avx2"))) bool quickShapeAvx2(const char *line, const char *end, Shape &s)
{
    return quickShape(line, end, marksAvx2(line), s);
}

const bool haveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

#ifdef DATALINES_SSE2
// Passes over stretches of 4 KB counted whole while the line wanted lies beyond them and, when
// bracket is given, they hold no "[": each byte that is a LF adds one to its lane, and the lanes
// are summed at the end of the stretch.
void skipStretches(QByteArrayView bytes, qsizetype &at, qint64 &count, bool bracket)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    constexpr qsizetype Stretch = 64 * Block;
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i open = _mm_set1_epi8('[');
    const __m128i zero = _mm_setzero_si128();
    while (size - at >= Stretch && count > Stretch) {
        __m128i lanes[4] = {zero, zero, zero, zero};
        __m128i brackets = zero;
        for (qsizetype block = 0; block < Stretch; block += Block) {
            const char *p = data + at + block;
            prefetch(p + PrefetchAhead);
            for (int part = 0; part < 4; ++part) {
                const __m128i bytes =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
                lanes[part] = _mm_sub_epi8(lanes[part], _mm_cmpeq_epi8(bytes, newline));
                brackets = _mm_or_si128(brackets, _mm_cmpeq_epi8(bytes, open));
            }
        }
        if (bracket && _mm_movemask_epi8(brackets) != 0)
            break;
        qint64 found = 0;
        for (const __m128i &lane : lanes) {
            const __m128i sums = _mm_sad_epu8(lane, zero);
            found += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        }
        if (found >= count)
            break;
        count -= found;
        at += Stretch;
    }
}
#endif

// skipLines from at, a line's start, on, block by block.
template<class M>
qsizetype skipBlocks(QByteArrayView bytes, qsizetype at, qint64 count,
                     const std::function<void(qsizetype)> &bracket)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    // The lines that start with "[" are handed on, up to the line wanted.
    auto brackets = [&](qsizetype begin, qsizetype end) {
        for (qsizetype p = begin; p < end; ++p) {
            if (data[p] == '[' && (p == 0 || data[p - 1] == '\n'))
                bracket(p);
        }
    };
    while (size - at >= Block) {
        prefetch(data + at + PrefetchAhead);
        const quint64 lf = M::newlines(data + at);
        const int found = ones(lf);
        if (found < count) {
            if (bracket && std::memchr(data + at, '[', Block))
                brackets(at, at + Block);
            count -= found;
            at += Block;
            continue;
        }
        const qsizetype line = at + nthBit(lf, count) + 1;
        if (bracket)
            brackets(at, line);
        return line;
    }
    for (; at < size; ++at) {
        if (bracket && data[at] == '[' && (at == 0 || data[at - 1] == '\n'))
            bracket(at);
        if (data[at] == '\n' && --count == 0)
            return at + 1;
    }
    return size;
}

const Width Widest = runs(Width::Avx2)   ? Width::Avx2
                     : runs(Width::Sse2) ? Width::Sse2
                                         : Width::Plain;

} // namespace

bool runs(Width width)
{
    switch (width) {
    case Width::Plain:
        return true;
    case Width::Sse2:
#ifdef DATALINES_SSE2
        return true;
#else
        return false;
#endif
    case Width::Avx2:
#ifdef DATALINES_AVX2
        return haveAvx2;
#else
        return false;
#endif
    }
    return false;
}

Width widest()
{
    return Widest;
}

Cut cut(const char *line, const char *end, Width width)
{
    if (width == Width::Plain)
        return cutWith<PlainMarks>(line, end);
    return cutWith<WideMarks>(line, end);
}

Shape shape(const char *line, const char *end, Width width)
{
    switch (width) {
    case Width::Plain:
        return shapeWith<PlainMarks>(line, end);
    case Width::Avx2:
#ifdef DATALINES_AVX2
        if (haveAvx2) {
            Shape s;
            if (end - line >= Block && quickShapeAvx2(line, end, s))
                return s;
            return fromCut(line, cutWith<WideMarks>(line, end));
        }
#endif
        break;
    case Width::Sse2:
        break;
    }
    return shapeWith<WideMarks>(line, end);
}

bool Cut::cleanTail(const char *line) const
{
    if (commas < 8)
        return false;
    auto blank = [this, line](qsizetype at) {
        return at < length && line[at] == ' ';
    };
    if (blank(comma[1] + 1) || (length > 0 && line[length - 1] == ' '))
        return false;
    for (size_t j = 2; j < 8; ++j) {
        if (line[comma[j] - 1] == ' ' || blank(comma[j] + 1))
            return false;
    }
    return true;
}

qsizetype skipLines(QByteArrayView bytes, qsizetype from, qint64 count,
                    const std::function<void(qsizetype)> &bracket, Width width)
{
    if (count <= 0)
        return from;
    qsizetype at = from;
    if (width == Width::Plain)
        return skipBlocks<PlainMarks>(bytes, at, count, bracket);
#ifdef DATALINES_SSE2
    skipStretches(bytes, at, count, bool(bracket));
#endif
    return skipBlocks<WideMarks>(bytes, at, count, bracket);
}

} // namespace DataLines
