#include "TP.h"

#include "AtomicFile.h"
#include "DataStoreFile.h"
#include "Prompter.h"
#include "TestDataFile.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString noProject(int p)
{
    return QString::fromUtf8("没有第%1个工程").arg(qint64(p) + 1);
}

} // namespace

TP::TP(Prompter &prompter, qint32 &msgAnswer)
    : m_prompter(prompter)
    , m_msgAnswer(msgAnswer)
{}

QString TP::duplicateQuestion(const QString &projectNo, const QString &sampleNo)
{
    return QString::fromUtf8("工程编号‘") + projectNo + QString::fromUtf8(" ’中的‘土样编号") +
           sampleNo +
           QString::fromUtf8("’已存在，是否删除原数据？单击‘是’，删除原数据，保留现有数据；"
                             "单击‘否’，保留原数据。");
}

bool TP::readMain(DataStoreFile *file, Result *outcome) const
{
    QString why;
    if (!DataStoreFile::read(MainPath, file, &why)) {
        outcome->message = fileName(MainPath) + QString::fromUtf8("：") + why;
        return false;
    }
    return true;
}

TP::Result TP::changedSince()
{
    Result outcome;
    outcome.changedOutside = true;
    outcome.message = QString::fromUtf8("数据库已被改变，所选的工程或土样已不在原处，数据库未改动");
    return outcome;
}

TP::Result TP::DeleteTu(int p, int s)
{
    Result outcome;
    DataStoreFile file;
    if (!readProject(&file, p, &outcome))
        return outcome;
    return removeSample(file, p, s, outcome);
}

TP::Result TP::DeleteTu(const CatalogueEntry &project, int s, const SampleMark &sample)
{
    Result outcome;
    DataStoreFile file;
    if (!readMain(&file, &outcome))
        return outcome;
    const int p = project.findIn(file.catalogue, false);
    if (p < 0 || s < 0 || s >= file.sampleCount(p))
        return changedSince();
    const SJRecord first = file.record(file.firstGroup(p) + s, 0);
    if (SampleMark{first.Serial, first.SampleNo} != sample)
        return changedSince();
    return removeSample(file, p, s, outcome);
}

TP::Result TP::removeSample(DataStoreFile &file, int p, int s, Result outcome) const
{
    const int count = file.sampleCount(p);
    if (count > 0 && (s < 0 || s >= count)) {
        outcome.message = QString::fromUtf8("工程中没有第%1个土样").arg(qint64(s) + 1);
        return outcome;
    }
    if (count > 1)
        file.deleteSample(p, s);
    else
        file.deleteProject(p);
    return finish(file, DataStoreFile::Pads::OneMore, outcome);
}

TP::Result TP::DeleteGongCheng(int p)
{
    Result outcome;
    DataStoreFile file;
    if (!readMain(&file, &outcome))
        return outcome;
    return DeleteGongChengRead(std::move(file), p);
}

TP::Result TP::DeleteGongChengRead(DataStoreFile main, const CatalogueEntry &project)
{
    const int p = project.findIn(main.catalogue, false);
    if (p < 0)
        return changedSince();
    return DeleteGongChengRead(std::move(main), p);
}

TP::Result TP::DeleteGongChengRead(DataStoreFile main, int p)
{
    Result outcome;
    if (!holdsProject(main, p, &outcome))
        return outcome;
    main.deleteProject(p);
    return finish(main, DataStoreFile::Pads::OneMore, outcome);
}

bool TP::readProject(DataStoreFile *file, int p, Result *outcome) const
{
    return readMain(file, outcome) && holdsProject(*file, p, outcome);
}

bool TP::holdsProject(const DataStoreFile &file, int p, Result *outcome)
{
    if (p < 0 || p >= file.catalogue.size()) {
        outcome->message = noProject(p);
        return false;
    }
    return true;
}

TP::Result TP::finish(const DataStoreFile &file, DataStoreFile::Pads pads, Result outcome) const
{
    // A flush of the folder that failed after the rename leaves the new file in place: the call
    // has changed the file, only its lasting through a power cut is in doubt.
    QString why;
    bool replaced = false;
    QString snapshotUnconfirmed;
    AtomicFile::Kept previousSnapshot;
    bool snapshotTaken = false;
    AtomicFile::BeforeReplace beforeReplace;
    if (snapshot) {
        beforeReplace = [&](QString *error) {
            snapshotTaken =
                    snapshot(file, previousSnapshot, error, &snapshotTaken) || snapshotTaken;
            if (snapshotTaken && !error->isEmpty())
                snapshotUnconfirmed = *error;
            return snapshotTaken;
        };
    }
    if (!file.write(MainPath, pads, &why, &replaced, beforeReplace)) {
        if (!replaced) {
            // The file is as it was: so is its last snapshot.
            QString notPutBack;
            if (snapshotTaken && !previousSnapshot.putBack(&notPutBack))
                why += QStringLiteral("\r\n") + notPutBack;
            outcome.message = why;
            return outcome;
        }
        outcome.unconfirmed = why;
    } else if (!snapshotUnconfirmed.isEmpty()) {
        outcome.unconfirmed = snapshotUnconfirmed;
    }
    outcome.ok = true;
    outcome.catalogueSize = int(file.catalogue.size());
    if (!file.catalogue.isEmpty())
        outcome.lastLine = CatalogueEntry::lineOf(file.catalogue.last());
    return outcome;
}

