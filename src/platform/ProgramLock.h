#pragma once

#include <QString>

#include <memory>

class Prompter;

// Keeps a second copy of the program off a program folder that a running copy works in: the
// running copy holds a lock on a file in the folder, and the system drops that lock when the
// process ends in any way, so a copy that was killed never blocks the next start.
class ProgramLock
{
public:
    enum class State {
        Held,        // this copy is the one that runs in the folder
        HeldByOther, // another running copy holds the folder
        Unavailable  // no lock can be taken: the lock file cannot be made or opened (a folder
                     // nothing can be written to, a folder in its place), or takes no lock
    };

    // Takes the lock of folder at once, without waiting; the lock is held until destruction.
    explicit ProgramLock(const QString &folder);
    ~ProgramLock();
    ProgramLock(const ProgramLock &) = delete;
    ProgramLock &operator=(const ProgramLock &) = delete;

    State state() const { return m_state; }
    // Why the lock is Unavailable, as the system put it.
    QString problem() const { return m_problem; }
    // Takes the lock of folder for this run. When another copy holds it, or no lock can be taken
    // there, tells the operator so and gives no lock back: this copy must end before its first
    // file step.
    static std::unique_ptr<ProgramLock> takeOrRefuse(const QString &folder, Prompter &prompter);
    // The lock file, left in the folder between runs; it holds no data.
    static QString fileName(const QString &folder);

private:
    State m_state = State::Unavailable;
    QString m_problem;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
