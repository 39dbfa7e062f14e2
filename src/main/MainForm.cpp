#include "MainForm.h"

#include "AutoSaveRecovery.h"
#include "BalanceLink.h"
#include "Clock.h"
#include "Command.h"
#include "ConfigFile.h"
#include "DailyBackup.h"
#include "LeftoverFiles.h"
#include "ParallelPort.h"
#include "Prompter.h"
#include "PxFile.h"
#include "SerialControl.h"
#include "Setup.h"
#include "StartupSettings.h"
#include "TestKinds.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"
#include "WindowOwner.h"
#include "WindowPlace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
namespace Texts {
const char *const caption = "电子天平数据采集";
const char *const titles[4] = {"电子天平数据采集系统", "土工试验  含水率 界限含水率 密度 比重",
                               "一号、二号、三号天平经RS232接口联机",
                               "双击窗口空白处检测天平联机状态"};
const char *const settingsButton = "设定电子天平接口（RS232）参数";
const char *const balances[3] = {"一号天平", "二号天平", "三号天平"};
const char *const dropEmpty = "保存时去掉空数据";
const char *const remindSave = "自动提示保存";
const char *const statusTable[5] = {"天平编号", "一号", "二号", "三号", "状态"};
const char *const notConnected = "未联机";
const char *const connected = "已联机";
const char *const prompt = "提示";
const char *const error = "错误";
const char *const settingsMissingAtStart = "参数未设置，请初始化参数！";
const char *const settingsMissing = "参数未设置，请设置参数";
const char *const recover = "软件上次由于非正常操作关闭，是否恢复数据库？";
const char *const recovered = "数据库已恢复。";
const char *const notRecovered = "数据库未能恢复，数据文件保持不变：\r\n%1";
const char *const connectError = "第%1台天平联机错误，错误编号:%2\r\n%3";
const char *const backupFailed = "当日数据备份未能全部完成：\r\n%1";
const char *const pxNotSaved = "平行试验土样个数未能保存：\r\n%1";
} // namespace Texts

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The status table, in twips: column edges and row edges.
constexpr int tableColumns[5] = {3600, 4800, 6000, 7200, 8400};
constexpr int tableRows[3] = {6960, 7440, 7920};

// The bars of the digit: top, middle, bottom, upper left, lower left, upper right, lower right.
constexpr int segmentRects[7][4] = {{10320, 6240, 1335, 255}, {10320, 6960, 1335, 255},
                                    {10320, 7680, 1335, 255}, {10320, 6240, 255, 975},
                                    {10320, 6960, 255, 975},  {11400, 6240, 255, 975},
                                    {11400, 6960, 255, 975}};
} // namespace

MainForm::MainForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_state(TongYongBianLiang::instance())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(u(Texts::caption));
    setFixedSize(twips(11880), twips(8040));
    WindowLook::dressForm(this, 9);
    WindowPlace::centre(this);
    m_endProgram = [] {
        QCoreApplication::exit(0);
    };
    buildControls();
}

MainForm::~MainForm()
{
    m_timer->stop();
    delete Setup::existing();
}

void MainForm::buildControls()
{
    for (int i = 0; i < 4; ++i) {
        static constexpr double points[4] = {26.25, 21.75, 14.25, 14.25};
        static constexpr int tops[4] = {480, 1380, 2280, 2880};
        auto *label = new QLabel(u(Texts::titles[i]), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setFont(WindowLook::songFont(points[i]));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, WindowLook::titleColour());
        label->setPalette(p);
        label->setGeometry(twipsRect(0, tops[i], 11880, i < 2 ? 720 : 480));
        m_titles[i] = label;
    }

    auto makeButton = [this](int index, const QString &caption, QRect geometry) {
        Command *button =
                WindowLook::command(this, QStringLiteral("Command2_%1").arg(index), caption);
        button->setGeometry(geometry);
        connect(button, &Command::Click, this, [this, index] { commandClicked(index); });
        m_commands[index] = button;
    };
    for (int kind = 0; kind < TestKinds::Count; ++kind) {
        const int x = kind < 3 ? 1680 : 6720;
        const int y = 3840 + (kind % 3) * 600;
        makeButton(kind, TestKinds::kind(kind).caption, twipsRect(x, y, 3495, 495));
    }
    makeButton(9, u(Texts::settingsButton), twipsRect(4200, 5760, 3495, 495));

    m_balanceList = new QComboBox(this);
    m_balanceList->setObjectName(QStringLiteral("Combo4"));
    for (const char *name : Texts::balances)
        m_balanceList->addItem(u(name));
    m_balanceList->setGeometry(twipsRect(10680, 0, 1215, 300));
    connect(m_balanceList, &QComboBox::currentIndexChanged, this, &MainForm::selectBalance);

    m_check2 = new QCheckBox(u(Texts::dropEmpty), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check2->setGeometry(twipsRect(8640, 0, 2040, 300));
    m_check1 = new QCheckBox(u(Texts::remindSave), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->hide();

    for (int i = 0; i < 8; ++i) {
        const int row = i / 4;
        const int column = i % 4;
        const QString text = i < 5 ? u(Texts::statusTable[i]) : u(Texts::notConnected);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("Label2_%1").arg(i));
        label->setFont(WindowLook::songFont(12));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(twipsRect(tableColumns[column], tableRows[row],
                                     tableColumns[column + 1] - tableColumns[column],
                                     tableRows[row + 1] - tableRows[row]));
        m_status[i] = label;
    }

    for (int i = 0; i < 7; ++i) {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        bar->setGeometry(twipsRect(segmentRects[i][0], segmentRects[i][1], segmentRects[i][2],
                                   segmentRects[i][3]));
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("background-color: %1; border: none; border-radius: 4px;")
                                   .arg(WindowLook::segmentColour().name()));
        // The digit is drawn on the window: a double-click on it counts as one on the window.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->hide();
        m_segments[i] = bar;
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &MainForm::timerTick);

    m_comm = new SerialControl(this);
    m_comm->setObjectName(QStringLiteral("Comm"));
    connect(m_comm, &SerialControl::OnComm, this, &MainForm::commNotified);
}

