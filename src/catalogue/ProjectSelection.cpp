/*
 * Carries the project selection window's decisions on the shared state m_state and talks to the
 * operator only through the prompter. A load runs startLoad, ReadFile and ShowML in that order:
 * startLoad picks the data file from TestKind, ReadFile keeps the reading in m_reading, and ShowML
 * hands it on. openProject or newProject set the mode, then Begin decides whether the sheet may
 * open, checking the typed access word when needed. deleteProject works on the rows of the last
 * reading.
 */
#include "ProjectSelection.h"

#include "CatalogueEntry.h"
#include "KindFiles.h"
#include "ProjectDeletion.h"
#include "Prompter.h"
#include "SelectTexts.h"
#include "TP.h"
#include "TestKinds.h"
#include "TextRoutines.h"
#include "TongYongBianLiang.h"
#include "Workstation.h"

#include <QFileInfo>

namespace {
// A project of this many samples fills the sheet: it can only be modified, never continued.
constexpr double FullProject = 2999;

// Finds the kind whose data file base is the given one; null when none matches, which
// deleteProject treats as no project chosen.
const TestKindInfo *kindOfDataFile(const QString &dataFileBase)
{
    for (const TestKindInfo &k : TestKinds::kinds()) {
        if (k.dataFileBase == dataFileBase)
            return &k;
    }
    return nullptr;
}
} // namespace

ProjectSelection::ProjectSelection(TongYongBianLiang &state, Prompter &prompter)
    : m_state(state)
    , m_prompter(prompter)
{}

void ProjectSelection::tell(const QString &title, const QString &text)
{
    m_prompter.tell(title, text);
}

std::optional<int> ProjectSelection::kind() const
{
    // Empty when TestKind names no kind; startLoad and Begin then do nothing further.
    return TestKinds::numberOf(m_state.TestKind);
}

void ProjectSelection::startLoad()
{
    // Set at each load; ReadFile clears it for a missing file, and newProject and Begin clear it
    // when a sheet is to open.
    RestoreMainOnClose = true;
    if (const std::optional<int> k = kind()) {
        const TestKindInfo &info = TestKinds::kind(*k);
        DataFileBase = info.dataFileBase;
        // DataPath is set here, so ReadFile must run after startLoad to read this kind's file.
        m_state.chooseDataFile(KindFiles(info).dataFile());
    }
}

void ProjectSelection::ReadFile()
{
    m_reading = CatalogueReader::ReadFile(m_state.DataPath, m_state.TestKind,
                                          QFileInfo(m_state.DataPath).fileName());
    switch (m_reading.status) {
    case CatalogueReader::Status::Read:
        NoCatalogue = false;
        break;
    case CatalogueReader::Status::Missing:
        tell(SelectTexts::prompt(), m_reading.message);
        // With the file missing, closing this window does not restore the main window.
        RestoreMainOnClose = false;
        NoCatalogue = true;
        break;
    case CatalogueReader::Status::EmptyDeleted:
        NoCatalogue = true;
        tell(SelectTexts::prompt(), m_reading.message);
        break;
    case CatalogueReader::Status::Damaged:
        // The file is left as it is, and nothing of an earlier reading is shown for it.
        NoCatalogue = true;
        tell(SelectTexts::error(), m_reading.message);
        break;
    }
}

QList<MLItem> ProjectSelection::ShowML()
{
    // GongChengML gets the reading even when it found no catalogue; only the grid is given nothing
    // then.
    CatalogueReader::ShowML(m_reading, m_state.GongChengML);
    if (NoCatalogue)
        return {};
    return m_reading.entries;
}

ProjectSelection::Opening ProjectSelection::openProject(int currentRow, int rows,
                                                        const QString &kindCell,
                                                        const QString &countCell)
{
    // Grid row 0 is the heading, so row 3 of 5 becomes index 2 of 4.
    m_state.pickProject(currentRow - 1, rows - 1);
    if (kindCell != m_state.TestKind) {
        tell(SelectTexts::prompt(), SelectTexts::notThisKind(m_state.TestKind));
        return Opening::Refused;
    }
    // A count cell whose leading number is 2999 is a full project, which opens for modifying; any
    // other count asks whether to continue sampling, and cancelling leaves the window open.
    if (TextRoutines::leadingNumber(countCell) == FullProject) {
        m_state.modifyProject();
    } else {
        TextRoutines::AskContinueSampling(m_prompter, m_state);
        if (m_state.IsCancelCaiYang)
            return Opening::Cancelled;
    }
    // The kind buttons stay disabled when the window closes for the sheet.
    EnableKindsOnClose = false;
    return Opening::Open;
}

