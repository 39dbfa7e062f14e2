#pragma once

#include "TP.h"

struct TestKindInfo;

// Deletes a whole project from a kind's data file after taking the kind's snapshot; without a
// snapshot nothing is deleted.
class ProjectDeletion
{
public:
    static TP::Outcome deleteProject(const TestKindInfo &kind, int project, TP &tp);
};
