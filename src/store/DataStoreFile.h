#pragma once

#include "MLRecord.h"
#include "SJRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>

// A whole test data file as the data store sees it: the catalogue lines as records and the data
// lines in groups of six (one group per soil sample). Reading refuses a file whose shape the
// operations cannot trust; the operations change the records in memory and the file is written
// once, whole. The data lines stay as the bytes they were read as until the file is written:
// the separators ":", "," and blank never occur inside a GBK character, so fields can be cut and
// trimmed on the bytes.
class DataStoreFile
{
public:
    static constexpr int Slots = 6;

    // Rows 2 to 6 of a group carry blanks for the serial and the sample number: a merge writes
    // as many blanks as the first row's texts have characters, a deletion one blank more.
    enum class Pads { Exact, OneMore };

    QList<MLRecord> catalogue;

    // Reads and checks a file. False (and why) when it is missing, unreadable or damaged: markers
    // missing, repeated or out of order, a line that does not split into its fields, data lines not
    // a multiple of six, a data pointer not 6g+1, a sample count that does not fit, projects whose
    // groups lie outside the data, overlap or are out of catalogue order.
    static bool read(const QString &path, DataStoreFile *file, QString *error = nullptr);
    static bool parse(const QByteArray &bytes, DataStoreFile *file, QString *error = nullptr);

    QByteArray format(Pads pads) const;
    // Replaces the file atomically; a failure leaves the old file as it was.
    bool write(const QString &path, Pads pads, QString *error = nullptr) const;

    qsizetype groupCount() const { return m_groups.size(); }
    qsizetype dataLineCount() const { return m_groups.size() * Slots; }
    // One data line as its record (every field trimmed; the line number as it will be written).
    SJRecord record(qsizetype group, int slot) const;
    int firstGroup(int project) const;
    int sampleCount(int project) const;
    // True when slot 0 of the two groups has the same sample number, parallel count and kind.
    static bool sameKey(const DataStoreFile &a, qsizetype groupA, const DataStoreFile &b,
                        qsizetype groupB);

    // What the merge compares of a soil sample: the trimmed sample number, parallel count and
    // kind of slot 0 of its group, as bytes of the file.
    struct Key
    {
        QByteArrayView sampleNo;
        QByteArrayView parallelCount;
        QByteArrayView testKind;

        friend bool operator==(const Key &a, const Key &b)
        {
            return a.sampleNo == b.sampleNo && a.parallelCount == b.parallelCount &&
                   a.testKind == b.testKind;
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.sampleNo, key.parallelCount, key.testKind);
        }
    };
    // The key of a group; it stays valid as long as this file keeps its sources.
    Key key(qsizetype group) const;
    // True when every data line number starts with a digit, as a file to be renumbered needs.
    bool numberedLines() const;

    // Removes sample s of project p (whose count is above 1): the count drops by one, the later
    // projects' data pointers and the later groups' line numbers close up.
    void deleteSample(int p, int s);
    // Removes project p with all its groups; later catalogue line numbers, data pointers and
    // data line numbers close up.
    void deleteProject(int p);
    // Appends the projects of other after this file's, numbered on from them.
    void append(const DataStoreFile &other);

    // The number a text starts with, lowered by d, as five digits.
    static QString lowered(const QString &number, qint64 d);
    // The whole number a text starts with, when it is one.
    static bool wholeNumber(const QString &text, qint64 *number);

private:
    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    struct Group
    {
        int source = 0;                // which buffer of m_sources holds the lines
        std::array<Span, Slots> lines; // each line without its line end
        qint64 lowered = 0;            // the line numbers are lowered by this much
        bool renumbered = false;       // false: line numbers are written as read
    };

    void lowerGroupsFrom(qsizetype first, qint64 d);

    QList<QByteArray> m_sources;
    QList<Group> m_groups;
};
