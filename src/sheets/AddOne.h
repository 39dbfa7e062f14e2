#pragma once

#include "WindowPrompter.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class Command;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class SheetModel;
class TongYongBianLiang;

// The auto-increment dialog "编号自加一": it collects the first and last group of a sample-number
// run and of a box-number run into the shared TuFrom, TuTo, HeFrom and HeTo, has the sheet that
// opened it number them, and enables that sheet again however it closes.
class AddOne : public QDialog
{
    Q_OBJECT
public:
    // What the dialog does to its sheet: number the runs (the sheet's Add, its messages asked
    // through the given prompter) and enable the sheet.
    struct Sheet
    {
        std::function<void(Prompter &)> add;
        std::function<void()> enable;
    };

    // A top-level window of its own: it must stay usable while the sheet is disabled. Its
    // messages belong to it and go on to the given prompter.
    AddOne(TongYongBianLiang &state, Sheet sheet, Prompter &prompter);

    // The sheet's "编号自加一", after the sheet has reloaded its view: opens the dialog for the
    // sheet window and its model, which numbers through the prompter. Where the sheet's kind
    // wants it modal, the sheet is disabled, the dialog shown modal and the call returns once it
    // has closed (giving nullptr); otherwise the dialog is shown, the sheet disabled, and the
    // open dialog returned. The dialog deletes itself when it closes.
    static AddOne *open(QWidget *sheetWindow, SheetModel &model, Prompter &prompter,
                        TongYongBianLiang &state);

    QCheckBox *Check1(int index) const { return m_checks.at(size_t(index)); } // 0..1
    QLineEdit *Text1(int index) const { return m_texts.at(size_t(index)); }   // 1..4
    QLabel *Label1(int index) const { return m_labels.at(size_t(index)); }    // 0..5
    Command *Command1() const { return m_command1; }                          // "确定"

    // The largest group a run may name.
    static constexpr int LastGroup = 2999;

public Q_SLOTS:
    // Closing by "确定" or by the close box: the sheet is enabled again.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textChange(int index);
    void command1Click();

    TongYongBianLiang &m_state;
    Sheet m_sheet;
    WindowPrompter m_prompter;
    std::array<QCheckBox *, 2> m_checks{};
    std::array<QLineEdit *, 5> m_texts{}; // index 0 unused, as on the form
    std::array<QLabel *, 6> m_labels{};
    Command *m_command1 = nullptr;
};
