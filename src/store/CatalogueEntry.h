#pragma once

#include "MLItem.h"

#include <QList>

struct MLRecord;

// A project as a host last read or wrote it: its position in the catalogue and its catalogue
// line. A rewrite or a load looks for the project by these in the catalogue it has just read, so
// that a data file changed since by another program, a restore or a copy never has another
// project changed or loaded in its place.
struct CatalogueEntry
{
    int index = -1; // position in the catalogue, counted from 0
    MLItem line;

    // The line of a record as the data store writes it.
    static MLItem lineOf(const MLRecord &record);
    // The record holds this line: every field the same, blanks at either end of a text and the
    // way a number is written not counted.
    bool sameLine(const MLRecord &record) const;
    // The same for a line as the project list reads it.
    bool sameLine(const MLItem &other) const;
    // The record holds this project wherever it now lies: every field the same but the data
    // pointer, which follows the projects before it.
    bool sameProject(const MLRecord &record) const;
    // Where the project lies in the catalogue: at index when the line there is still this line;
    // otherwise, with followMoves, the one project of the catalogue that is this project. -1 when
    // it is not there, or when more than one project could be it. The catalogue as the data store
    // reads it, or as the project list reads it.
    int findIn(const QList<MLRecord> &catalogue, bool followMoves) const;
    int findIn(const QList<MLItem> &catalogue, bool followMoves) const;
};
