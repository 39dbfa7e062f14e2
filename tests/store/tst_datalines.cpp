#include "DataFileLines.h"
#include "DataLines.h"
#include "DataStoreFile.h"
#include "GbkText.h"
#include "TestDataFile.h"
#include "TestSupport.h"

#include <QTest>

namespace {

QByteArray gbk(const char *text)
{
    return GbkText::encode(QString::fromUtf8(text));
}

// A data line of nine fields whose eighth "," stands at comma8, made of blanks-free fields.
QByteArray lineWithEighthCommaAt(qsizetype comma8, qsizetype kindLength)
{
    QByteArray line("00001:");
    for (int i = 0; i < 8; ++i) {
        const qsizetype left = comma8 - line.size() - (8 - i - 1) * 2;
        line += QByteArray(std::max<qsizetype>(1, i == 7 ? left : 1), char('a' + i)) + ',';
    }
    return line + QByteArray(kindLength, 'k');
}

// The data section as the data store writes it, field by field from fields(): the plain
// definition the rewrite's shortcuts must agree with. lowered moves the line numbers of the
// groups from fromGroup on.
QByteArray fieldByField(const QList<QByteArrayView> &lines, int extra, qsizetype fromGroup = 0,
                        qint64 lowered = 0)
{
    QByteArray out;
    for (qsizetype g = 0; g * 6 < lines.size(); ++g) {
        std::array<DataLines::Fields, 6> f;
        for (int k = 0; k < 6; ++k)
            f[size_t(k)] = *DataLines::fields(lines.at(g * 6 + k));
        const QByteArray serialPad(DataLines::characters(f[0].field[0]) + extra, ' ');
        const QByteArray samplePad(DataLines::characters(f[0].field[1]) + extra, ' ');
        for (int k = 0; k < 6; ++k) {
            const DataLines::Fields &line = f[size_t(k)];
            if (g >= fromGroup && lowered != 0)
                out += DataStoreFile::lowered(QString::fromLatin1(line.lineNo), lowered).toLatin1();
            else
                out += line.lineNo.toByteArray();
            out += ':';
            out += k == 0 ? f[0].field[0].toByteArray() : serialPad;
            out += ',';
            out += k == 0 ? f[0].field[1].toByteArray() : samplePad;
            for (size_t i = 2; i < 9; ++i)
                out += ',' + line.field[i].toByteArray();
            out += "\r\n";
        }
    }
    return out;
}

// The widths the lines are cut at, each held to the same cuts where the processor runs it.
const std::pair<DataLines::Width, const char *> Widths[] = {
        {DataLines::Width::Plain, "plain"},
        {DataLines::Width::Sse2, "SSE2"},
        {DataLines::Width::Avx2, "AVX2"},
};

const char *cannotRun(DataLines::Width width)
{
    return width == DataLines::Width::Sse2
                   ? "this build has no 16-byte form: it is not for x86-64"
                   : "this processor has no AVX2, or this build no 32-byte form";
}

QByteArray dataSection(const QByteArray &file)
{
    const QByteArray start = gbk("[数据]\r\n");
    const qsizetype from = file.indexOf(start) + start.size();
    return file.mid(from, file.indexOf(gbk("[结束]")) - from);
}

} // namespace

