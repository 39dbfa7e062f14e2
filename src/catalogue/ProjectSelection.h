#pragma once

#include "CatalogueReader.h"
#include "MLItem.h"

#include <QList>
#include <QString>

#include <optional>

class Prompter;
class TongYongBianLiang;

// The project selection window's rules apart from its widgets: which data file it reads, the
// modes it sets before a sheet opens, the access word that opens a new project without a
// connected balance, and the deletion of a whole project. Holds the window's fields, which keep
// their values while the window is closed.
class ProjectSelection
{
public:
    ProjectSelection(TongYongBianLiang &state, Prompter &prompter);

    QString TypedKeys;        // characters typed in the window since the last Enter
    bool NoCatalogue = false; // the last reading found no usable file
    bool RestoreMainOnClose = false;
    QString DataFileBase; // "WHSSJ" ...
    bool EnableKindsOnClose = false;

    // The load steps before the grid is cleared: RestoreMainOnClose, and DataFileBase and
    // DataPath from TestKind (a text that names no kind leaves both as they were).
    void startLoad();
    // Reads the catalogue of DataPath; tells the operator when there is none or it is damaged.
    void ReadFile();
    // Puts the last reading into GongChengML and gives the entries the grid shows.
    QList<MLItem> ShowML();
    // The last load step.
    void endLoad() { EnableKindsOnClose = true; }

    enum class Opening { Refused, Cancelled, Open };
    // A double click on the grid: currentRow of rows (heading row included), with the texts of
    // that row's kind and sample-count cells. Open: the mode is set and Begin comes next.
    Opening openProject(int currentRow, int rows, const QString &kindCell,
                        const QString &countCell);
    // "新建" or Enter: the mode of a new project; Begin comes next.
    void newProject(int currentRow, int rows);

    enum class Start { Nothing, Refused, Open };
    // Whether the sheet of TestKind may open. A new project needs a connected balance or the
    // access word; the operator is told when it has neither. Nothing when TestKind names no kind.
    Start Begin(bool balanceConnected);
    // The kind number of TestKind, when it names one.
    std::optional<int> kind() const;

    enum class Key { Enter, Ignored, Kept };
    // One character typed in the window: Enter, Backspace (ignored), or kept in TypedKeys.
    Key keyTyped(QChar character);
    // TypedKeys, in any case, is the access word of cfg/Workstation.ini.
    bool accessWordTyped() const;

    enum class Deletion { NotDone, Failed, Changed, Deleted };
    // The delete button on grid row currentRow: two questions, the kind's snapshot, then the
    // project goes from the data file. Failed when the snapshot or the rewrite failed; the file
    // is then as it was and the operator has been told why. Changed when the data file no longer
    // holds the row's catalogue line at that row: nothing was deleted, the operator has been told,
    // and the catalogue is to be read again.
    Deletion deleteProject(int currentRow);

    const CatalogueReader::Reading &reading() const { return m_reading; }

private:
    void tell(const QString &title, const QString &text);

    TongYongBianLiang &m_state;
    Prompter &m_prompter;
    CatalogueReader::Reading m_reading;
};
