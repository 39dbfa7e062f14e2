#include "Clock.h"

namespace {
Clock *&installed()
{
    static Clock *clock = nullptr;
    return clock;
}
} // namespace

Clock &Clock::current()
{
    if (!installed()) {
        static SystemClock system;
        return system;
    }
    return *installed();
}

void Clock::setCurrent(Clock *clock)
{
    installed() = clock;
}
