#include "MemoryReadingPort.h"
#include "ReadingParser.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Random byte streams through the reading parser with random frame widths, modes and delivery.
// The first four bytes choose the set-up:
//   0..2  sign, number and unit width (modulo 16)
//   3     bit 0: request mode; bits 1-2: precision 0, 1 or -1; bit 3: byte 0xFF stands for a
//         line-state notification; bits 4-7: bytes per delivery minus one
// An accepted reading must be the number field of a frame built from received characters.

namespace {
[[noreturn]] void failure(const char *what, const QString &detail)
{
    std::fprintf(stderr, "reading parser fuzz: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

bool received(const QString &stream, const QString &part)
{
    return part.isEmpty() || stream.contains(part);
}
} // namespace

// Readings accepted so far, for the replay driver's report.
long fuzzAcceptedReadings = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 8192)
        return 0;
    BalanceSettings settings;
    const int sign = data[0] % 16;
    const int number = data[1] % 16;
    const int unit = data[2] % 16;
    settings.SignWidth = QString::number(sign);
    settings.NumberWidth = QString::number(number);
    settings.UnitWidth = QString::number(unit);
    const bool request = data[3] & 1;
    settings.RequestCommand = request ? QStringLiteral("\x1bp") : QString();
    const int precisionChoice = (data[3] >> 1) & 3;
    settings.PrecisionIndex = precisionChoice == 0 ? 0 : (precisionChoice == 1 ? 1 : -1);
    const bool lineStates = data[3] & 8;
    const size_t chunk = size_t(data[3] >> 4) + 1;
    settings.BaudRate = QStringLiteral("1200");

    TongYongBianLiang state;
    MemoryReadingPort port;
    ReadingParser parser(port, state);
    if (!parser.startRequest(settings))
        failure("request", QStringLiteral("not started"));

    QString stream;
    QString withoutLineEnds;
    int pending = 0;
    for (size_t at = 4; at < size;) {
        const size_t end = std::min(size, at + chunk);
        for (; at < end; ++at) {
            port.arrive(char(data[at]));
            stream += QChar(data[at]);
            if (data[at] != '\r' && data[at] != '\n')
                withoutLineEnds += QChar(data[at]);
            ++pending;
        }
        for (; pending > 0; --pending) {
            const QString a = parser.FrameBufferA;
            const QString b = parser.FrameBufferB;
            const bool seen = parser.FrameStartSeen;
            const QString x = port.peek();
            port.setReceived(!(lineStates && x == QChar(0xff)));
            const ReadingParser::Result r = parser.OnComm(settings);
            if (state.ReadingCount < 0 || state.ReadingCount > 2)
                failure("reading count", QString::number(state.ReadingCount));
            if (r.outcome != ReadingParser::Outcome::Accepted)
                continue;
            // Between two resets each buffer holds characters in the order they came, without
            // the lone line ends a continuously sending balance puts between frames.
            const QString &sent = request ? stream : withoutLineEnds;
            if (!received(sent, a) || !received(sent, b) || !received(sent, x))
                failure("frame of characters never received", a + b + x);
            QString frame;
            if (!request)
                frame = seen ? (a + x) + b : a + (b + x);
            else
                frame = a + b + x;
            if (r.value != TextRoutines::trimBlanks(frame.mid(sign, number)))
                failure("value is not the number field", r.value + QStringLiteral(" in ") + frame);
            if (frame.left(sign).contains(QLatin1Char('-')))
                failure("negative reading accepted", frame);
            if (TextRoutines::IsNotNumber(r.value))
                failure("reading is not a number", r.value);
            if (r.formatted != ReadingParser::format(r.value, settings))
                failure("reading not formatted", r.formatted);
            if (request && r.formatted != r.value)
                failure("requested answer of the wrong form", r.value);
            if (port.isOpen())
                failure("port left open", r.value);
            ++fuzzAcceptedReadings;
            // The next weighing starts as a window would start it.
            parser.startRequest(settings);
        }
        // The line goes quiet between deliveries.
        if (parser.waitingForQuiet())
            parser.lineQuiet();
    }
    return 0;
}
