#pragma once

#include "WindowPrompter.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class Command;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class SerialControl;
class Setup;
class TongYongBianLiang;

// The start-up window: backs up the data files of the day, reads the settings of the three
// balances and makes balance 1 current; opens a test kind or the settings dialog; carries the
// balance list, the connection-status table and the countdown digit of the connection test.
// Closing it, once the open sheets have closed, saves cfg/PX.set and ends the program.
class MainForm : public QWidget
{
    Q_OBJECT
public:
    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    // Ends the program at once, without the closing steps of any window. The program installs one
    // that leaves the event loop; tests install one that records the end.
    void setProgramEnder(std::function<void()> ender) { m_endProgram = std::move(ender); }
    bool ended() const { return m_ended; }
    // Ends the program at once through the ender; no window runs its closing steps and
    // cfg/PX.set is not written.
    void endProgram();
    // Asked when the close box is clicked, before cfg/PX.set is written: false keeps the program
    // running. The program installs one that closes the open sheets after their close question.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Opens the project selection window of a test kind (0..5).
    void setKindOpener(std::function<void(int)> opener) { m_openKind = std::move(opener); }

    // The start-up steps: daily backups, the settings, balance 1 current, the sheets' defaults.
    void LoadMe();
    void ReadSetup();
    void setCommandEnabled(bool enabled);
    // The current balance shows "已联机" in the status table.
    bool currentBalanceConnected() const;
    bool settingsMissing() const { return m_settingsMissing; }

    // Balance selection and the connection test.
    void SetComm0();
    void SetComm();
    bool SendRequest();
    void TestConnect(int i);
    void startConnectionTest();
    void ShowDigit(int n);
    void ShowAllSegments(bool visible);
    void selectBalance();

    // The test-kind buttons (0..5) and the settings button (9).
    void commandClicked(int index);
    // Shows the settings dialog, loading it when it is not open.
    // beforeShow runs once the dialog is placed, just before it is shown.
    Setup *openSetup(const std::function<void()> &beforeShow = {});

    Command *Command2(int index) const;
    QComboBox *Combo4() const { return m_balanceList; }
    QCheckBox *Check1() const { return m_check1; }
    QCheckBox *Check2() const { return m_check2; }
    QLabel *Label1(int index) const { return m_titles.at(index); }
    QLabel *Label2(int index) const { return m_status.at(index); }
    QWidget *Shape1(int index) const { return m_segments.at(index); }
    QTimer *Timer1() const { return m_timer; }
    QString timerTag() const { return m_timerTag; }
    SerialControl *Comm() const { return m_comm; }
    QString settingsPath() const { return m_settingsPath; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void timerTick();
    void commNotified();
    void offerRecovery(int kind);
    void setupFinished();

    TongYongBianLiang &m_state;
    std::array<Command *, 10> m_commands{};
    QComboBox *m_balanceList = nullptr;
    QCheckBox *m_check1 = nullptr;
    QCheckBox *m_check2 = nullptr;
    std::array<QLabel *, 4> m_titles{};
    std::array<QLabel *, 8> m_status{};
    std::array<QWidget *, 7> m_segments{};
    QTimer *m_timer = nullptr;
    QString m_timerTag = QStringLiteral("0");
    SerialControl *m_comm = nullptr;

    bool m_settingsMissing = false;
    QString m_settingsPath;
    bool m_ended = false;
    std::function<void()> m_endProgram;
    std::function<void(int)> m_openKind;
    std::function<bool()> m_closeGuard;
    // The window's message boxes belong to it; on the screen while it is hidden.
    WindowPrompter m_prompter{this};
};
