#include "WindowFixture.h"

#include "ParallelPort.h"
#include "TongYongBianLiang.h"

#include <QTest>

namespace {
const QDateTime clockStart(QDate(2024, 3, 5), QTime(9, 5, 7));
}

WindowFixture::~WindowFixture()
{
    Prompter::setCurrent(nullptr);
    ParallelPort::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
}

void WindowFixture::initTestCase()
{
    pinCLocale();
    Prompter::setCurrent(&prompter);
    ParallelPort::setCurrent(&parallel);
    Clock::setCurrent(&clock);
}

void WindowFixture::init()
{
    TongYongBianLiang::instance().reset();
    prompter.clear();
    parallel.clear();
    clock.set(clockStart);
    m_folder = std::make_unique<TempProgramFolder>();
}

void WindowFixture::cleanup()
{
    m_folder.reset();
    QCOMPARE(prompter.unexpected(), 0);
}

void WindowFixture::mapPorts(const QStringList &devices) const
{
    QString ini = QStringLiteral("[Ports]\n");
    for (int i = 0; i < devices.size(); ++i)
        ini += QStringLiteral("COM%1=%2\n").arg(i + 1).arg(devices.at(i));
    m_folder->put("cfg/Workstation.ini", ini.toUtf8());
}