Command *MainForm::Command2(int index) const
{
    return m_commands.at(index);
}

void MainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    for (int y : tableRows)
        painter.drawLine(twips(tableColumns[0]), twips(y), twips(tableColumns[4]), twips(y));
    for (int x : tableColumns)
        painter.drawLine(twips(x), twips(tableRows[0]), twips(x), twips(tableRows[2]));
}

void MainForm::endProgram()
{
    m_ended = true;
    m_timer->stop();
    if (m_endProgram)
        m_endProgram();
}

void MainForm::LoadMe()
{
    // What killed writes left goes first; one that cannot be removed waits for a later start.
    LeftoverFiles::remove();
    const QStringList failures = DailyBackup::BackupDataFiles(Clock::current().now().date());
    if (!failures.isEmpty())
        m_prompter.tell(u(Texts::prompt),
                        u(Texts::backupFailed).arg(failures.join(QStringLiteral("\r\n"))));
    m_settingsPath = ConfigFile::path();
    m_settingsMissing = false;
    ReadSetup();
    if (m_ended)
        return;
    if (!m_settingsMissing) {
        if (m_balanceList->currentIndex() != 0)
            m_balanceList->setCurrentIndex(0);
        else
            selectBalance();
    }
    m_state.AskExitAfterStore = true;
    m_state.ReadTimeoutTicks = 20;
}

void MainForm::ReadSetup()
{
    const StartupSettings::Result result = StartupSettings::ReadSetup(m_state);
    if (!result.ok)
        m_prompter.tell(u(Texts::prompt), result.message);
    if (!result.configFound) {
        Prompter::Message question;
        question.title = u(Texts::prompt);
        question.text = u(Texts::settingsMissingAtStart);
        question.buttons = Prompter::Buttons::OkCancel;
        if (m_prompter.ask(question) != Prompter::Answer::Ok) {
            endProgram();
            return;
        }
        openSetup();
        hide();
        m_settingsMissing = true;
    }
}

void MainForm::setCommandEnabled(bool enabled)
{
    for (int kind = 0; kind < TestKinds::Count; ++kind)
        m_commands[kind]->setEnabled(enabled);
}

bool MainForm::currentBalanceConnected() const
{
    const int label = m_state.CurrentBalanceNo;
    return label >= 5 && label <= 7 && m_status[label]->text() == u(Texts::connected);
}

void MainForm::commandClicked(int index)
{
    if (m_settingsMissing) {
        Prompter::Message question;
        question.title = u(Texts::prompt);
        question.text = u(Texts::settingsMissing);
        question.buttons = Prompter::Buttons::OkCancel;
        if (m_prompter.ask(question) == Prompter::Answer::Ok)
            openSetup();
        else
            show();
        return;
    }
    m_state.SecondsSinceSave = 0;
    if (index >= 0 && index < TestKinds::Count) {
        if (AutoSaveRecovery::hasAutoSave(index))
            offerRecovery(index);
        m_state.chooseKind(TestKinds::kind(index).testKind);
        setCommandEnabled(false);
        if (m_openKind)
            m_openKind(index);
        showMinimized();
    } else if (index == 9) {
        // This window goes down before the dialog is shown: a window manager that finds the
        // dialog kept with a window it is about to minimise minimises the dialog as well.
        openSetup([this] { showMinimized(); });
    }
}

void MainForm::offerRecovery(int kind)
{
    Prompter::Message question;
    question.title = u(Texts::prompt);
    question.text = u(Texts::recover);
    question.buttons = Prompter::Buttons::YesNo;
    question.icon = Prompter::Icon::Question;
    question.defaultAnswer = Prompter::Answer::Yes;
    if (m_prompter.ask(question) != Prompter::Answer::Yes)
        return;
    const AutoSaveRecovery::Result result = AutoSaveRecovery::recover(kind);
    if (result.ok)
        m_prompter.tell(u(Texts::prompt), u(Texts::recovered));
    else
        m_prompter.tell(u(Texts::prompt), u(Texts::notRecovered).arg(result.message));
}

