#pragma once

#include "SJTable.h"

#include <QString>
#include <QStringList>

#include <optional>

// A number file (".BH"): "<工程编号>", the project number, "<土样编号>", then one sample number per
// line; GBK with CR LF. It carries the sample numbers of a project from one sheet to another.
class NumberFile
{
public:
    // A file may list more, but a sheet takes no more sample numbers than a project may store.
    static constexpr int MaxSamples = SJTable::MaxSamples;

    struct Contents
    {
        std::optional<QString> projectNo; // absent when the file has fewer than two lines
        QStringList sampleNumbers;        // at most MaxSamples
        int leftOver = 0;                 // sample numbers beyond MaxSamples, not taken
    };

    // Reads a number file; the first and third lines are not looked at. False (and why) when the
    // file cannot be read.
    static bool read(const QString &path, Contents *contents, QString *error = nullptr);
    static Contents parse(const QByteArray &bytes);
    // Writes a number file; CR and LF inside a number are dropped so every number keeps its line.
    static bool write(const QString &path, const QString &projectNo,
                      const QStringList &sampleNumbers, QString *error = nullptr);
    static QByteArray format(const QString &projectNo, const QStringList &sampleNumbers);

    // The sample numbers of groups 0..count-1 (row 0 of each group).
    static QStringList sampleNumbers(const SJTable &table, int count);
    // Puts the numbers into row 0 of groups 0, 1, ...; later groups keep theirs.
    static void apply(const QStringList &sampleNumbers, SJTable &table);
    // The sheet's group count after importing n numbers: a new or modified project grows to n
    // only when n exceeds lineCount + 1, a continued one when n exceeds lineCount; never shrinks.
    static int grownLineCount(int n, int lineCount, bool continueMode);
    // The message of an import that had to leave numbers out.
    static QString leftOverMessage(int leftOver);
};
