#include "Setup.h"

#include "AnotherFile.h"
#include "BalanceColumn.h"
#include "BalanceLink.h"
#include "BalanceModels.h"
#include "Command.h"
#include "ConfigFile.h"
#include "ParallelPort.h"
#include "Prompter.h"
#include "SerialControl.h"
#include "SetupGrid.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"
#include "WeighingRequest.h"
#include "WindowLook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using WindowLook::twips;
using WindowLook::twipsRect;

namespace {
QPointer<Setup> theDialog;

namespace Texts {
const char *const caption = "设定电子天平接口（RS232）参数";
const char *const headings[3] = {"一号天平", "二号天平", "三号天平"};
const char *const test = "检测";
const char *const cancel = "取消";
const char *const apply = "确定";
const char *const prompt = "提示";
const char *const error = "错误";
const char *const errorNumber = "错误编号:";
const char *const accepted = "采集的数据是：";
const char *const silent = "未能与天平联机";
const char *const badCommand = "%1的通讯命令“%2”无法识别，请输入以“,”分隔的十进制字符码"
                               "（0～255），例如27,112。参数没有保存。";
const char *const testBadCommand = "通讯命令“%1”无法识别";
const char *const notSaved = "参数未能保存，原来的参数文件保持不变。\r\n%1";
const char *const notRead = "参数文件无法读取，显示的是默认参数。\r\n%1";
const char *const anotherNotRead = "自定义型号的参数文件无法读取，显示的是空白参数。\r\n%1";
} // namespace Texts

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Which control of a balance covers each grid row: a list (0..6) or a text (10 + 0..4).
constexpr int rowControls[13] = {-1, 0, 1, 10, 2, 3, 4, 5, 11, 12, 13, 14, 6};
} // namespace

