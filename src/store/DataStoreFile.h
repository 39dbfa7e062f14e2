#pragma once

#include "AtomicFile.h"
#include "MLRecord.h"
#include "SJRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class FileBytes;
class MarkerLines;
namespace DataLines {
struct Shape;
}

// A whole test data file as the data store sees it: the catalogue lines as records and the data
// lines in groups of six (one group per soil sample). Reading refuses a file whose shape the
// operations cannot trust; the operations change the records in memory and the file is written
// once. The data lines stay as the bytes they were read as until the file is written:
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

    // The bytes the file was read or parsed from, as they were: the operations leave them as
    // they are. Empty for a file that was never read.
    QByteArrayView original() const;

    QByteArray format(Pads pads) const;
    // Replaces the file atomically; a failure leaves the old file as it was, except a failed flush
    // of the folder after the rename, which replaced (when given) reports as true. A file read
    // that another program has written over or cut short in its place since is not trusted:
    // nothing is written, and error says so. beforeReplace runs once the new file is whole on the
    // disk beside the old one, before it takes its name; its failure stops the write.
    bool write(const QString &path, Pads pads, QString *error = nullptr, bool *replaced = nullptr,
               const AtomicFile::BeforeReplace &beforeReplace = {}) const;

    qsizetype groupCount() const { return qsizetype(m_groups.size()); }
    qsizetype dataLineCount() const { return groupCount() * Slots; }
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

    // The file the bytes were read from, open, for a second name (a hard link) to exactly it;
    // -1 when there is none (bytes parsed, or read into memory).
    int originalDescriptor() const;
    // Why a file the records were read from can no longer be trusted (another program wrote over
    // it or cut it short in its place since); empty while it can.
    QString changedSource() const;

private:
    // The bytes lines are cut from: a file read whole, or the bytes given to parse.
    struct Source
    {
        std::shared_ptr<const FileBytes> file;
        QByteArray array;
        QString path;
        QByteArrayView bytes() const;
    };
    // One data line as the reading cut it: where it ends and where its ":" and first two ","
    // stand, so that a rewrite copies its fields without searching them again.
    struct LineShape
    {
        enum Flag : quint8 {
            Described = 1,      // a ":", eight "," and the offsets below within a byte
            CleanTail = 2,      // the fields from the third on are written as they stand
            CarriageReturn = 4, // the line ends with CR LF
            Long = 8,           // next does not fit: the line is cut again wherever it is needed
        };
        quint32 next = 0; // from the line's start to the next line's start
        quint8 colon = 0;
        quint8 comma0 = 0;
        quint8 comma1 = 0;
        quint8 flags = 0;
    };
    // One soil sample: its six lines lie one after the other in their source.
    struct Group
    {
        qint64 begin = 0;        // the first line's first byte
        qint64 lowered = 0;      // the line numbers are lowered by this much
        int source = 0;          // which of m_sources holds the lines
        bool renumbered = false; // false: line numbers are written as read
        std::array<LineShape, Slots> line;
    };
    using Lines = std::array<QByteArrayView, Slots>;

    static bool parseSource(Source source, DataStoreFile *file, QString *error);
    // The steps of parseSource: the shape kept of a data line as it was cut, and the data lines
    // cut into groups from at, a line's start, up to "[结束]" (whose line markers counts) or the
    // end; returns where it stopped. lines counts the lines cut, firstBad names the first that
    // is no data line.
    static LineShape lineShape(const DataLines::Shape &cut);
    qsizetype cutDataLines(QByteArrayView bytes, qsizetype at, MarkerLines &markers,
                           qsizetype *lines, qsizetype *firstBad);
    Lines lines(const Group &g) const;
    static Lines lines(const Group &g, QByteArrayView bytes);
    // Writes a group's six lines at out, within limit, from bytes, its source; the end of what
    // was written, or nullptr when a line no longer cuts or no longer fits (its file changed
    // under the mapping). A group that goes out exactly as it was read is not written but handed
    // back in whole.
    static char *writeGroup(const Group &g, QByteArrayView bytes, int extra, char *out,
                            const char *limit, QByteArrayView *whole);
    // The steps of writeGroup: lines the reading could not describe in a few bytes are cut again;
    // described lines are written from the places the reading found.
    static char *writeCutAgain(const Group &g, QByteArrayView bytes, int extra, char *out,
                               const char *limit);
    static char *writeDescribed(const Group &g, QByteArrayView bytes, int extra, char *out,
                                QByteArrayView *whole);
    // Which lines of a described group go out as they stand from their ":" on (they end with
    // CR LF, their tail is clean and their serial and sample number are written as they are:
    // trimmed in the first row, exactly the pads in the others), which wholly as read (their
    // number too, not renumbered and without blanks), and whether the whole group does.
    struct Judged
    {
        std::array<bool, Slots> standing{};
        std::array<bool, Slots> asRead{};
        bool asItWas = true;
    };
    static Judged judge(const Group &g, const std::array<const char *, Slots> &row,
                        QByteArrayView serial, QByteArrayView sampleNo, qsizetype serialPad,
                        qsizetype samplePad);
    // Writes the fields from the third on of a described line; nullptr when they no longer cut.
    static char *writeTail(const LineShape &shape, const char *line, char *out);
    // The lines before the data lines: descriptions, markers and the catalogue.
    QByteArray head() const;
    // The most bytes a group can take when it is written.
    static qsizetype bound(const Group &g, QByteArrayView bytes);
    // Writes a line number as read or, in a renumbered group, lowered.
    static char *writeNumber(const Group &g, QByteArrayView number, char *out);
    // Hands the file's bytes to flush in pieces of a few hundred kilobytes; false when flush
    // failed or a line no longer reads as it did.
    bool produce(Pads pads, const std::function<bool(QByteArrayView)> &flush) const;
    void lowerGroupsFrom(qsizetype first, qint64 d);

    QList<Source> m_sources;
    std::vector<Group> m_groups;
};
