#pragma once

#include "FieldText.h"
#include "MLItem.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>

// Reads the catalogue of a kind's test data file: the lines from the start of the file up to
// "[数据]", one project per catalogue line. The data section is only searched for marker lines.
class CatalogueReader
{
public:
    enum class Status {
        Read,         // entries holds the catalogue (possibly of no project: never deleted then)
        Missing,      // no data file
        EmptyDeleted, // the catalogue held no project and the file was deleted
        Damaged,      // the catalogue cannot be read or a marker repeats; the file is left as it is
    };

    struct Reading
    {
        Status status = Status::Missing;
        QList<MLItem> entries;
        QString message; // what to tell the operator, empty after a normal reading
    };

    // The lines of a data file up to its first "[数据]", as the project list reads them.
    struct Head
    {
        qsizetype catalogueMark = -1; // line of the last "[目录]" before "[数据]"
        qsizetype dataMark = -1;      // line of "[数据]"; -1 when there is none
        qsizetype catalogueStart = 0; // where the line after "[目录]" starts in the bytes
        qsizetype dataStart = 0;      // where the line after "[数据]" starts in the bytes
        // The line above "[数据]" is no data description line, as
        // TestDataFile::lacksDataDescriptionAt judges it.
        bool lacksDescription = false;

        // The catalogue lines, from catalogueStart on: those after "[目录]" up to the data
        // description line above "[数据]".
        qsizetype catalogueLines() const
        {
            return catalogueMark >= 0 ? std::max<qsizetype>(dataMark - catalogueMark - 2, 0) : 0;
        }
    };
    // Lines end at LF, a CR before it dropped; markers are whole lines. The bytes are those of the
    // file from its start, to its end or to at least the end of its first "[数据]" line.
    static Head readHead(QByteArrayView bytes);
    // Parses catalogue lines on their GBK bytes, one after the other: the fields untrimmed, the
    // kind and the state trimmed when the line has a state, "未知" for a missing state; false when
    // a line has fewer than five ",". The separators and blanks are ASCII and never part of a GBK
    // character, so the bytes cut where the line's text would be cut. A text that
    // repeats from the line before is shared from the item parsed before, which must therefore
    // stay where it is while later lines are parsed.
    class LineBytes
    {
    public:
        bool parse(QByteArrayView line, MLItem *item);

    private:
        std::array<FieldText, 7> m_columns;
        QStringDecoder m_decoder{"GBK", QStringConverter::Flag::Stateless};
    };

    // testKind names the kind in the empty-file message; dataFileName the file in the damaged one.
    static Reading ReadFile(const QString &dataPath, const QString &testKind,
                            const QString &dataFileName);
    // Puts a reading into the shared catalogue: a reading replaces it whole, a missing or deleted
    // file keeps it, a damaged one empties it.
    static void ShowML(const Reading &reading, QList<MLItem> &GongChengML);

    static QString emptyMessage(const QString &testKind);
};
