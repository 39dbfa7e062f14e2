#pragma once

#include "TP.h"

struct CatalogueEntry;
struct TestKindInfo;

// Deletes a whole project from a kind's data file after taking the kind's snapshot; without a
// snapshot nothing is deleted.
class ProjectDeletion
{
public:
    // Deletes the project chosen from the catalogue, when its line still stands where the
    // catalogue showed it; otherwise nothing is deleted, the snapshot is kept as it was and
    // changedOutside is set.
    static TP::Result deleteProject(const TestKindInfo &kind, const CatalogueEntry &project,
                                    TP &tp);
};
