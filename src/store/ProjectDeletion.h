#pragma once

#include "TP.h"

struct CatalogueEntry;
struct TestKindInfo;

// Deletes a whole project from a kind's data file and takes the kind's snapshot of the file as it
// was; without a snapshot nothing is deleted, and a deletion that fails keeps the last snapshot.
class ProjectDeletion
{
public:
    // Deletes the project chosen from the catalogue, when its line still stands where the
    // catalogue showed it; otherwise nothing is deleted, the snapshot is kept as it was and
    // changedOutside is set.
    static TP::Result deleteProject(const TestKindInfo &kind, const CatalogueEntry &project,
                                    TP &tp);
};
