#pragma once

#include "Prompter.h"

#include <QObject>
#include <QPointer>

// The prompter of one window: it passes every message box and file dialog on to the program's
// prompter with that window as the owner, so that each box belongs to the window whose command
// asked it, whichever window is active at that moment. A box that names an owner already keeps
// it.
class WindowPrompter : public Prompter
{
public:
    // Passes the boxes to the prompter installed at the time of each box.
    explicit WindowPrompter(QObject *owner);
    // Passes the boxes to the given prompter.
    WindowPrompter(QObject *owner, Prompter &next);

    Answer ask(const Message &message) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;

    QObject *owner() const { return m_owner; }

private:
    Prompter &next() const;

    QPointer<QObject> m_owner;
    Prompter *m_next = nullptr;
};
