#pragma once

#include "SheetCommands.h"
#include "WindowPrompter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class Command;
class DensityPanel;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class SheetGrid;
class SheetModel;
class SheetNumberFiles;
class WeighingRequest;
struct TestKindInfo;

// What a sheet needs from the main window, given when the sheet is opened.
struct SheetLinks
{
    // The current balance shows "已联机" in the main window's status table.
    std::function<bool()> balanceConnected;
    // The main window's option "保存时去掉空数据" is ticked.
    std::function<bool()> dropEmptyGroups;
    // The sheet has closed: the main window comes back and opens test kinds again.
    std::function<void()> closed;
    // The main window's option "自动提示保存" is ticked.
    std::function<bool()> remindToSave;
    // A sample was deleted: the project selection window is shown and reloads its catalogue.
    std::function<void()> selectAgain;
    // Ends the program at once, without the closing steps of any window (a damaged data file).
    std::function<void()> endProgram;
    // The window that opens the sheet: the sheet opens centred on it, or on the screen without
    // one.
    QPointer<QWidget> opener;
};

// The test sheet of one of the six kinds: it draws its SheetModel in a SheetGrid and the fields
// around it, turns the operator's keys, edits, clicks and focus changes into calls on the model,
// takes weighings from the balance copied at load, and mirrors the field in use into the
// read-out window; its load, store, close question and deletion run in SheetCommands. SheetWindows
// opens one window per kind at a time; it is deleted when it closes.
class SheetWindow : public QWidget
{
    Q_OBJECT
public:
    SheetWindow(int kindNumber, SheetLinks links, QWidget *parent = nullptr);
    ~SheetWindow() override;

    // The load handler: the balance copied and the project loaded in the mode the shared state
    // gives (SheetCommands::load); unless Loaded, the sheet must go without being shown.
    SheetCommands::Loading load();
    // Shows the loaded sheet with the focus in the project number box and the read-out window
    // beside it.
    void showLoaded();
    // Copies the current balance and its serial settings for the sheet's weighings.
    void SetComm();

    int kindNumber() const { return m_kindNumber; }
    // The sheet has closed (its closing steps have run).
    bool unloaded() const { return m_unloaded; }
    const TestKindInfo &kind() const;
    SheetModel &model() const { return *m_model; }
    SheetGrid *grid() const { return m_grid; }
    WeighingRequest *request() const { return m_request; }
    SheetCommands &commands() const { return *m_commands; }
    // The menu "编号操作" with its number-file commands.
    SheetNumberFiles *numberFiles() const { return m_numberFiles; }
    // The density sheet's box-number entries, read-outs and tick boxes; nullptr on other sheets.
    DensityPanel *densityPanel() const { return m_density; }
    const SheetLinks &links() const { return m_links; }

    QLabel *Label1() const { return m_title; }
    QLineEdit *GCBHText() const { return m_gcbh; }
    QLineEdit *DateText() const { return m_date; }
    QComboBox *Combo1() const { return m_combo1; }
    QComboBox *Combo2() const { return m_combo2; }
    QScrollBar *VScroll1() const { return m_scroll; }
    Command *storeButton() const { return m_store; }   // "存入数据库"
    Command *addOneButton() const { return m_addOne; } // "编号自加一"
    Command *deleteButton() const { return m_delete; } // "删除"
    // The widget of a field of SheetField, and the field of a widget (SheetField::None).
    QWidget *fieldWidget(int field) const;
    int fieldOf(const QObject *widget) const;

    void storeClicked();
    // The auto-increment dialog, opened after the view has been reloaded.
    void addOneClicked();
    void deleteClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void connectModel();
    void connectWeighing();
    // Draws every cell, label, field, list and the scroll bar as the model holds them.
    void drawModel();
    bool keyPressed(int field, QKeyEvent *event);
    void cellEdited(int i, const QString &text);
    void fieldEdited(QLineEdit *edit, int field, const QString &text);
    void showScroll();
    void showColours();
    void focusField(int field);
    // The keyboard focus goes to the field the model draws blue, whenever that field changes and
    // whenever the sheet comes back from another window or from being disabled.
    void followFocus();
    void deliverTab();
    void deliverEnd();
    void startWeighing(int cell);
    void weighingFailed(int number, const QString &description);
    void unload();

    int m_kindNumber;
    SheetLinks m_links;
    // The sheet's message boxes and file dialogs belong to it.
    WindowPrompter m_prompter{this};
    SheetModel *m_model = nullptr;
    SheetGrid *m_grid = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_gcbhCaption = nullptr;
    QLabel *m_dateCaption = nullptr;
    QLineEdit *m_gcbh = nullptr;
    QLineEdit *m_date = nullptr;
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QScrollBar *m_scroll = nullptr;
    Command *m_store = nullptr;
    Command *m_addOne = nullptr;
    Command *m_delete = nullptr;
    WeighingRequest *m_request = nullptr;
    SheetCommands *m_commands = nullptr;
    SheetNumberFiles *m_numberFiles = nullptr;
    DensityPanel *m_density = nullptr;
    bool m_unloaded = false;
};
