#pragma once

#include "MLRecord.h"
#include "SJRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// A whole test data file as records: the catalogue lines and the data lines in groups of six (one
// group per soil sample). Reading refuses a file whose shape the operations cannot trust;
// the operations change the records in memory and the file is written once, whole.
class DataStoreFile
{
public:
    using Group = std::array<SJRecord, 6>;

    // Rows 2 to 6 of a group carry blanks for the serial and the sample number: a merge writes
    // as many blanks as the first row's texts have characters, a deletion one blank more.
    enum class Pads { Exact, OneMore };

    QList<MLRecord> catalogue;
    QList<Group> groups;

    // Reads and checks a file. False (and why) when it is missing, unreadable or damaged: markers
    // missing or out of order, a line that does not split into its fields, data lines not a
    // multiple of six, a data pointer not 6g+1, a sample count that does not fit, projects whose
    // groups lie outside the data, overlap or are out of catalogue order.
    static bool read(const QString &path, DataStoreFile *file, QString *error = nullptr);
    static bool parse(const QByteArray &bytes, DataStoreFile *file, QString *error = nullptr);

    QByteArray format(Pads pads) const;
    // Replaces the file atomically; a failure leaves the old file as it was.
    bool write(const QString &path, Pads pads, QString *error = nullptr) const;

    qsizetype dataLineCount() const { return groups.size() * qsizetype(Group().size()); }
    int firstGroup(int project) const;
    int sampleCount(int project) const;

    // Removes sample s of project p (whose count is above 1): the count drops by one, the later
    // projects' data pointers and the later groups' line numbers close up.
    void deleteSample(int p, int s);
    // Removes project p with all its groups; later catalogue line numbers, data pointers and
    // data line numbers close up.
    void deleteProject(int p);

    // The number a text starts with, lowered by d, as five digits.
    static QString lowered(const QString &number, qint64 d);
    // The whole number a text starts with, when it is one.
    static bool wholeNumber(const QString &text, qint64 *number);
};
