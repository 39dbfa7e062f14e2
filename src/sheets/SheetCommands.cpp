#include "SheetCommands.h"

#include "AutoSaveRecovery.h"
#include "KindFiles.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "Prompter.h"
#include "SheetModel.h"
#include "SheetTexts.h"
#include "TP.h"
#include "TestDataFile.h"
#include "TongYongBianLiang.h"

#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {

// A question with Yes and No in a box titled "提示".
Prompter::Answer ask(Prompter &prompter, const QString &text, Prompter::Icon icon,
                     Prompter::Answer defaultAnswer)
{
    return prompter.ask(
            {SheetTexts::prompt(), text, Prompter::Buttons::YesNo, icon, defaultAnswer});
}

qint32 answerCode(Prompter::Answer answer)
{
    return answer == Prompter::Answer::Yes ? TP::AnswerYes : TP::AnswerNo;
}

} // namespace

SheetCommands::SheetCommands(SheetModel &model, TongYongBianLiang &state, Prompter &prompter,
                             const Clock &clock, Links links, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_state(state)
    , m_prompter(prompter)
    , m_clock(clock)
    , m_links(std::move(links))
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("Timer2"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SheetCommands::reminderTick);
}

QString SheetCommands::dataFile() const
{
    return KindFiles(m_model.kind()).dataFile();
}

SheetCommands::Loading SheetCommands::load(const QString &today)
{
    m_storedLine = {};
    m_storedMarks.clear();
    m_storedGroups.clear();
    if (m_model.mode() == SheetModel::Mode::New) {
        m_model.loadNew(today);
    } else {
        m_model.beginLoad();
        const ProjectLoader::Result loaded =
                ProjectLoader::ReadFile(dataFile(), m_model.kind().dataFile(), m_state.GongChengML,
                                        m_state.MLIndex, m_model.table());
        if (loaded.status == ProjectLoader::Status::Damaged) {
            m_prompter.tell(SheetTexts::error(), loaded.message);
            if (m_links.endProgram)
                m_links.endProgram();
            return Loading::Damaged;
        }
        if (loaded.status == ProjectLoader::Status::Changed) {
            m_prompter.tell(SheetTexts::prompt(), SheetTexts::catalogueChanged());
            return Loading::CatalogueChanged;
        }
        // The stored copy is the project as the file holds it now; without a data file, the
        // entry chosen.
        if (loaded.status == ProjectLoader::Status::Loaded) {
            m_storedLine = loaded.project.line;
            m_state.projectAt(loaded.project.index, loaded.projects);
        } else if (m_state.MLIndex >= 0 && m_state.MLIndex < m_state.GongChengML.size()) {
            m_storedLine = m_state.GongChengML.at(m_state.MLIndex);
        }
        SheetModel::LoadedProject project{loaded.GongChengNo, loaded.Date, loaded.lineCount, -1};
        project.parallelIndex =
                int(SheetModel::parallelEntries().indexOf(m_storedLine.ParallelCount));
        m_model.loadExisting(project);
        m_storedMarks = loaded.samples;
        // Loaded group by group: group g is the project's sample g.
        for (int g = 0; g < loaded.lineCount - 1; ++g)
            m_storedGroups << g;
    }
    m_timer->start();
    return Loading::Loaded;
}

