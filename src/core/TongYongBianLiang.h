#pragma once

#include "BalanceSettings.h"
#include "MLItem.h"

#include <QList>
#include <QString>

#include <array>

// The state every window shares: one object for the whole run, read directly by the windows on
// the user-interface thread. reset() gives the values a new run starts with.
//
// Which project a sheet opens, and in which mode, passes from the main window through the project
// selection window to the sheet in the fields under "Project being worked on". Each step of that
// hand-over has one function below; they are the only code that writes TestKind, DataPath,
// MLIndex, GongChengIndex, GongChengCount, IsNewGongCheng, IsModify, GongChengState and
// IsCancelCaiYang (tests may set them to arrange a state):
//   transition                    writer                      called by            read by
//   a kind button pressed         chooseKind                  MainForm             ProjectSelection
//   the selection window loads    chooseDataFile              ProjectSelection     ProjectSelection
//   a catalogue row chosen        pickProject                 ProjectSelection     SheetCommands,
//                                                                                  SheetNumbers
//   continue sampling             continueProject             AskContinueSampling  see below
//   modify                        modifyProject               ProjectSelection,    see below
//                                                             AskContinueSampling
//   the question cancelled        cancelOpening               AskContinueSampling  ProjectSelection
//   a new project                 beginNewProject             ProjectSelection,    see below
//                                                             SheetWindows::openNew
//   the load found the project    projectAt                   SheetCommands::load  SheetCommands
//   the store wrote the project   projectAt                   SheetCommands        SheetCommands
//   the sheet open after a store  continueAfterStore          SheetCommands        see below
// The mode (IsNewGongCheng, IsModify, GongChengState) is read by ProjectSelection::Begin,
// SheetModel::mode (and through it SheetCommands::load, the sheet's keys and SheetNumbers),
// SheetCommands' store and DensityBoxes' transfer to the water-content file. A deletion writes
// none of these fields: the selection window reads the catalogue again and the next opening sets
// them. GongChengML is the catalogue the selection window read last (ProjectSelection::ShowML
// through CatalogueReader::ShowML); SheetCommands::load and SheetNumbers read its entry MLIndex,
// and a number file's import gives that entry its project number (SheetNumbers::import).
class TongYongBianLiang
{
public:
    static TongYongBianLiang &instance();
    void reset();

    // GongChengState of a project weighed for the first time or continued, and of one opened to
    // be corrected.
    static QString originalState();
    static QString modifiedState();

    // A test-kind button of the main window: the kind the selection window and the sheet serve.
    void chooseKind(const QString &testKind);
    // The selection window loads: the full path of the kind's data file.
    void chooseDataFile(const QString &path);
    // A double click on catalogue row index (0-based) of count projects, before any check: the
    // project the sheet loads (MLIndex) and its place (GongChengIndex, GongChengCount).
    void pickProject(int index, int count);
    // An opened project is continued: not new, not modified, state "原始".
    void continueProject();
    // An opened project is modified: not new, modified, state "修改".
    void modifyProject();
    // The question whether to continue was cancelled: nothing opens. IsModify and GongChengState
    // stay as they were; IsNewGongCheng is false, as for every project row opened.
    void cancelOpening();
    // "新建": a new project, state "原始"; the first form keeps the catalogue place as it is.
    void beginNewProject();
    void beginNewProject(int index, int count);
    // A sheet's load found, or its store wrote, its project at index of count projects in the
    // data file.
    void projectAt(int index, int count);
    // The sheet stays open after a store: it goes on as a project to continue; the state stays.
    void continueAfterStore();

    // Balances
    std::array<BalanceSettings, 3> Balances;
    BalanceSettings CurrentBalance;
    QString CommSettings;        // "1200,o,7,1"
    qint32 CurrentBalanceNo = 0; // index of the current balance's status label, 5..7; 0 none

    // Per-kind parallel count last stored, saved in cfg/PX.set
    std::array<quint8, 6> ParallelCountByKind{};

    // Sheets and timers
    qint32 SecondsSinceSave = 0;
    qint16 ReadTimeoutTicks = 0;
    bool AskExitAfterStore = false;

    // Readings of a continuously sending balance, shared by every reading window
    qint16 ReadingCount = 0;
    std::array<QString, 3> Readings;

    // Project being worked on
    bool IsCancelCaiYang = false;
    bool IsNewGongCheng = false;
    bool IsModify = false;
    QString TestKind;
    QString DataPath;
    QString GongChengState; // "原始" or "修改"
    qint32 TuIndex = 0;
    qint32 GongChengIndex = 0;
    qint32 GongChengCount = 0;
    QList<MLItem> GongChengML;
    qint32 MLIndex = 0;
    qint32 TuFrom = 0;
    qint32 TuTo = 0;
    qint32 HeFrom = 0;
    qint32 HeTo = 0;
    qint32 MsgAnswer = 0;
};
