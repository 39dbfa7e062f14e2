#pragma once

#include <QDateTime>

// The program's idea of now; tests install a fixed one. The logic libraries take a clock (or the
// time read from one) as a parameter or a member; only windows and src/app call current().
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static Clock &current();
    static void setCurrent(Clock *clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &at = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)))
        : m_at(at)
    {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }
    void advanceSeconds(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
};
