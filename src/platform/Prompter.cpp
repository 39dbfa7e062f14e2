#include "Prompter.h"

#include "ScriptedPrompter.h"

namespace {
Prompter *&installed()
{
    static Prompter *prompter = nullptr;
    return prompter;
}
} // namespace

void Prompter::tell(const QString &title, const QString &text, Icon icon)
{
    ask({title, text, Buttons::Ok, icon, Answer::Ok});
}

Prompter &Prompter::current()
{
    if (!installed()) {
        // Without an installed prompter nothing may block: answer every box with its default.
        static ScriptedPrompter fallback;
        return fallback;
    }
    return *installed();
}

void Prompter::setCurrent(Prompter *prompter)
{
    installed() = prompter;
}
