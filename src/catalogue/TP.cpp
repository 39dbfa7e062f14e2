/*
 * Applies project changes to the data file at MainPath: each operation reads the whole file,
 * changes it in memory and writes it back, and its Outcome carries ok, an error text and the
 * catalogue size. DeleteTu and DeleteGongCheng remove a sample or a project. Unite and
 * UniteReplacing append the projects of the file at TempPath after asking about duplicate samples,
 * and UniteReplacing also removes one stored project. Questions go to the prompter, and each
 * answer is also written to the caller's msgAnswer.
 */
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
    for (const DataStoreFile::Group &group : file.groups) {
        for (const SJRecord &r : group) {
            const QString digits = r.LineNo;
            // The first character must be an ASCII digit; isDigit alone would also accept digits
            // of other scripts, hence the check above 127.
            if (digits.isEmpty() || !digits.at(0).isDigit() || digits.at(0).unicode() > 127)
                return false;
        }
    }
    return true;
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
        // The error names the file without its folder.
        outcome->error = fileName(MainPath) + QString::fromUtf8("：") + why;
        return false;
    }
    return true;
}

TP::Outcome TP::DeleteTu(int p, int s)
{
    Outcome outcome;
    DataStoreFile file;
    if (!readMain(&file, &outcome))
        return outcome;
    if (p < 0 || p >= file.catalogue.size()) {
        // The message counts from 1 and is widened to qint64 so a p of INT_MAX cannot overflow; p
        // = 4 reads 第5个.
        outcome.error = QString::fromUtf8("没有第%1个工程").arg(qint64(p) + 1);
        return outcome;
    }
    const int count = file.sampleCount(p);
    // A project with no samples skips the sample check and is deleted whole.
    if (count > 0 && (s < 0 || s >= count)) {
        outcome.error = QString::fromUtf8("工程中没有第%1个土样").arg(qint64(s) + 1);
        return outcome;
    }
    // Deleting the last sample of a project removes the project with it.
    if (count > 1)
        file.deleteSample(p, s);
    else
        file.deleteProject(p);
    // A failed write returns with ok false and the write's error.
    if (!file.write(MainPath, DataStoreFile::Pads::OneMore, &outcome.error))
        return outcome;
    outcome.ok = true;
    outcome.catalogueSize = int(file.catalogue.size());
    return outcome;
}

TP::Outcome TP::DeleteGongCheng(int p)
{
    Outcome outcome;
    DataStoreFile file;
    if (!readMain(&file, &outcome))
        return outcome;
    if (p < 0 || p >= file.catalogue.size()) {
        outcome.error = QString::fromUtf8("没有第%1个工程").arg(qint64(p) + 1);
        return outcome;
    }
    file.deleteProject(p);
    if (!file.write(MainPath, DataStoreFile::Pads::OneMore, &outcome.error))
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
    // -1 means no project is superseded; anything below that or past the stored projects is an
    // error.
    if (superseded >= mainProjects || superseded < -1) {
        outcome.error = QString::fromUtf8("没有第%1个工程").arg(qint64(superseded) + 1);
        return outcome;
    }

    // Duplicates: each new sample against each stored sample of a project with the same number.
    QList<std::pair<int, int>> givenUp;
    // Duplicates are found before the append, so e and j index only stored projects and stay valid
    // after it.
    for (qsizetype t = 0; t < temp.catalogue.size(); ++t) {
        const MLRecord &newProject = temp.catalogue.at(t);
        for (qsizetype e = 0; e < mainProjects; ++e) {
            if (main.catalogue.at(e).GongChengNo != newProject.GongChengNo)
                continue;
            for (int i = 0; i < temp.sampleCount(int(t)); ++i) {
                // Each sample is the first record of its group.
                const SJRecord &fresh = temp.groups.at(temp.firstGroup(int(t)) + i)[0];
                for (int j = 0; j < main.sampleCount(int(e)); ++j) {
                    const SJRecord &stored = main.groups.at(main.firstGroup(int(e)) + j)[0];
                    // A match needs the same sample number, parallel count and test kind.
                    if (stored.SampleNo != fresh.SampleNo ||
                        stored.ParallelCount != fresh.ParallelCount ||
                        stored.TestKind != fresh.TestKind)
                        continue;
                    // With IsUnCover set no question is asked: the answer is No and the stored
                    // sample stays.
                    if (IsUnCover) {
                        m_msgAnswer = AnswerNo;
                        continue;
                    }
                    // questions counts the questions asked; deleted counts the stored samples
                    // given up.
                    ++outcome.questions;
                    const Prompter::Answer answer = m_prompter.ask(
                            {QString::fromUtf8("提示"),
                             duplicateQuestion(newProject.GongChengNo, fresh.SampleNo),
                             Prompter::Buttons::YesNo, Prompter::Icon::None, Prompter::Answer::No});
                    m_msgAnswer = answer == Prompter::Answer::Yes ? AnswerYes : AnswerNo;
                    // Yes gives up the stored sample and keeps the new one.
                    if (answer == Prompter::Answer::Yes)
                        givenUp.append({int(e), j});
                }
            }
        }
    }

    // The new projects follow the stored ones, numbered on from them.
    const qint64 mainLines = main.dataLineCount();
    for (MLRecord r : std::as_const(temp.catalogue)) {
        // Each number is passed to lowered with the negated count of stored projects or data
        // lines, so the appended projects are numbered on from the stored ones.
        r.LineNo = DataStoreFile::lowered(r.LineNo, -qint64(mainProjects));
        r.DataPointer = DataStoreFile::lowered(r.DataPointer, -mainLines);
        main.catalogue << r;
    }
    for (DataStoreFile::Group group : std::as_const(temp.groups)) {
        for (SJRecord &r : group)
            r.LineNo = DataStoreFile::lowered(r.LineNo, -mainLines);
        main.groups << group;
    }

    // The given-up samples go from the highest position down, so every recorded position still
    // names its sample; a sample confirmed twice goes once.
    std::sort(givenUp.begin(), givenUp.end(), std::greater<>());
    // unique works only because the sort placed equal pairs together; a stored sample matched by
    // two new ones is recorded twice.
    givenUp.erase(std::unique(givenUp.begin(), givenUp.end()), givenUp.end());
    bool changed = false;
    for (const auto &[project, sample] : std::as_const(givenUp)) {
        // Descending order also removes the higher samples of a project before its lower ones, so
        // j still names its sample.
        if (main.sampleCount(project) > 1) {
            main.deleteSample(project, sample);
        } else {
            // Removing a project shifts later ones down: superseded 3 with project 1 removed
            // becomes 2, and a superseded project that has already been removed is not removed
            // again.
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

    // A file with nothing deleted is written with Exact padding; any deletion writes with OneMore.
    const auto pads = changed ? DataStoreFile::Pads::OneMore : DataStoreFile::Pads::Exact;
    if (!main.write(MainPath, pads, &outcome.error))
        return outcome;
    outcome.ok = true;
    outcome.catalogueSize = int(main.catalogue.size());
    return outcome;
}
