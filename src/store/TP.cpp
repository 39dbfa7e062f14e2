#include "TP.h"

#include "DataStoreFile.h"
#include "Prompter.h"
#include "TestDataFile.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Every data line number of the temp file must be a number, since it is renumbered.
bool numberedLines(const DataStoreFile &file)
{
    for (qsizetype g = 0; g < file.groupCount(); ++g) {
        for (int k = 0; k < DataStoreFile::Slots; ++k) {
            const QString number = file.record(g, k).LineNo;
            if (number.isEmpty() || number.at(0).unicode() < u'0' || number.at(0).unicode() > u'9')
                return false;
        }
    }
    return true;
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

bool TP::readMain(DataStoreFile *file, Outcome *outcome) const
{
    QString why;
    if (!DataStoreFile::read(MainPath, file, &why)) {
        outcome->error = fileName(MainPath) + QString::fromUtf8("：") + why;
        return false;
    }
    return true;
}

TP::Outcome TP::DeleteTu(int p, int s)
{
    Outcome outcome;
    DataStoreFile file;
    if (!readProject(&file, p, &outcome))
        return outcome;
    const int count = file.sampleCount(p);
    if (count > 0 && (s < 0 || s >= count)) {
        outcome.error = QString::fromUtf8("工程中没有第%1个土样").arg(qint64(s) + 1);
        return outcome;
    }
    if (count > 1)
        file.deleteSample(p, s);
    else
        file.deleteProject(p);
    return finish(file, DataStoreFile::Pads::OneMore, outcome);
}

TP::Outcome TP::DeleteGongCheng(int p)
{
    Outcome outcome;
    DataStoreFile file;
    if (!readProject(&file, p, &outcome))
        return outcome;
    file.deleteProject(p);
    return finish(file, DataStoreFile::Pads::OneMore, outcome);
}

bool TP::readProject(DataStoreFile *file, int p, Outcome *outcome) const
{
    if (!readMain(file, outcome))
        return false;
    if (p < 0 || p >= file->catalogue.size()) {
        outcome->error = noProject(p);
        return false;
    }
    return true;
}

TP::Outcome TP::finish(const DataStoreFile &file, DataStoreFile::Pads pads, Outcome outcome) const
{
    if (!file.write(MainPath, pads, &outcome.error))
        return outcome;
    outcome.ok = true;
    outcome.catalogueSize = int(file.catalogue.size());
    return outcome;
}

TP::Outcome TP::Unite()
{
    return unite(-1);
}

TP::Outcome TP::UniteReplacing(int superseded)
{
    return unite(superseded);
}

TP::Outcome TP::unite(int superseded)
{
    Outcome outcome;
    DataStoreFile main;
    if (!readMain(&main, &outcome))
        return outcome;
    DataStoreFile temp;
    QString why;
    if (!DataStoreFile::read(TempPath, &temp, &why)) {
        outcome.error = fileName(TempPath) + QString::fromUtf8("：") + why;
        return outcome;
    }
    if (!numberedLines(temp)) {
        outcome.error = fileName(TempPath) + QString::fromUtf8("：数据行号不是数字");
        return outcome;
    }
    const qsizetype mainProjects = main.catalogue.size();
    if (superseded >= mainProjects || superseded < -1) {
        outcome.error = noProject(superseded);
        return outcome;
    }

    // Duplicates: each new sample against each stored sample of a project with the same number.
    QList<std::pair<int, int>> givenUp;
    for (qsizetype t = 0; t < temp.catalogue.size(); ++t) {
        const MLRecord &newProject = temp.catalogue.at(t);
        for (qsizetype e = 0; e < mainProjects; ++e) {
            if (main.catalogue.at(e).GongChengNo != newProject.GongChengNo)
                continue;
            for (int i = 0; i < temp.sampleCount(int(t)); ++i) {
                const qsizetype fresh = temp.firstGroup(int(t)) + i;
                for (int j = 0; j < main.sampleCount(int(e)); ++j) {
                    const qsizetype stored = main.firstGroup(int(e)) + j;
                    if (!DataStoreFile::sameKey(temp, fresh, main, stored))
                        continue;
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
