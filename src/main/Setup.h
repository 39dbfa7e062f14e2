#pragma once

#include "BalanceSettings.h"
#include "WindowPrompter.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class BalanceColumn;
class Command;
class QLabel;
class QTimer;
class SerialControl;
class SetupGrid;
class WeighingRequest;

// The settings dialog: the serial link, frame layout, request command, precision and model of the
// three balances over a parameter grid, a read test of one balance at a time, and "确定" that
// stores the settings and has the main window take them. Loaded anew at every opening.
class Setup : public QWidget
{
    Q_OBJECT
public:
    // Runs the opening steps: the first model for every balance, the grid, the cleared controls,
    // the port lists, then the stored settings.
    Setup();
    ~Setup() override;

    // The open dialog, or nullptr.
    static Setup *existing();

    BalanceColumn &column(int balance) const; // 1..3
    SetupGrid *Grid() const { return m_grid; }
    Command *testButton(int balance) const { return m_testButtons.at(balance - 1); }
    Command *Cancel() const { return m_cancel; }
    Command *Apply() const { return m_apply; }
    QLabel *Label1() const { return m_countdown; }
    QTimer *Timer1() const;
    SerialControl *Comm() const;
    WeighingRequest *request() const { return m_request; }

    // The settings of the balance under test, as the dialog showed them at its test button.
    BalanceSettings TestBalance;

    // Files.
    bool WriteSetup(QString *error = nullptr);
    void ReadSetup();
    bool WriteAnother(QString *error = nullptr);
    void Another(int n);

    void ClearMe();
    void ChuShiHuaMe();
    void FillPortLists();

    // Balance models (n = 0..2; another n changes nothing).
    void EnableModelFields(bool enabled, int n);
    void ClearCol(int n);
    void USAShuangJie(int n);
    void German1(int n);
    void German2(int n);
    void ShenYang1(int n);
    void ShenYang2(int n);
    void ChangShu(int n);
    void ShangHai(int n);
    void TianJin(int n);
    void USAHaoSi(int n);
    // Sets balance n's model list to position and applies that model, also when the list shows
    // it already; a position outside 0..9 leaves the list where it is.
    void setModel(int n, int position);

    // The read test of balance 1..3.
    bool SetTest(int balance);
    bool GetTest();
    void startTest(int balance);

    // "确定" and "取消".
    void applyClicked();
    void cancelClicked();

Q_SIGNALS:
    // The dialog closed through "确定", "取消" or its close box: the main window takes the
    // settings.
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void placeControls();
    void modelChosen(int n, int position);
    void applyPreset(int n, int position);
    void showCountdown(int left);
    void showTestError(int number, const QString &description);

    SetupGrid *m_grid = nullptr;
    std::array<BalanceColumn *, 3> m_columns{};
    std::array<Command *, 3> m_testButtons{};
    Command *m_cancel = nullptr;
    Command *m_apply = nullptr;
    QLabel *m_countdown = nullptr;
    WeighingRequest *m_request = nullptr;
    QString m_settingsPath;
    bool m_finished = false;
    // The dialog's message boxes belong to it.
    WindowPrompter m_prompter{this};
};
