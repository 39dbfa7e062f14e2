#pragma once

#include <QPointer>

#include <memory>

class MainForm;
class SelectGongCheng;

// Ties the main window to the windows it leads to: its test-kind buttons show the project
// selection window, which opens the sheets and the restore window; its close box closes the open
// sheets first. Lives as long as the main window's run.
class ProgramWindows
{
public:
    // The project selection window is made here, once; its questions and messages go to the
    // prompter current at this call.
    explicit ProgramWindows(MainForm &form);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    SelectGongCheng &selection() const { return *m_selection; }

private:
    // The test-kind button after it set TestKind: the selection window of that kind.
    void showSelection();
    // The selection window's Begin: the sheet of a kind in the mode it set. False when the data
    // file no longer holds the project chosen.
    bool openSheet(int kind);

    QPointer<MainForm> m_form;
    std::unique_ptr<SelectGongCheng> m_selection;
};
