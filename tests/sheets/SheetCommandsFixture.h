#pragma once

#include "Clock.h"
#include "Prompter.h"
#include "SheetCommands.h"
#include "SheetFixture.h"

#include <QList>
#include <QString>

#include <memory>

// A sheet model with its commands over a state of its own; the window's part (closing the sheet
// through its close question) is played by closeSheet.
struct Sheet
{
    SheetFixture fixture;
    std::unique_ptr<SheetCommands> commands;
    bool drop = false;
    bool remind = false;
    int closes = 0;
    int refusedCloses = 0;
    int selections = 0;
    int ends = 0;

    explicit Sheet(int kind = 0)
        : fixture(kind)
    {
        SheetCommands::Links links;
        links.dropEmptyGroups = [this] {
            return drop;
        };
        links.remindToSave = [this] {
            return remind;
        };
        links.closeSheet = [this] {
            if (!commands->closing()) {
                ++refusedCloses;
                return;
            }
            ++closes;
            commands->unloaded();
        };
        links.selectAgain = [this] {
            ++selections;
        };
        links.endProgram = [this] {
            ++ends;
        };
        commands = std::make_unique<SheetCommands>(*fixture.model, fixture.state,
                                                   Prompter::current(), Clock::current(), links);
        fixture.state.AskExitAfterStore = true;
    }

    TongYongBianLiang &state() { return fixture.state; }
    SheetModel &model() { return *fixture.model; }

    bool openNew()
    {
        state().beginNewProject();
        return commands->load(QStringLiteral("2024/3/5")) == SheetCommands::Loading::Loaded;
    }

    // Opens entry mlIndex of the catalogue as the project selection window would.
    bool openStored(const QList<MLItem> &catalogue, int mlIndex, bool modify)
    {
        return loadStored(catalogue, mlIndex, modify) == SheetCommands::Loading::Loaded;
    }

    SheetCommands::Loading loadStored(const QList<MLItem> &catalogue, int mlIndex, bool modify)
    {
        state().GongChengML = catalogue;
        state().pickProject(mlIndex, int(catalogue.size()));
        if (modify)
            state().modifyProject();
        else
            state().continueProject();
        return commands->load(QStringLiteral("2024/3/5"));
    }
};