Setup::Setup()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    theDialog = this;
    setObjectName(QStringLiteral("Setup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u(Texts::caption));
    // The client area of a 9795 x 5145 window with a single border and a caption.
    setFixedSize(twips(9735), twips(4740));
    WindowLook::dressForm(this, 10.5);

    m_grid = new SetupGrid(this);
    for (int b = 0; b < 3; ++b) {
        m_columns[b] = new BalanceColumn(b + 1, this);
        connect(m_columns[b], &BalanceColumn::modelChosen, this,
                [this, b](int position) { modelChosen(b, position); });
    }
    auto makeButton = [this](const QString &name, const char *caption) {
        return WindowLook::command(this, name, u(caption));
    };
    for (int b = 0; b < 3; ++b) {
        m_testButtons[b] = makeButton(QStringLiteral("Command%1").arg(b + 1), Texts::test);
        connect(m_testButtons[b], &Command::Click, this, [this, b] { startTest(b + 1); });
    }
    m_cancel = makeButton(QStringLiteral("Cancel"), Texts::cancel);
    connect(m_cancel, &Command::Click, this, &Setup::cancelClicked);
    m_apply = makeButton(QStringLiteral("Apply"), Texts::apply);
    connect(m_apply, &Command::Click, this, &Setup::applyClicked);

    m_countdown = new QLabel(QStringLiteral("3"), this);
    m_countdown->setObjectName(QStringLiteral("Label1"));
    m_countdown->setFont(WindowLook::songFont(21.75));
    m_countdown->setAlignment(Qt::AlignCenter);
    m_countdown->hide();

    m_request = new WeighingRequest(WeighingRequest::settingsDialogCountdown(), this);
    connect(m_request, &WeighingRequest::countdown, this, &Setup::showCountdown);
    connect(m_request, &WeighingRequest::accepted, this,
            [this](const QString &, const QString &raw) {
                m_prompter.tell(u(Texts::prompt), u(Texts::accepted) + raw,
                                Prompter::Icon::Information);
            });
    connect(m_request, &WeighingRequest::silent, this,
            [this] { m_prompter.tell(u(Texts::prompt), u(Texts::silent)); });
    connect(m_request, &WeighingRequest::failed, this, &Setup::showTestError);

    placeControls();

    // Opening: the first model for every balance, the grid, cleared controls, the port lists,
    // then whatever Config.set holds.
    for (int n = 0; n < 3; ++n)
        setModel(n, 0);
    m_settingsPath = ConfigFile::path();
    ChuShiHuaMe();
    ClearMe();
    FillPortLists();
    ReadSetup();
}

Setup::~Setup() = default;

Setup *Setup::existing()
{
    return theDialog;
}

BalanceColumn &Setup::column(int balance) const
{
    return *m_columns.at(balance - 1);
}

QTimer *Setup::Timer1() const
{
    return m_request->timer();
}

SerialControl *Setup::Comm() const
{
    return m_request->comm();
}

void Setup::ChuShiHuaMe()
{
    m_grid->ChuShiHuaMe();
}

void Setup::placeControls()
{
    // Each control covers its cell of the grid.
    for (int b = 0; b < 3; ++b) {
        BalanceColumn &c = *m_columns[b];
        for (int row = 1; row <= 12; ++row) {
            const int control = rowControls[row];
            QWidget *w = control >= 10 ? static_cast<QWidget *>(c.text(control - 10))
                                       : static_cast<QWidget *>(c.list(control));
            w->setGeometry(SetupGrid::cellRect(row, b + 1));
        }
        c.modelList()->setGeometry(SetupGrid::modelListRect(b + 1));
    }
    // Below the grid: the test buttons under their balances' columns, "取消" at the left,
    // "确定" at the right and the countdown between them.
    const int buttonTop = 4380;
    const int buttonHeight = 345;
    for (int b = 0; b < 3; ++b) {
        const QRect under = SetupGrid::cellRect(0, b + 1);
        m_testButtons[b]->setGeometry(under.x() + 4, twips(buttonTop), under.width() - 7,
                                      twips(buttonHeight));
    }
    m_cancel->setGeometry(twipsRect(120, buttonTop, 1215, buttonHeight));
    m_apply->setGeometry(twipsRect(9735 - 120 - 1215, buttonTop, 1215, buttonHeight));
    m_countdown->setGeometry(twipsRect(6300, 4290, 1200, 450));
}

void Setup::ClearMe()
{
    for (BalanceColumn *c : m_columns)
        c->clear();
}

void Setup::FillPortLists()
{
    for (BalanceColumn *c : m_columns)
        c->fillPortList();
}

bool Setup::WriteSetup(QString *error)
{
    ConfigFile config;
    for (int b = 0; b < 3; ++b) {
        config.balances[b] = m_columns[b]->block();
        config.models[b] = m_columns[b]->modelList()->currentIndex();
    }
    return config.write(error);
}

void Setup::ReadSetup()
{
    if (!ConfigFile::exists())
        return;
    ConfigFile config;
    QString error;
    if (!ConfigFile::read(&config, &error)) {
        m_prompter.tell(u(Texts::error), u(Texts::notRead).arg(error), Prompter::Icon::Warning);
        return;
    }
    for (int b = 0; b < 3; ++b)
        m_columns[b]->setBlock(config.balances[b]);
    for (int b = 0; b < 3; ++b) {
        if (config.models[b] >= 0 && config.models[b] < BalanceModels::Count)
            setModel(b, config.models[b]);
    }
}

bool Setup::WriteAnother(QString *error)
{
    for (int b = 0; b < 3; ++b) {
        if (m_columns[b]->showsCustomModel() && !m_columns[b]->customModel().write(b + 1, error))
            return false;
    }
    return true;
}

void Setup::Another(int n)
{
    if (n < 0 || n > 2)
        return;
    AnotherFile model;
    if (!AnotherFile::exists(n + 1)) {
        ClearCol(n);
        return;
    }
    QString error;
    if (!AnotherFile::read(n + 1, &model, &error)) {
        m_prompter.tell(u(Texts::error), u(Texts::anotherNotRead).arg(error),
                        Prompter::Icon::Warning);
        ClearCol(n);
        return;
    }
    m_columns[n]->setCustomModel(model);
}

void Setup::EnableModelFields(bool enabled, int n)
{
    if (n >= 0 && n <= 2)
        m_columns[n]->enableModelFields(enabled);
}

void Setup::ClearCol(int n)
{
    if (n >= 0 && n <= 2)
        m_columns[n]->clearModelFields();
}

void Setup::applyPreset(int n, int position)
{
    if (n < 0 || n > 2)
        return;
    if (const BalanceModel *model = BalanceModels::at(position); model && !model->custom)
        m_columns[n]->applyModel(*model);
}

void Setup::USAShuangJie(int n)
{
    applyPreset(n, 0);
}

void Setup::German1(int n)
{
    applyPreset(n, 1);
}

void Setup::German2(int n)
{
    applyPreset(n, 2);
}

void Setup::ShenYang1(int n)
{
    applyPreset(n, 3);
}

void Setup::ShenYang2(int n)
{
    applyPreset(n, 4);
}

void Setup::ChangShu(int n)
{
    German2(n);
}

void Setup::ShangHai(int n)
{
    applyPreset(n, 6);
}

void Setup::TianJin(int n)
{
    applyPreset(n, 7);
}

void Setup::USAHaoSi(int n)
{
    applyPreset(n, 8);
}

void Setup::setModel(int n, int position)
{
    if (n < 0 || n > 2 || position < 0 || position >= BalanceModels::Count)
        return;
    m_columns[n]->modelList()->setCurrentIndex(position);
    modelChosen(n, position);
}

void Setup::modelChosen(int n, int position)
{
    EnableModelFields(position == BalanceModels::CustomPosition, n);
    switch (position) {
    case 0:
        USAShuangJie(n);
        break;
    case 1:
        German1(n);
        break;
    case 2:
        German2(n);
        break;
    case 3:
        ShenYang1(n);
        break;
    case 4:
        ShenYang2(n);
        break;
    case 5:
        ChangShu(n);
        break;
    case 6:
        ShangHai(n);
        break;
    case 7:
        TianJin(n);
        break;
    case 8:
        USAHaoSi(n);
        break;
    case BalanceModels::CustomPosition:
        Another(n);
        break;
    default:
        break;
    }
}

bool Setup::SetTest(int balance)
{
    const std::optional<BalanceSettings> settings = column(balance).settings();
    if (!settings) {
        // A test that was running ends here, as any test whose start fails.
        m_request->cancel();
        showTestError(SerialControl::ErrorInvalidValue,
                      u(Texts::testBadCommand)
                              .arg(TextRoutines::quoted(
                                      column(balance).text(ConfigFile::Command)->text())));
        return false;
    }
    TestBalance = *settings;
    m_request->setBalance(TestBalance);
    return true;
}

bool Setup::GetTest()
{
    // A port that cannot be opened or a command that cannot be sent comes back through failed.
    return m_request->start();
}

void Setup::startTest(int balance)
{
    if (balance < 1 || balance > 3)
        return;
    BalanceLink::writeCardChannel(ParallelPort::current(),
                                  column(balance).list(ConfigFile::Channel)->currentText());
    if (SetTest(balance))
        GetTest();
}

void Setup::showTestError(int number, const QString &description)
{
    m_prompter.tell(u(Texts::error),
                    u(Texts::errorNumber) + QString::number(number) + QStringLiteral("\r\n") +
                            description,
                    Prompter::Icon::Warning);
}

void Setup::showCountdown(int left)
{
    // The label shows the seconds left while the test counts down, and hides at its start.
    m_countdown->setText(QString::number(left));
    m_countdown->setVisible(left < m_request->countdownSettings().from);
}

void Setup::applyClicked()
{
    std::array<BalanceSettings, 3> balances;
    for (int b = 0; b < 3; ++b) {
        const std::optional<BalanceSettings> settings = m_columns[b]->settings();
        if (!settings) {
            m_prompter.tell(u(Texts::prompt),
                            u(Texts::badCommand)
                                    .arg(u(Texts::headings[b]),
                                         TextRoutines::quoted(
                                                 m_columns[b]->text(ConfigFile::Command)->text())));
            return;
        }
        balances[b] = *settings;
    }
    QString error;
    if (!WriteSetup(&error) || !WriteAnother(&error)) {
        m_prompter.tell(u(Texts::error), u(Texts::notSaved).arg(error), Prompter::Icon::Warning);
        return;
    }
    TongYongBianLiang::instance().Balances = balances;
    close();
}

void Setup::cancelClicked()
{
    close();
}

void Setup::closeEvent(QCloseEvent *event)
{
    // "确定", "取消" and the close box all end here: the test ends with the window, and the main
    // window takes the settings Config.set now holds.
    m_request->cancel();
    event->accept();
    if (theDialog == this)
        theDialog = nullptr;
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}