Setup *MainForm::openSetup(const std::function<void()> &beforeShow)
{
    if (Setup *open = Setup::existing()) {
        if (beforeShow)
            beforeShow();
        open->show();
        open->raise();
        return open;
    }
    auto *dialog = new Setup;
    connect(dialog, &Setup::finished, this, &MainForm::setupFinished);
    // On this window, or on the screen when this one is hidden for want of settings; the window
    // manager keeps it with this one.
    WindowPlace::centre(dialog, this);
    WindowOwner::keepWith(dialog, this);
    if (beforeShow)
        beforeShow();
    dialog->show();
    return dialog;
}

void MainForm::setupFinished()
{
    LoadMe();
    if (m_ended)
        return;
    showNormal();
    // The keyboard comes back to this window, which was minimised while the dialog was open.
    activateWindow();
}

void MainForm::closeEvent(QCloseEvent *event)
{
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QString error;
    if (!PxFile::save(m_state.ParallelCountByKind, &error))
        m_prompter.tell(u(Texts::prompt), u(Texts::pxNotSaved).arg(error));
    event->accept();
    endProgram();
}

void MainForm::SetComm0()
{
    BalanceLink::SetComm0(m_state);
}

void MainForm::SetComm()
{
    BalanceLink::SetComm(*m_comm, m_state.CommSettings, m_state.CurrentBalance.ComPort);
}

bool MainForm::SendRequest()
{
    return BalanceLink::SendRequest(*m_comm, m_state.CurrentBalance);
}

void MainForm::selectBalance()
{
    // Closes the port first when the connection test holds it open.
    BalanceLink::selectBalance(m_balanceList->currentIndex(), m_state, *m_comm,
                               ParallelPort::current());
}

void MainForm::TestConnect(int i)
{
    if (m_balanceList->currentIndex() != i)
        m_balanceList->setCurrentIndex(i);
    if (m_comm->PortOpen())
        m_comm->setPortOpen(false);
    // A balance that sends continuously shows itself by sending; one that is asked gets its
    // request command.
    const bool ok = m_state.CurrentBalance.RequestCommand.isEmpty() ? m_comm->setPortOpen(true)
                                                                    : SendRequest();
    if (!ok)
        m_prompter.tell(u(Texts::error),
                        u(Texts::connectError)
                                .arg(i + 1)
                                .arg(m_comm->errorNumber())
                                .arg(m_comm->errorDescription()),
                        Prompter::Icon::Warning);
}

void MainForm::startConnectionTest()
{
    for (int i = 5; i <= 7; ++i)
        m_status[i]->setText(u(Texts::notConnected));
    // A double-click during a running test only clears the statuses; the count goes on.
    if (!m_timer->isActive())
        m_timer->start();
}

void MainForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    startConnectionTest();
    event->accept();
}

void MainForm::timerTick()
{
    const int count = TextRoutines::leadingInteger(m_timerTag) + 1;
    m_timerTag = QString::number(count);
    ShowDigit(7 - count);
    switch (count) {
    case 1:
        TestConnect(0);
        break;
    case 3:
    case 5:
        if (m_comm->PortOpen())
            m_comm->setPortOpen(false);
        TestConnect(count / 2);
        break;
    case 7:
        ShowAllSegments(false);
        m_timerTag = QStringLiteral("0");
        if (m_comm->PortOpen())
            m_comm->setPortOpen(false);
        m_timer->stop();
        m_balanceList->setCurrentIndex(0);
        break;
    default:
        break;
    }
}

void MainForm::commNotified()
{
    // Anything the balance under test sends, or any line event, counts as an answer; the input
    // is never read. A device that went away (an adapter pulled, a line hung up) is no answer.
    const int position = m_balanceList->currentIndex();
    const bool answered = m_comm->CommEvent() != SerialControl::EventDeviceLost;
    if (answered && position >= 0 && position <= 2)
        m_status[5 + position]->setText(u(Texts::connected));
    if (m_comm->PortOpen())
        m_comm->setPortOpen(false);
}

void MainForm::ShowDigit(int n)
{
    static const QList<QList<int>> digits = {
            {},           {5, 6},          {0, 1, 2, 4, 5},   {0, 1, 2, 5, 6},
            {1, 3, 5, 6}, {0, 1, 2, 3, 6}, {0, 1, 2, 3, 4, 6}};
    ShowAllSegments(false);
    if (n < 1 || n > 6)
        return;
    for (int segment : digits.at(n))
        m_segments[segment]->show();
}

void MainForm::ShowAllSegments(bool visible)
{
    for (QWidget *bar : m_segments)
        bar->setVisible(visible);
}