bool SheetCommands::groupHoldsData(int group) const
{
    if (!SJTable::contains(group, 0))
        return false;
    for (int row = 0; row < SJTable::Rows; ++row) {
        const SJItem &item = m_model.table().at(group, row);
        for (const QString *field :
             {&item.SampleNo, &item.BoxNo, &item.Depth, &item.WetMass, &item.DryMass}) {
            if (!field->trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

bool SheetCommands::store()
{
    if (m_busy)
        return false;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    return runStore() != StoreEnd::NotStored;
}

SheetCommands::StoreEnd SheetCommands::runStore()
{
    m_prompter.tell(SheetTexts::prompt(), SheetTexts::storeWait());
    m_model.reload();

    // The store writes groups 0 .. LineCount - 2; in modify mode the last group shown counts too.
    // The table's last group is never written, a project holding one sample fewer than the table
    // has groups: when it is the one shown last (an auto-increment up to it in modify mode), it is
    // the empty group the store leaves out.
    const bool modify = !m_state.IsNewGongCheng && m_state.IsModify;
    const int shownLineCount = m_model.LineCount;
    const int lineCount = std::min(shownLineCount + (modify ? 1 : 0), SheetModel::MaxLines);
    if (lineCount >= SheetModel::MaxLines && groupHoldsData(lineCount - 1)) {
        m_prompter.tell(SheetTexts::prompt(),
                        SheetTexts::tooManySamples().arg(SJTable::MaxSamples).arg(lineCount));
        return StoreEnd::NotStored;
    }
    m_model.beginStore(lineCount);

    ProjectStore::Request request;
    request.kind = &m_model.kind();
    request.GongChengNo = m_model.GCBHText();
    request.Date = m_model.DateText();
    request.ParallelCount = m_model.parallelText();
    request.State = m_state.GongChengState;
    request.table = &m_model.table();
    request.lineCount = lineCount;
    request.dropEmpty = m_links.dropEmptyGroups && m_links.dropEmptyGroups();
    const QList<int> written = TestDataFile::storedGroups(m_model.table(), lineCount,
                                                          request.dropEmpty, m_model.kind());
    request.IsNewGongCheng = m_state.IsNewGongCheng;
    request.storedCopy = {m_state.GongChengIndex, m_storedLine};
    const ProjectStore::Result result =
            ProjectStore::SaveAs(request, m_prompter, m_state.MsgAnswer, m_clock);
    if (!result.ok) {
        // Nothing was stored: the sheet keeps its groups and stays changed.
        m_model.storeFailed(shownLineCount);
        m_prompter.tell(SheetTexts::error(), SheetTexts::storeFailed().arg(result.message),
                        Prompter::Icon::Warning);
        return StoreEnd::NotStored;
    }
    // The position and the line follow the data file as the store wrote it.
    m_state.projectAt(result.GongChengIndex, result.GongChengCount);
    m_storedLine = result.storedLine;
    m_storedMarks = result.samples;
    m_storedGroups = written;
    // A loaded project whose parallel count is none of the six leaves the kind's slot as it was.
    if (m_model.parallelIndex() >= 0)
        m_state.ParallelCountByKind.at(static_cast<size_t>(m_model.kind().number)) =
                quint8(m_model.parallelIndex());

    const QString afterStoreFailure = m_afterStore ? m_afterStore() : QString();
    m_prompter.tell(SheetTexts::prompt(), SheetTexts::stored());
    if (result.supersededMissing)
        m_prompter.tell(SheetTexts::prompt(), SheetTexts::earlierCopyMissing());
    if (!result.unconfirmed.isEmpty())
        m_prompter.tell(SheetTexts::prompt(),
                        SheetTexts::storedUnconfirmed().arg(result.unconfirmed),
                        Prompter::Icon::Warning);
    if (!afterStoreFailure.isEmpty())
        m_prompter.tell(SheetTexts::error(), afterStoreFailure, Prompter::Icon::Warning);
    if (m_state.AskExitAfterStore && ask(m_prompter, SheetTexts::askExit(), Prompter::Icon::None,
                                         Prompter::Answer::Yes) == Prompter::Answer::Yes) {
        m_busy = false;
        if (m_links.closeSheet)
            m_links.closeSheet();
        return StoreEnd::Closed;
    }
    m_state.continueAfterStore();
    return StoreEnd::Stored;
}

bool SheetCommands::closing()
{
    if (m_busy)
        return false;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    m_state.AskExitAfterStore = false;
    if (!m_model.IsDirty())
        return true;
    const Prompter::Answer answer = m_model.IsDeleted()
                                            ? Prompter::Answer::No
                                            : ask(m_prompter, SheetTexts::dataChanged(),
                                                  Prompter::Icon::None, Prompter::Answer::Yes);
    m_state.MsgAnswer = answerCode(answer);
    if (answer != Prompter::Answer::Yes)
        return true;
    const StoreEnd stored = runStore();
    m_state.AskExitAfterStore = true;
    // A store that failed keeps the sheet open, so that nothing typed or weighed is lost.
    return stored != StoreEnd::NotStored;
}

void SheetCommands::unloaded()
{
    m_timer->stop();
    m_model.unload();
    m_state.AskExitAfterStore = true;
    // Usually there is none to remove (nothing writes one); one that stays is only offered again
    // at the kind's next button press, and a recovery takes the snapshot first.
    QFile::remove(AutoSaveRecovery::autoSavePath(m_model.kind().number));
}

bool SheetCommands::storeBeforeDeleting()
{
    if (!m_model.IsDirty())
        return true;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    const Prompter::Answer answer =
            ask(m_prompter, SheetTexts::dataChanged(), Prompter::Icon::None, Prompter::Answer::Yes);
    m_state.MsgAnswer = answerCode(answer);
    if (answer != Prompter::Answer::Yes)
        return true;
    // The deletion closes the sheet afterwards: the store does not ask whether to leave.
    const bool askExit = m_state.AskExitAfterStore;
    m_state.AskExitAfterStore = false;
    const StoreEnd stored = runStore();
    m_state.AskExitAfterStore = askExit;
    return stored == StoreEnd::Stored;
}

void SheetCommands::deleteSample()
{
    if (m_busy)
        return;
    if (!storeBeforeDeleting())
        return;
    if (m_state.GongChengIndex < 0) {
        m_prompter.tell(SheetTexts::prompt(), SheetTexts::chooseProject());
        return;
    }
    // The project's sample that the last focused group was stored as; a group never stored (or
    // left out as empty by the last store) has nothing in the data file to delete.
    const int sample = int(m_storedGroups.indexOf(m_state.TuIndex));
    if (sample < 0) {
        m_prompter.tell(SheetTexts::prompt(), SheetTexts::sampleNotStored());
        return;
    }
    m_busy = true;
    auto done = qScopeGuard([this] { m_busy = false; });
    const Prompter::Answer first = ask(m_prompter, SheetTexts::askDeleteSample(),
                                       Prompter::Icon::None, Prompter::Answer::Yes);
    m_state.MsgAnswer = answerCode(first);
    if (first != Prompter::Answer::Yes)
        return;
    if (ask(m_prompter, SheetTexts::warnDeleteSample(), Prompter::Icon::Warning,
            Prompter::Answer::No) != Prompter::Answer::Yes)
        return;

    m_model.markDeleting();
    TP tp(m_prompter, m_state.MsgAnswer);
    tp.MainPath = dataFile();
    // The project and the sample are looked for where the sheet read them; when the data file
    // has changed since, nothing is deleted.
    const TP::Result outcome = tp.DeleteTu({m_state.GongChengIndex, m_storedLine}, sample,
                                           m_storedMarks.value(sample));
    if (outcome.changedOutside) {
        m_model.deletionFailed();
        m_prompter.tell(SheetTexts::prompt(), SheetTexts::sampleChanged());
        return;
    }
    if (!outcome.ok) {
        m_model.deletionFailed();
        m_prompter.tell(SheetTexts::error(), SheetTexts::deleteFailed().arg(outcome.message),
                        Prompter::Icon::Warning);
        return;
    }
    if (!outcome.unconfirmed.isEmpty())
        m_prompter.tell(SheetTexts::prompt(),
                        SheetTexts::deletedUnconfirmed().arg(outcome.unconfirmed),
                        Prompter::Icon::Warning);
    if (m_links.selectAgain)
        m_links.selectAgain();
    done.dismiss();
    m_busy = false;
    if (m_links.closeSheet)
        m_links.closeSheet();
}

void SheetCommands::reminderTick()
{
    ++m_state.SecondsSinceSave;
    if (m_state.SecondsSinceSave % 300 != 0 || !m_model.IsEdited() || !m_links.remindToSave ||
        !m_links.remindToSave())
        return;
    if (m_busy)
        return;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    if (ask(m_prompter, SheetTexts::remindSave(), Prompter::Icon::Question, Prompter::Answer::No) !=
        Prompter::Answer::Yes)
        return;
    m_state.AskExitAfterStore = false;
    runStore();
    m_state.AskExitAfterStore = true;
}