void ProjectSelection::newProject(int currentRow, int rows)
{
    m_state.beginNewProject(currentRow - 1, rows - 1);
    RestoreMainOnClose = false;
    EnableKindsOnClose = false;
}

ProjectSelection::Start ProjectSelection::Begin(bool balanceConnected)
{
    if (!kind())
        return Start::Nothing;
    // The access word is checked only for a new project without a connected balance; Refused
    // re-enables the kind buttons when the window closes.
    if (!balanceConnected && m_state.IsNewGongCheng && !accessWordTyped()) {
        tell(SelectTexts::prompt(), SelectTexts::notConnected());
        EnableKindsOnClose = true;
        return Start::Refused;
    }
    // Closing for the sheet no longer restores the main window.
    RestoreMainOnClose = false;
    return Start::Open;
}

ProjectSelection::Key ProjectSelection::keyTyped(QChar character)
{
    // 13 is the carriage return that Enter sends; 8 is backspace, which removes nothing from
    // TypedKeys.
    if (character == QChar(13))
        return Key::Enter;
    if (character == QChar(8))
        return Key::Ignored;
    TypedKeys += character;
    return Key::Kept;
}

bool ProjectSelection::accessWordTyped() const
{
    // Read at each use, so a word changed in cfg/Workstation.ini counts without a restart.
    return TypedKeys.toLower() == Workstation::load().accessWord().toLower();
}

ProjectSelection::Deletion ProjectSelection::deleteProject(int currentRow)
{
    const TestKindInfo *info = kindOfDataFile(DataFileBase);
    // Row 0 is the heading, so a row of 0 or below, or a data file base that names no kind, means
    // no project was chosen.
    if (currentRow <= 0 || !info) {
        tell(SelectTexts::prompt(), SelectTexts::chooseProject());
        return Deletion::NotDone;
    }
    auto ask = [this](const QString &text, Prompter::Icon icon, Prompter::Answer defaultAnswer) {
        const Prompter::Answer answer = m_prompter.ask(
                {SelectTexts::prompt(), text, Prompter::Buttons::YesNo, icon, defaultAnswer});
        // MsgAnswer keeps the latest answer, and the same variable is handed to TP below.
        m_state.MsgAnswer = answer == Prompter::Answer::Yes ? TP::AnswerYes : TP::AnswerNo;
        return answer == Prompter::Answer::Yes;
    };
    // The first question defaults to Yes and the second, with a warning icon, to No, so pressing
    // Enter twice deletes nothing.
    if (!ask(SelectTexts::confirmDelete(), Prompter::Icon::None, Prompter::Answer::Yes))
        return Deletion::NotDone;
    if (!ask(SelectTexts::confirmDeleteAgain(), Prompter::Icon::Warning, Prompter::Answer::No))
        return Deletion::NotDone;
    // The project is the row's catalogue line as the grid shows it, deleted only where it still
    // stands in the data file.
    const int index = currentRow - 1;
    const QList<MLItem> &shown = m_reading.entries;
    // A row past the entries of the last reading pairs its index with an empty item instead of
    // reading past the list.
    const CatalogueEntry project{index, index < shown.size() ? shown.at(index) : MLItem{}};
    TP tp(m_prompter, m_state.MsgAnswer);
    const TP::Result outcome = ProjectDeletion::deleteProject(*info, project, tp);
    // A changed catalogue is reported before any failure; the caller then reads the catalogue
    // again.
    if (outcome.changedOutside) {
        tell(SelectTexts::prompt(), SelectTexts::catalogueChanged());
        return Deletion::Changed;
    }
    if (!outcome.ok) {
        tell(SelectTexts::error(), outcome.message);
        return Deletion::Failed;
    }
    // A deletion whose flush could not be confirmed still counts as Deleted; the warning carries
    // the reason.
    if (!outcome.unconfirmed.isEmpty())
        m_prompter.tell(SelectTexts::prompt(),
                        SelectTexts::deletedUnconfirmed().arg(outcome.unconfirmed),
                        Prompter::Icon::Warning);
    return Deletion::Deleted;
}
