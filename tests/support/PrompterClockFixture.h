#pragma once

#include "Clock.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"

// What a test of the logic under the windows sets up: the C locale, and a scripted prompter that
// answers the message boxes and counts the unexpected ones and a fixed clock, installed as the
// ones the windows pass in. Call initTestCase() and cleanupTestCase() from the test's slots of the
// same names.
class PrompterClockFixture
{
public:
    PrompterClockFixture() = default;
    ~PrompterClockFixture() { cleanupTestCase(); }
    PrompterClockFixture(const PrompterClockFixture &) = delete;
    PrompterClockFixture &operator=(const PrompterClockFixture &) = delete;

    void initTestCase()
    {
        pinCLocale();
        Prompter::setCurrent(&prompter);
        Clock::setCurrent(&clock);
    }

    void cleanupTestCase()
    {
        Prompter::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
    }

    ScriptedPrompter prompter;
    FixedClock clock;
};
