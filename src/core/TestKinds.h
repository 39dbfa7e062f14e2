#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The six test kinds and everything that is named after them: texts, data files, snapshots,
// save-history folders and daily backups. The kind number is the index into kinds().
struct TestKindInfo
{
    int number;             // 0..5
    QString testKind;       // the kind's text in data files, "含水率" ...
    QString caption;        // main window button and sheet window caption
    QString tableTitle;     // the sheet's table title
    QString window;         // the sheet window's name, "HanShuiLiang" ...
    QString dataFileBase;   // "WHSSJ" ...; the data file is dataFileBase + ".KU"
    QString snapshotFile;   // "Backup.HSL" ...
    QString saveHistoryDir; // "HSLAutoBak" ...
    QString backupPrefix;   // "HS-" ...; daily backups in "Backup/" + dataFileBase
    int restoreBox;         // index of the restore window's check box
    QString restoreCaption; // its caption
    // Fields besides sample number, box number and first mass that must be empty in all six rows
    // for a store that drops empty groups to leave a group out.
    bool dropChecksDryMass = true;
    bool dropChecksDepth = false;

    // The sheet. Cell columns: 0 sample number, 1 box number, 2 penetration depth, 3 first mass,
    // 4 second mass.
    std::array<QString, 6> headings; // Label2(0..5): the serial heading, then columns 0..4
    // Columns shown for the rows in use (column 0 on a group's first row only); the parallel count
    // shows them, every other column stays hidden, and so does its heading.
    std::array<bool, 5> columnShown{};
    QStringList stages;                // Combo1's entries; the first enables column 3, the second 4
    bool stageListShown = true;        // Combo1 itself shown
    std::array<int, 5> columnLeft{};   // left edges of the cell columns in twips; -1 never shown
    bool scrollBarAtCreation = false;  // VScroll1 shown when the window is created
    bool addOneModal = false;          // the auto-increment dialog is modal
    std::array<bool, 5> hiddenByAdd{}; // columns the auto-increment hides again
    // The read-out window shows Combo1's text when Combo2 is clicked or gets the focus.
    bool readOutShowsStage = false;
    // The sheet has its own box-number entries (synchronised after each view reload).
    bool hasBoxNumberEntries = false;

    QString dataFile() const { return dataFileBase + QStringLiteral(".KU"); }
    QString autoSaveFile() const { return QStringLiteral("AutoSave") + dataFile(); }
    QString backupFolder() const { return QStringLiteral("Backup/") + dataFileBase; }
};

namespace TestKinds {

constexpr int Count = 6;

const std::array<TestKindInfo, Count> &kinds();
const TestKindInfo &kind(int number);
// The kind whose TestKind text is exactly text.
std::optional<int> numberOf(const QString &testKind);
// Kind numbers in the order the daily backups are made.
const std::array<int, Count> &backupOrder();

} // namespace TestKinds
