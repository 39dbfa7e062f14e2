#include "WindowFixture.h"

#include "BalanceLink.h"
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

std::unique_ptr<BalanceSimulator> WindowFixture::startBalance(const QString &script,
                                                              const QByteArray &command,
                                                              int balanceDecimals,
                                                              int precision) const
{
    auto sim = std::make_unique<BalanceSimulator>();
    BalanceSimulator::Layout layout;
    layout.signWidth = 3;
    layout.numberWidth = 7;
    layout.unitWidth = 3;
    layout.decimals = balanceDecimals;
    layout.command = command;
    layout.baud = 9600;
    sim->setLayout(layout);
    if (!sim->setScript(script)) {
        QTest::qFail("the simulator's script is not valid", __FILE__, __LINE__);
        return sim;
    }
    QString error;
    if (!sim->start(&error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return sim;
    }
    mapPorts({sim->devicePath()});

    BalanceSettings balance;
    balance.ComPort = QStringLiteral("1");
    balance.CardChannel = QStringLiteral("11");
    balance.BaudRate = QStringLiteral("9600");
    balance.ParityEnabled = QStringLiteral("0");
    balance.ParityType = QStringLiteral("1");
    balance.StopBits = QStringLiteral("1");
    balance.DataBits = QStringLiteral("8");
    balance.SignWidth = QStringLiteral("3");
    balance.NumberWidth = QStringLiteral("7");
    balance.UnitWidth = QStringLiteral("3");
    balance.RequestCommand = QString::fromLatin1(command);
    balance.PrecisionIndex = qint16(precision);
    TongYongBianLiang &state = TongYongBianLiang::instance();
    state.CurrentBalance = balance;
    state.CommSettings = BalanceLink::commSettingsOf(balance);
    state.CurrentBalanceNo = 5;
    return sim;
}
