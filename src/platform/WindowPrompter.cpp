#include "WindowPrompter.h"

WindowPrompter::WindowPrompter(QObject *owner)
    : m_owner(owner)
{}

WindowPrompter::WindowPrompter(QObject *owner, Prompter &next)
    : m_owner(owner)
    , m_next(&next)
{}

Prompter &WindowPrompter::next() const
{
    return m_next ? *m_next : Prompter::current();
}

Prompter::Answer WindowPrompter::ask(const Message &message)
{
    Message owned = message;
    if (!owned.owner)
        owned.owner = m_owner;
    return next().ask(owned);
}

QString WindowPrompter::openFileName(const FileRequest &request)
{
    FileRequest owned = request;
    if (!owned.owner)
        owned.owner = m_owner;
    return next().openFileName(owned);
}

QString WindowPrompter::saveFileName(const FileRequest &request)
{
    FileRequest owned = request;
    if (!owned.owner)
        owned.owner = m_owner;
    return next().saveFileName(owned);
}
