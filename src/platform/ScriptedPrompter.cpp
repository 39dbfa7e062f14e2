#include "ScriptedPrompter.h"

Prompter::Answer ScriptedPrompter::ask(const Message &message)
{
    m_asked.append(message);
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        return message.defaultAnswer;
    }
    return m_answers.takeFirst();
}

QStringList ScriptedPrompter::askedTexts() const
{
    QStringList texts;
    for (const Message &message : m_asked)
        texts << message.text;
    return texts;
}

QString ScriptedPrompter::openFileName(const FileRequest &request)
{
    m_fileRequests.append(request);
    if (m_files.isEmpty()) {
        ++m_unexpected;
        return {};
    }
    return m_files.takeFirst();
}

QString ScriptedPrompter::saveFileName(const FileRequest &request)
{
    return openFileName(request);
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_files.clear();
    m_asked.clear();
    m_fileRequests.clear();
    m_unexpected = 0;
}
