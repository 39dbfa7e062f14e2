#pragma once

#include "SampleMark.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class SJTable;
struct TestKindInfo;

// The test data file of a kind: GBK text with CR LF after every line; a catalogue section
// ("[目录]"), a data section ("[数据]") of six lines per soil sample and the end marker "[结束]".
// Line numbers and data pointers are five digits; fields follow the ":" and are split at ",".
namespace TestDataFile {

QString catalogueMarker();
QString dataMarker();
QString endMarker();
// True when the line above the "[数据]" line that starts at dataLine in a data file's bytes is
// no description line but has the shape of a catalogue line (a number before its first ":", five
// "," or more after it; the description lines have only full-width separators), or when nothing
// stands above it. Such a file has lost its data description line and is damaged for every
// reader: each would take the last project's catalogue line for the description and lose that
// project.
bool lacksDataDescriptionAt(QByteArrayView bytes, qsizetype dataLine);
// The description lines as a sheet writes them (ASCII parentheses).
QString sheetCatalogueDescription();
QString sheetDataDescription();
// The description lines as the data store rewrites them (full-width parentheses).
QString storeCatalogueDescription();
QString storeDataDescription();
// "Temp.KU", the one-project working file of a store.
QString tempFileName();

// Five digits with leading zeros; a larger number keeps all its digits.
QString fiveDigits(qint64 number);
// A field as a writer puts it on a line: blanks trimmed at both ends unless keepBlanks, an ASCII
// "," turned into the full-width "，" and CR, LF and NUL dropped, so no field can shift the
// fields after it or split its line.
QString cleanField(const QString &text, bool keepBlanks = false);
// The message shown when a data file cannot be used; name is the file's name, "WHSSJ.KU".
QString damagedMessage(const QString &dataFileName);

// What the catalogue line of a stored project says besides its numbers.
struct ProjectHeader
{
    QString GongChengNo;
    QString Date;
    QString ParallelCount;
    QString TestKind;
    QString State;
};

struct ProjectFile
{
    QStringList lines; // every line of the file, without line ends
    int sampleCount = 0;
    QList<SampleMark> samples; // each soil sample written, as its first line names it
};

// True when, in all six rows of the group, the fields that make a group empty for this kind are
// empty after trimming.
bool isEmptyGroup(const SJTable &table, int group, const TestKindInfo &kind);
// The groups a sheet's store writes, in order: 0..lineCount-2 of the table (the last group
// counted by lineCount is the empty input group), leaving out empty groups when dropEmpty is set.
// The n-th of them becomes the project's n-th soil sample in the data file.
QList<int> storedGroups(const SJTable &table, int lineCount, bool dropEmpty,
                        const TestKindInfo &kind);
// The one-project file of a sheet: the storedGroups() of the table.
ProjectFile projectFile(const ProjectHeader &header, const SJTable &table, int lineCount,
                        bool dropEmpty, const TestKindInfo &kind);
// A whole one-project file around a catalogue line (without its "00001:") and its data lines.
QStringList wholeFile(const QString &catalogueFields, const QStringList &dataLines);

} // namespace TestDataFile