TP::Result TP::Unite()
{
    return UniteReplacing(-1);
}

TP::Result TP::UniteReplacing(int superseded)
{
    Result outcome;
    DataStoreFile main;
    if (!readMain(&main, &outcome))
        return outcome;
    return UniteRead(std::move(main), superseded);
}

TP::Result TP::UniteRead(DataStoreFile main, const CatalogueEntry &superseded)
{
    const int found = superseded.findIn(main.catalogue, true);
    Result outcome = UniteRead(std::move(main), found);
    outcome.supersededMissing = outcome.ok && found < 0;
    return outcome;
}

TP::Result TP::UniteRead(DataStoreFile main, int superseded)
{
    Result outcome;
    DataStoreFile temp;
    QString why;
    if (!DataStoreFile::read(TempPath, &temp, &why)) {
        outcome.message = fileName(TempPath) + QString::fromUtf8("：") + why;
        return outcome;
    }
    if (!temp.numberedLines()) {
        outcome.message = fileName(TempPath) + QString::fromUtf8("：数据行号不是数字");
        return outcome;
    }
    const qsizetype mainProjects = main.catalogue.size();
    if (superseded >= mainProjects || superseded < -1) {
        outcome.message = noProject(superseded);
        return outcome;
    }

    // Duplicates: each new sample against each stored sample of a project with the same number,
    // in the order of new projects, stored projects, new samples and stored samples. The stored
    // samples of a project are looked up by their key.
    QHash<qsizetype, QHash<DataStoreFile::Key, QList<int>>> storedKeys;
    auto keysOf = [&main,
                   &storedKeys](qsizetype e) -> const QHash<DataStoreFile::Key, QList<int>> & {
        auto found = storedKeys.find(e);
        if (found != storedKeys.end())
            return *found;
        QHash<DataStoreFile::Key, QList<int>> &keys = storedKeys[e];
        const int first = main.firstGroup(int(e));
        const int count = main.sampleCount(int(e));
        for (int j = 0; j < count; ++j)
            keys[main.key(first + j)].append(j);
        return keys;
    };
    QList<std::pair<int, int>> givenUp;
    for (qsizetype t = 0; t < temp.catalogue.size(); ++t) {
        const MLRecord &newProject = temp.catalogue.at(t);
        const int firstFresh = temp.firstGroup(int(t));
        const int freshCount = temp.sampleCount(int(t));
        for (qsizetype e = 0; e < mainProjects; ++e) {
            if (main.catalogue.at(e).GongChengNo != newProject.GongChengNo)
                continue;
            const QHash<DataStoreFile::Key, QList<int>> &keys = keysOf(e);
            for (int i = 0; i < freshCount; ++i) {
                const qsizetype fresh = firstFresh + i;
                const auto same = keys.constFind(temp.key(fresh));
                if (same == keys.cend())
                    continue;
                for (const int j : *same) {
                    if (IsUnCover) {
                        m_msgAnswer = AnswerNo;
                        continue;
                    }
                    ++outcome.questions;
                    const Prompter::Answer answer = m_prompter.ask(
                            {QString::fromUtf8("提示"),
                             duplicateQuestion(newProject.GongChengNo,
                                               temp.record(fresh, 0).SampleNo),
                             Prompter::Buttons::YesNo, Prompter::Icon::None, Prompter::Answer::No});
                    m_msgAnswer = answer == Prompter::Answer::Yes ? AnswerYes : AnswerNo;
                    if (answer == Prompter::Answer::Yes)
                        givenUp.append({int(e), j});
                }
            }
        }
    }

    // The new projects follow the stored ones, numbered on from them.
    main.append(temp);

    // The given-up samples go from the highest position down, so every recorded position still
    // names its sample; a sample confirmed twice goes once.
    std::sort(givenUp.begin(), givenUp.end(), std::greater<>());
    givenUp.erase(std::unique(givenUp.begin(), givenUp.end()), givenUp.end());
    bool changed = false;
    for (const auto &[project, sample] : std::as_const(givenUp)) {
        if (main.sampleCount(project) > 1) {
            main.deleteSample(project, sample);
        } else {
            main.deleteProject(project);
            if (superseded == project)
                superseded = -1;
            else if (superseded > project)
                --superseded;
        }
        ++outcome.deleted;
        changed = true;
    }
    if (superseded >= 0) {
        main.deleteProject(superseded);
        changed = true;
    }

    return finish(main, changed ? DataStoreFile::Pads::OneMore : DataStoreFile::Pads::Exact,
                  outcome);
}
