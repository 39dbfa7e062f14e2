#pragma once

#include "WindowPrompter.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class SheetModel;

// The menu "编号操作" of a sheet window and its two commands: "编号导入" puts the sample numbers
// of a number file into the sheet, "编号导出" writes the sheet's into one and offers to open it in
// the workstation's editor. Files are chosen and results told through the prompter.
class SheetNumberFiles : public QObject
{
    Q_OBJECT
public:
    // Puts the menu bar at the top of the sheet window, moving the window's controls down under
    // it and making the window taller by its height; create it once the controls are built.
    SheetNumberFiles(QWidget *sheet, SheetModel &model);

    QMenuBar *menuBar() const { return m_bar; }
    QMenu *BH_Operate() const { return m_menu; }
    QAction *BH_In() const { return m_in; }
    QAction *BH_Out() const { return m_out; }

    // The two menu entries' commands.
    void importNumbers();
    void exportNumbers();

private:
    void makeRoom();
    QString chosenFile(bool forImport);

    QWidget *m_sheet;
    WindowPrompter m_prompter;
    SheetModel &m_model;
    QMenuBar *m_bar = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_in = nullptr;
    QAction *m_out = nullptr;
    QString m_lastFile; // the file chosen last, where the next dialog starts
};
