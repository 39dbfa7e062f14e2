#include "DataLines.h"
#include "TestSupport.h"

#include <QTest>

// The byte-level line and field tools of the data store: the walk cuts the lines as split does,
// and isDataLine says what fields says without cutting.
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
        QList<QByteArrayView> split;
        for (const DataLines::Span &span : DataLines::split(bytes))
            split << DataLines::view(bytes, span);
        QCOMPARE(walked, split);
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

    void isDataLineAgreesWithFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no colon") << QByteArray("00001,a,b,c,d,e,f,g,h");
        QTest::newRow("nothing after the colon") << QByteArray("00001:");
        QTest::newRow("blanks after the colon") << QByteArray("00001:   ");
        QTest::newRow("seven commas") << QByteArray("00001:a,b,c,d,e,f,g,h");
        QTest::newRow("eight commas") << QByteArray("00001:a,b,c,d,e,f,g,h,i");
        QTest::newRow("eight empty fields") << QByteArray("00001:,,,,,,,,");
        QTest::newRow("blanks around") << QByteArray("  00001 :  , , ,,,,,,  ");
        QTest::newRow("ten commas") << QByteArray("1:a,b,c,d,e,f,g,h,i,j,k");
        QTest::newRow("commas before the colon") << QByteArray("1,2,3,4,5,6,7,8:x");
        QTest::newRow("a second colon") << QByteArray("1:a:b,c,d,e,f,g,h,i,j");
        QTest::newRow("full-width comma") << QByteArray("1:a\xa3\xac"
                                                        "b,c,d,e,f,g,h,i");
        QTest::newRow("tab after the colon") << QByteArray("1:\t");
    }
    void isDataLineAgreesWithFields()
    {
        QFETCH(QByteArray, line);
        QCOMPARE(DataLines::isDataLine(line), DataLines::fields(line).has_value());
    }

    // An empty line in any of its shapes, the null view among them: no data line, and no search
    // through bytes it does not have (the sanitizer build stops at such a search).
    void emptyLineIsNoDataLine_data()
    {
        QTest::addColumn<QByteArrayView>("line");
        static const QByteArray text("00001:a,b,c,d,e,f,g,h,i\r\n");
        QTest::newRow("null view") << QByteArrayView();
        QTest::newRow("empty text") << QByteArrayView("");
        QTest::newRow("nothing left after a line end") << QByteArrayView(text).sliced(text.size());
        QTest::newRow("nothing at the start of a line") << QByteArrayView(text).first(0);
    }
    void emptyLineIsNoDataLine()
    {
        QFETCH(QByteArrayView, line);
        QVERIFY(!DataLines::isDataLine(line));
        QVERIFY(!DataLines::fields(line).has_value());
    }
};

QTEST_GUILESS_MAIN(TestDataLines)
#include "tst_datalines.moc"
