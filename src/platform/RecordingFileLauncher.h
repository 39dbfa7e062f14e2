#pragma once

#include "FileLauncher.h"

#include <QList>

// A launcher that starts nothing and keeps every start it was asked for, for tests.
class RecordingFileLauncher : public FileLauncher
{
public:
    struct Start
    {
        QString program; // empty for the desktop's default application
        QString file;
        bool operator==(const Start &) const = default;
    };

    bool startProgram(const QString &program, const QString &file) override
    {
        m_starts.append({program, file});
        return m_result;
    }
    bool openWithDesktop(const QString &file) override
    {
        m_starts.append({QString(), file});
        return m_result;
    }

    // What every later start reports.
    void setResult(bool started) { m_result = started; }
    const QList<Start> &starts() const { return m_starts; }
    void clear() { m_starts.clear(); }

private:
    QList<Start> m_starts;
    bool m_result = true;
};