// The byte-level line and field tools of the data store: the walk cuts the lines as a plain split
// does, and the one-pass cuts at every width say what fields says.
class TestDataLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void walkCutsAsSplit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\n");
        QTest::newRow("lone LF") << QByteArray("a\nbb\n");
        QTest::newRow("no end on the last line") << QByteArray("a\r\nbb");
        QTest::newRow("CR inside and CR at the end") << QByteArray("a\rb\r\nc\r");
        QTest::newRow("two CR before LF") << QByteArray("a\r\r\n");
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\n");
        QTest::newRow("GBK") << QByteArray("\xcd\xc1:\xcd\xc1,\r\n[\xca\xfd\xbe\xdd]\r\n");
    }
    void walkCutsAsSplit()
    {
        QFETCH(QByteArray, bytes);
        QList<QByteArrayView> walked;
        DataLines::Walk walk(bytes);
        while (walk.next()) {
            walked << walk.line();
            QCOMPARE(walk.line(),
                     QByteArrayView(bytes).sliced(walk.begin(), walk.end() - walk.begin()));
        }
        QCOMPARE(walked, DataFileLines::split(bytes));
    }

    void walkStartsAnywhere()
    {
        const QByteArray bytes("one\r\ntwo\r\nthree");
        DataLines::Walk first(bytes);
        QVERIFY(first.next());
        DataLines::Walk rest(bytes, first.after());
        QVERIFY(rest.next());
        QCOMPARE(rest.line(), QByteArrayView("two"));
        QVERIFY(rest.next());
        QCOMPARE(rest.line(), QByteArrayView("three"));
        QVERIFY(!rest.next());
    }

    // The one-pass cut of a line, in its quick form for lines whose separators lie in their
    // first 63 bytes and its long form for the others, says what fields says: where the line
    // ends, where its ":" and first two "," stand, whether it reads, and whether the text after
    // its second "," is its fields from the third on, trimmed and joined, as a rewrite writes
    // them. Each line stands once with more bytes after it and once at the very end of the
    // bytes, where no block of 64 can be read; and it is cut at every width.
    void shapeAgreesWithFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<int>("width");
        const QList<std::pair<const char *, QByteArray>> lines = {
                {"as written", "00013:00003,T0-3,2个土样,1,13,2.5,22.123,17.456,含水率"},
                {"pads", "00014:      ,     ,2个土样,2,14,,23.123,18.456,含水率"},
                {"empty", ""},
                {"empty fields", "00001:,,,,,,,,"},
                {"nothing after the colon", "00001:"},
                {"blanks after the colon", "00001:    "},
                {"tab after the colon", "1:\t"},
                {"seven commas", "00001:a,b,c,d,e,f,g,h"},
                {"no colon", "00001,a,b,c,d,e,f,g,h,i"},
                {"commas before the colon", "1,2,3,4,5,6,7,8:x"},
                {"a second colon", "1:a:b,c,d,e,f,g,h,i,j"},
                {"full-width comma", "1:a，b,c,d,e,f,g,h,i"},
                {"blanks everywhere", "  00001 :  , , ,,,,,,  "},
                {"blank after the third comma", "1:a,b,c, d,e,f,g,h,i"},
                {"blank before the eighth comma", "1:a,b,c,d,e,f,g ,h,i"},
                {"blank after the eighth comma", "1:a,b,c,d,e,f,g,h, i"},
                {"blank at the end", "1:a,b,c,d,e,f,g,h,i "},
                {"blank after the second comma", "1:a,b, c,d,e,f,g,h,i"},
                {"blank before the second comma", "1:a,b ,c,d,e,f,g,h,i"},
                {"blanks inside the last field", "1:a,b,c,d,e,f,g,h,i , j"},
                {"commas in the last field", "1:a,b,c,d,e,f,g,h,i,j,k"},
                {"tab at the end", "1:a,b,c,d,e,f,g,h,i\t"},
                {"CR inside", "1:a,b\rc,d,e,f,g,h,i"},
                {"blanks around the number", "  00007 : a ,b,c,d,e,f,g,h,i"},
                {"Chinese sample number", "00001:00001,土样,2个土样,1,H1,,1.1,1.2,含水率"},
                {"colon after the first block", QByteArray(70, 'n') + ":a,b,c,d,e,f,g,h,i"},
                {"commas across two blocks", "1:" + QByteArray(60, 'a') + ",b,c,d,e,f,g,h,i"},
        };
        for (const auto &[width, widthName] : Widths) {
            for (const auto &[name, text] : lines) {
                const QByteArray line = gbk(text);
                for (const char *end : {"\r\n", "\n", ""}) {
                    QTest::addRow("%s, %s, %s", widthName, name,
                                  end[0] == '\r' ? "CR LF"
                                  : end[0]       ? "LF"
                                                 : "no end")
                            << line << QByteArray(end) << int(width);
                }
            }
            // The eighth "," around the end of the first 64 bytes, the line end before and after
            // it.
            for (qsizetype comma8 = 56; comma8 <= 70; ++comma8) {
                for (qsizetype kind : {0, 1, 6, 80}) {
                    QTest::addRow("%s, eighth comma at %lld, kind of %lld", widthName,
                                  qint64(comma8), qint64(kind))
                            << lineWithEighthCommaAt(comma8, kind) << QByteArray("\r\n")
                            << int(width);
                }
            }
        }
    }
    void shapeAgreesWithFields()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, end);
        QFETCH(int, width);
        const auto w = DataLines::Width(width);
        if (!DataLines::runs(w))
            QSKIP(cannotRun(w));
        const QByteArray next("00002:x,y,z,1,2,3,4,5,kind\r\n" + QByteArray(100, 'n'));
        // A line without its end is the last of its bytes.
        const QList<QByteArray> placed = end.isEmpty()
                                                 ? QList<QByteArray>{line}
                                                 : QList<QByteArray>{line + end + next, line + end};
        const std::optional<DataLines::Fields> f = DataLines::fields(line);
        const qsizetype colon = line.indexOf(':');
        QList<qsizetype> commas;
        for (qsizetype at = line.indexOf(',', colon + 1);
             colon >= 0 && at >= 0 && commas.size() < 8; at = line.indexOf(',', at + 1))
            commas << at;
        const bool nine = commas.size() == 8;
        QByteArray joined;
        if (nine) {
            for (size_t i = 2; i < 9; ++i)
                joined += (i > 2 ? "," : "") + f->field[i].toByteArray();
        }
        const bool cleanTail = nine && line.sliced(commas.at(1) + 1) == joined;
        for (const QByteArray &bytes : placed) {
            const char *from = bytes.constData();
            const DataLines::Shape shape = DataLines::shape(from, from + bytes.size(), w);
            QCOMPARE(shape.length, line.size());
            QCOMPARE(shape.next, line.size() + end.size());
            QCOMPARE(shape.dataLine, f.has_value());
            QCOMPARE(shape.colon, colon);
            QCOMPARE(shape.fields, nine);
            if (nine) {
                QCOMPARE(shape.comma0, commas.at(0));
                QCOMPARE(shape.comma1, commas.at(1));
                QCOMPARE(shape.cleanTail, cleanTail);
            }
            const DataLines::Cut cut = DataLines::cut(from, from + bytes.size(), w);
            QCOMPARE(cut.length, line.size());
            QCOMPARE(cut.next, line.size() + end.size());
            QCOMPARE(cut.colon, colon);
            QCOMPARE(cut.commas, int(commas.size()));
            for (qsizetype i = 0; i < commas.size(); ++i)
                QCOMPARE(cut.comma[size_t(i)], commas.at(i));
            QCOMPARE(cut.isDataLine(), f.has_value());
            QCOMPARE(cut.cleanTail(from), cleanTail);
        }
    }

    // Counting lines in long stretches lands where counting one by one lands, at every width,
    // and hands on the start of every line passed over that begins with "[".
    void skipLinesCounts_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("width");
        for (const auto &[width, widthName] : Widths) {
            QTest::addRow("%s, short lines", widthName) << 3 << int(width);
            QTest::addRow("%s, lines of 58 bytes", widthName) << 58 << int(width);
            QTest::addRow("%s, lines longer than a stretch", widthName) << 5000 << int(width);
        }
    }
    void skipLinesCounts()
    {
        QFETCH(int, lineLength);
        QFETCH(int, width);
        const auto w = DataLines::Width(width);
        if (!DataLines::runs(w))
            QSKIP(cannotRun(w));
        QByteArray bytes;
        for (int i = 0; bytes.size() < 300000; ++i) {
            QByteArray line(lineLength - 1 + i % 3, char('a' + i % 26));
            // A few lines start with "[", far apart and close together.
            if (i % 997 == 5 || i % 997 == 7)
                line[0] = '[';
            bytes += line + '\n';
        }
        bytes += "last";
        QList<qsizetype> starts{0};
        for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1))
            starts << at + 1;
        for (const qsizetype from : {qsizetype(0), starts.at(starts.size() / 3)}) {
            const qsizetype first = starts.indexOf(from);
            for (qint64 count : {qint64(0), qint64(1), qint64(7), qint64(starts.size() / 2),
                                 qint64(starts.size() - 1 - first), qint64(starts.size() - first),
                                 qint64(starts.size() + 5)}) {
                const qsizetype expected =
                        first + count < starts.size() ? starts.at(first + count) : bytes.size();
                QCOMPARE(DataLines::skipLines(bytes, from, count, {}, w), expected);
                QList<qsizetype> brackets;
                for (qsizetype l = first; l < std::min<qsizetype>(first + count, starts.size());
                     ++l) {
                    if (bytes.at(starts.at(l)) == '[')
                        brackets << starts.at(l);
                }
                QList<qsizetype> handed;
                QCOMPARE(DataLines::skipLines(
                                 bytes, from, count, [&](qsizetype at) { handed << at; }, w),
                         expected);
                QCOMPARE(handed, brackets);
            }
        }
    }

    // A rewrite copies what it can whole and cuts the rest; the lines it writes are those that
    // the fields of every line give, in both widths of pads and with the line numbers of the
    // groups after a deleted project lowered, whatever form the lines had.
    void rewriteAgreesWithFieldByField_data()
    {
        QTest::addColumn<QList<QByteArray>>("groups"); // six lines each, without line ends
        QTest::addColumn<QByteArray>("lineEnd");
        auto group = [](const char *serial, const char *sample, int pad, int first,
                        const char *kind) {
            QList<QByteArray> lines;
            for (int k = 0; k < 6; ++k) {
                const QByteArray number = TestDataFile::fiveDigits(first + k).toLatin1();
                const QByteArray head =
                        k == 0 ? gbk(serial) + ',' + gbk(sample)
                               : QByteArray(pad < 0 ? 0 : DataLines::characters(gbk(serial)) + pad,
                                            ' ') +
                                         ',' +
                                         QByteArray(pad < 0 ? 0
                                                            : DataLines::characters(gbk(sample)) +
                                                                      pad,
                                                    ' ');
                lines << number + ':' + head + gbk(",2个土样,") + QByteArray::number(k + 1) + ",H" +
                                 QByteArray::number(k) + ",1.5,21.123,16.456," + gbk(kind);
            }
            return lines;
        };
        QList<QByteArray> exact;
        QList<QByteArray> oneMore;
        QList<QByteArray> sheet;
        for (int g = 0; g < 6; ++g) {
            exact += group("00001", "T1", 0, g * 6 + 1, "含水率");
            oneMore += group("00002", "土样二", 1, g * 6 + 1, "液塑联合测定");
            sheet += group("00003", "ZK12-3-15-long-sample", -1, g * 6 + 1, "含水率");
        }
        QTest::newRow("as merged, CR LF") << exact << QByteArray("\r\n");
        QTest::newRow("as deleted, CR LF") << oneMore << QByteArray("\r\n");
        QTest::newRow("as a sheet writes, CR LF") << sheet << QByteArray("\r\n");
        QTest::newRow("as merged, LF") << exact << QByteArray("\n");
        QList<QByteArray> mixed = exact;
        mixed[1] = "00002: 00001 , T1 ,2个土样 , 2,H1,1.5,21.123,16.456,含水率 ";
        mixed[3] = " " + mixed[3] + " ";
        mixed[7] = "00008:";
        mixed[8] = "00009:   ";
        mixed[13] = "  00014 :a,b,c,d,e,f,g,h,i,j , k";
        mixed[14] = "A1:a,b,c,d,e,f,g,h,i";
        mixed[20] = "00021:a,b,c,d,e,f,g,h," + QByteArray(300, 'x');
        mixed[25] = "00026:a,b,c,d,e,f,g,h,i\t";
        mixed[30] = QByteArray(300, ' ') + "00031:a,b,c,d,e,f,g,h,i";
        for (QByteArray &line : mixed)
            line = gbk(line.constData());
        QTest::newRow("lines of every form") << mixed << QByteArray("\r\n");
        // Runs of groups kept whole long enough to go straight from the file read to the file
        // written, with groups that do not between, before and after them.
        QList<QByteArray> runs;
        for (int g = 0; g < 2400; ++g) {
            const bool cut = g == 0 || g == 1000 || g == 1001 || g == 2399;
            runs += group("00001", cut ? "T 1" : "T1", cut ? 1 : 0, g * 6 + 1, "含水率");
        }
        QTest::newRow("long runs kept whole") << runs << QByteArray("\r\n");
    }
    void rewriteAgreesWithFieldByField()
    {
        QFETCH(QList<QByteArray>, groups);
        QFETCH(QByteArray, lineEnd);
        // Three projects of two samples each.
        QByteArray file = gbk("目录格式\r\n[目录]\r\n");
        for (int p = 0; p < 3; ++p) {
            file += TestDataFile::fiveDigits(p + 1).toLatin1() + ":P" + QByteArray::number(p) +
                    ',' + TestDataFile::fiveDigits(p * 12 + 1).toLatin1() +
                    gbk(",d,2,2个土样,含水率,原始\r\n");
        }
        file += gbk("数据格式\r\n[数据]\r\n");
        for (const QByteArray &line : std::as_const(groups))
            file += line + lineEnd;
        file += gbk("[结束]\r\n");
        QList<QByteArrayView> lines;
        for (const QByteArray &line : std::as_const(groups))
            lines << line;

        DataStoreFile parsed;
        QString error;
        QVERIFY2(DataStoreFile::parse(file, &parsed, &error), qPrintable(error));
        QCOMPARE(dataSection(parsed.format(DataStoreFile::Pads::Exact)), fieldByField(lines, 0));
        QCOMPARE(dataSection(parsed.format(DataStoreFile::Pads::OneMore)), fieldByField(lines, 1));
        parsed.deleteProject(0);
        QCOMPARE(dataSection(parsed.format(DataStoreFile::Pads::OneMore)),
                 fieldByField(lines.mid(12), 1, 0, 12));
        parsed.deleteSample(0, 0);
        QCOMPARE(dataSection(parsed.format(DataStoreFile::Pads::Exact)),
                 fieldByField(lines.mid(18), 0, 0, 18));
    }

    // An empty line in any of its shapes, the null view among them: no data line, and no search
    // through bytes it does not have (the sanitizer build stops at such a search).
    void emptyLineIsNoDataLine_data()
    {
        QTest::addColumn<QByteArrayView>("line");
        QTest::addColumn<int>("width");
        static const QByteArray text("00001:a,b,c,d,e,f,g,h,i\r\n");
        for (const auto &[width, widthName] : Widths) {
            QTest::addRow("%s, null view", widthName) << QByteArrayView() << int(width);
            QTest::addRow("%s, empty text", widthName) << QByteArrayView("") << int(width);
            QTest::addRow("%s, nothing left after a line end", widthName)
                    << QByteArrayView(text).sliced(text.size()) << int(width);
            QTest::addRow("%s, nothing at the start of a line", widthName)
                    << QByteArrayView(text).first(0) << int(width);
        }
    }
    void emptyLineIsNoDataLine()
    {
        QFETCH(QByteArrayView, line);
        QFETCH(int, width);
        const auto w = DataLines::Width(width);
        if (!DataLines::runs(w))
            QSKIP(cannotRun(w));
        QVERIFY(!DataLines::fields(line).has_value());
        // The one-pass cuts read nothing either.
        const char *end = line.data() + line.size();
        QVERIFY(!DataLines::cut(line.data(), end, w).isDataLine());
        const DataLines::Shape shape = DataLines::shape(line.data(), end, w);
        QVERIFY(!shape.dataLine);
        QCOMPARE(shape.length, 0);
        QCOMPARE(shape.next, 0);
        QCOMPARE(DataLines::skipLines(line, 0, 1, {}, w), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataLines)
#include "tst_datalines.moc"
