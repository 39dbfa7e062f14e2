#pragma once

#include "Prompter.h"

// The prompter of the running program: Qt message boxes with plain-text messages and buttons that
// read 是/否/确定/取消, and Qt file dialogs.
class QtPrompter : public Prompter
{
public:
    Answer ask(const Message &message) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;
};
