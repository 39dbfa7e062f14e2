#pragma once

#include "BalanceSimulator.h"
#include "Clock.h"
#include "RecordingParallelPort.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"

#include <QStringList>

#include <memory>

// What every window test sets up: a scripted prompter that answers the message boxes and counts
// the unexpected ones, a recording parallel port, a fixed clock, the shared state of a fresh run
// and a temporary program folder. Call initTestCase(), init() and cleanup() from the test's
// slots of the same names.
class WindowFixture
{
public:
    WindowFixture() = default;
    ~WindowFixture();
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // Pins the locale and installs the prompter, the parallel port and the clock.
    void initTestCase();
    // A fresh run: shared state reset, prompter and port emptied, clock back at its start, a new
    // program folder.
    void init();
    // Removes the program folder and fails the running test when a box was not scripted.
    void cleanup();

    TempProgramFolder &folder() const { return *m_folder; }
    // Maps COM1, COM2, ... to the given devices in the folder's cfg/Workstation.ini.
    void mapPorts(const QStringList &devices) const;
    // A simulated balance on a pseudo-terminal mapped to COM1 that answers command with the values
    // of script, made the current balance (balance 5, 9600,n,8,1, a three-character sign,
    // seven-character number and three-character unit field). Fails the running test when the
    // script is not valid or the simulator does not start.
    std::unique_ptr<BalanceSimulator> startBalance(const QString &script,
                                                   const QByteArray &command = "\x1bP",
                                                   int balanceDecimals = 2,
                                                   int precision = 0) const;

    ScriptedPrompter prompter;
    RecordingParallelPort parallel;
    FixedClock clock;

private:
    std::unique_ptr<TempProgramFolder> m_folder;
};
