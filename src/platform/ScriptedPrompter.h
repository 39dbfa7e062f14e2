#pragma once

#include "Prompter.h"

#include <QList>

// A prompter that answers from a script and records what it was asked. A box asked with nothing
// left in the script gets its default answer and is counted as unexpected.
class ScriptedPrompter : public Prompter
{
public:
    Answer ask(const Message &message) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;

    void answer(Answer next) { m_answers.append(next); }
    void chooseFile(const QString &path) { m_files.append(path); }

    const QList<Message> &asked() const { return m_asked; }
    // The texts of the boxes shown, in order.
    QStringList askedTexts() const;
    const QList<FileRequest> &fileRequests() const { return m_fileRequests; }
    int unexpected() const { return m_unexpected; }
    int answersLeft() const { return m_answers.size(); }
    void clear();

private:
    QList<Answer> m_answers;
    QStringList m_files;
    QList<Message> m_asked;
    QList<FileRequest> m_fileRequests;
    int m_unexpected = 0;
};
