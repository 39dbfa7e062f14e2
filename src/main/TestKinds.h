#pragma once

#include <QString>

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
