#pragma once

#include "Prompter.h"

// The prompter of a run with nobody at the screen (a script, a test of the program itself): each
// box is written to the standard error as its title and text and answered with its default
// answer; a file dialog is cancelled.
class UnattendedPrompter : public Prompter
{
public:
    Answer ask(const Message &message) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;

    // The environment variable that asks the program for this prompter.
    static constexpr const char *Variable = "DIANZITIANPING_UNATTENDED";
};
