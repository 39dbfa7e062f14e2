/*
 * Checks the button face images and the two painters that use them. ButtonLooks supplies, for each
 * look, a strip of five state cells side by side. NinePiece::paint scales one cell to any size by
 * keeping 3-pixel corners, stretching edges along their length and stretching the centre both
 * ways. FocusRect::draw inverts a dotted outline. The stretching tests paint a synthetic cell
 * whose colours encode each pixel's own coordinates, so every output pixel can be traced back to
 * the cell pixel it was copied from and checked against the piece it must belong to.
 */
#include "ButtonLooks.h"
#include "FocusRect.h"
#include "NinePiece.h"
#include "TestSupport.h"

#include <QtTest>

// The looks, the nine-piece painting of a face at any size and the focus rectangle.
class TestButtonFace : public QObject
{
    Q_OBJECT

private:
    // A cell whose every pixel names its own position, so a painted face tells where each of its
    // pixels was copied from.
    static QImage positionCell()
    {
        // Red carries the column and green the row, each times ten; for the 18 x 21 cell the other
        // tests assume, the largest values are 170 and 200, so both fit in a byte and divide back
        // exactly. Blue is a constant filler.
        QImage cell(ButtonLooks::CellWidth, ButtonLooks::CellHeight, QImage::Format_RGB32);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                cell.setPixel(x, y, qRgb(x * 10, y * 10, 200));
        return cell;
    }
    // Inverts positionCell's encoding, e.g. a face pixel qRgb(140, 50, 200) came from cell column
    // 14, row 5. It only gives meaningful results on faces painted from positionCell.
    static QPoint source(const QImage &face, int x, int y)
    {
        const QRgb c = face.pixel(x, y);
        return QPoint(qRed(c) / 10, qGreen(c) / 10);
    }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // One row per state, numbered 0 to 4 in the order Normal, Pressed, Disabled, Hot, Focused,
    // with the ARGB values the look-18 cell of that state must hold in each region.
    void look18Colours_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<QRgb>("face");
        QTest::addColumn<QRgb>("topRim");
        QTest::addColumn<QRgb>("sideRim");
        QTest::newRow("Normal") << 0 << 0xFF003C74u << 0xFFE9EBF5u << 0xFFFFFFFFu << 0xFFE9EBF5u;
        QTest::newRow("Pressed") << 1 << 0xFF003C74u << 0xFFCFD1DBu << 0xFFCFD1DBu << 0xFFCFD1DBu;
        QTest::newRow("Disabled") << 2 << 0xFFC4C3BFu << 0xFFF1F1EDu << 0xFFF1F1EDu << 0xFFF1F1EDu;
        QTest::newRow("Hot") << 3 << 0xFF003C74u << 0xFFE9EBF5u << 0xFFFFF0CFu << 0xFFFCCA69u;
        QTest::newRow("Focused") << 4 << 0xFF003C74u << 0xFFE9EBF5u << 0xFFCEE7FFu << 0xFFA0BEECu;
    }
    void look18Colours()
    {
        QFETCH(int, state);
        QFETCH(QRgb, border);
        QFETCH(QRgb, face);
        QFETCH(QRgb, topRim);
        QFETCH(QRgb, sideRim);
        // The strip holds the five 18 x 21 state cells left to right, hence 90 x 21 with the cell
        // for state n starting at x = 18 * n; the copied cell must match what cell() returns
        // directly.
        const QImage &strip = ButtonLooks::strip(18);
        QCOMPARE(strip.size(), QSize(90, 21));
        const QImage cell = strip.copy(18 * state, 0, 18, 21);
        QCOMPARE(cell, ButtonLooks::cell(18, state));
        // The interior from column 3 to 14 and row 3 to 17 is solid face colour; rows 18 and 19
        // and columns 2 and 15 are left unchecked.
        for (int y = 3; y < 18; ++y)
            for (int x = 3; x < 15; ++x)
                QCOMPARE(cell.pixel(x, y), face);
        // Along the top, row 0 is border and rows 1 and 2 are the top rim; along the bottom only
        // row 20 is checked.
        for (int x = 3; x < 15; ++x) {
            QCOMPARE(cell.pixel(x, 0), border);
            QCOMPARE(cell.pixel(x, 20), border);
            QCOMPARE(cell.pixel(x, 1), topRim);
            QCOMPARE(cell.pixel(x, 2), topRim);
        }
        // Down the sides, columns 0 and 17 are border and columns 1 and 16 are the side rim, so
        // for Hot and Focused the rim colour differs between the top and the sides.
        for (int y = 3; y < 18; ++y) {
            QCOMPARE(cell.pixel(0, y), border);
            QCOMPARE(cell.pixel(17, y), border);
            QCOMPARE(cell.pixel(1, y), sideRim);
            QCOMPARE(cell.pixel(16, y), sideRim);
        }
        // Curved corners: the corner pixel is not the border's colour, the one inside it is.
        QVERIFY(cell.pixel(0, 0) != border);
        QCOMPARE(cell.pixel(1, 1), border);
    }

    void everyLookHasFiveDistinctCells()
    {
        // For each look, all ten pairs of its five state cells must differ, so no two states of
        // one look can appear the same.
        for (int look = 0; look < ButtonLooks::LookCount; ++look) {
            QCOMPARE(ButtonLooks::strip(look).size(), QSize(90, 21));
            for (int a = 0; a < 5; ++a)
                for (int b = a + 1; b < 5; ++b)
                    QVERIFY2(ButtonLooks::cell(look, a) != ButtonLooks::cell(look, b),
                             qPrintable(QStringLiteral("look %1 states %2 %3")
                                                .arg(look)
                                                .arg(a)
                                                .arg(b)));
        }
        QVERIFY(ButtonLooks::strip(1) != ButtonLooks::strip(0));
        // Look numbers out of range, here -1 and 26, fall back to look 0's strip rather than
        // failing.
        QCOMPARE(ButtonLooks::strip(-1), ButtonLooks::strip(0));
        QCOMPARE(ButtonLooks::strip(26), ButtonLooks::strip(0));
    }

    void cellSizeIsOneToOne()
    {
        // At exactly the cell's 18 x 21 size there is nothing to stretch, so painting must return
        // the cell unchanged for every look and state.
        for (int look = 0; look < ButtonLooks::LookCount; ++look)
            for (int state = 0; state < 5; ++state)
                QCOMPARE(NinePiece::paint(ButtonLooks::cell(look, state), QSize(18, 21)),
                         ButtonLooks::cell(look, state));
    }

    void piecesAtSize_data()
    {
        // The sizes cover stretching wider and taller, exactly the cell size, a middle smaller
        // than the cell's (12 x 9), no middle at all (6 x 6 is only corners) and a large face.
        QTest::addColumn<QSize>("size");
        QTest::newRow("73x25") << QSize(73, 25);
        QTest::newRow("18x21") << QSize(18, 21);
        QTest::newRow("12x9 shrinks") << QSize(12, 9);
        QTest::newRow("6x6 no middle") << QSize(6, 6);
        QTest::newRow("200x60") << QSize(200, 60);
    }
    // Every pixel comes from its own piece: corners one to one, edges stretched along their
    // length only, the centre both ways, each source row and column used and in order.
    void piecesAtSize()
    {
        QFETCH(QSize, size);
        const QImage face = NinePiece::paint(positionCell(), size);
        QCOMPARE(face.size(), size);
        const int w = size.width();
        const int h = size.height();
        // For one axis, this gives the range of source coordinates a destination coordinate may
        // come from and, in the border pieces, the exact one. The first 3 map 1:1 to 0..2 and the
        // last 3 map 1:1 to the cell's last 3; for width 73, x = 70 gives 70 - (73 - 18) = 15 and
        // x = 72 gives 17. Everything between comes from the middle band 3..cellLength-4 (3..14
        // across, 3..17 down) at an unchecked position.
        auto piece = [](int d, int length, int cellLength) {
            // destination coordinate -> (first source, last source, 1:1 offset or -1)
            if (d < 3)
                return std::tuple(0, 2, d);
            if (d >= length - 3)
                return std::tuple(cellLength - 3, cellLength - 1, d - (length - cellLength));
            return std::tuple(3, cellLength - 4, -1);
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QPoint s = source(face, x, y);
                // x is checked against the 18-wide cell and y against the 21-high cell
                // independently, so a pixel in an edge piece must match exactly on the axis it is
                // not stretched along.
                const auto [x0, x1, xo] = piece(x, w, 18);
                const auto [y0, y1, yo] = piece(y, h, 21);
                QVERIFY2(s.x() >= x0 && s.x() <= x1 && s.y() >= y0 && s.y() <= y1,
                         qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
                if (xo >= 0)
                    QCOMPARE(s.x(), xo);
                if (yo >= 0)
                    QCOMPARE(s.y(), yo);
            }
        }
        // The middle of the top edge and of the left edge run through all 12 and 15 source
        // columns and rows, in order.
        QList<int> columns;
        // Only changes of source column are recorded, so a column repeated by stretching counts
        // once; reading along row 0 and column 0 tests the top and left edge pieces.
        for (int x = 3; x < w - 3; ++x)
            if (columns.isEmpty() || columns.last() != source(face, x, 0).x())
                columns << source(face, x, 0).x();
        QList<int> rows;
        for (int y = 3; y < h - 3; ++y)
            if (rows.isEmpty() || rows.last() != source(face, 0, y).y())
                rows << source(face, 0, y).y();
        // Only when the middle span is at least as long as the source band (12 columns, 15 rows)
        // must every source column appear; sorted, free of repeats, 12 long and running from 3 to
        // 14 means each column is used once and in order. For 18 x 21 the span equals the band
        // exactly, while for 12 x 9 and 6 x 6 only the range checks above apply.
        if (w - 6 >= 12) {
            QCOMPARE(columns.size(), 12);
            QCOMPARE(columns.first(), 3);
            QCOMPARE(columns.last(), 14);
            QVERIFY(std::is_sorted(columns.begin(), columns.end()));
        }
        if (h - 6 >= 15) {
            QCOMPARE(rows.size(), 15);
            QCOMPARE(rows.first(), 3);
            QCOMPARE(rows.last(), 17);
            QVERIFY(std::is_sorted(rows.begin(), rows.end()));
        }
    }

    // Each size leaves no room for two full 3-pixel borders on at least one axis; 0 x 0 checks
    // that an empty face of the right size comes back.
    void smallerThanTheBorder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("5x4") << QSize(5, 4);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("40x2") << QSize(40, 2);
    }
    // Too small for two borders: the outer parts of the corners, nothing from outside its piece.
    void smallerThanTheBorder()
    {
        QFETCH(QSize, size);
        const QImage face = NinePiece::paint(positionCell(), size);
        QCOMPARE(face.size(), size);
        const int w = size.width();
        const int h = size.height();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QPoint s = source(face, x, y);
                // When an axis is too short, the start piece gets half of it rounded down, at most
                // 3, and the end piece gets the rest, at most 3. For w = 5 that is left 2 and
                // right 3, so x = 2..4 come from cell columns 15..17; for w = 1 it is left 0 and
                // right 1, so x = 0 comes from column 17. Pixels between the two pieces, as in the
                // 40-wide case, are not checked here.
                const int right = std::min(3, w - std::min(3, w / 2));
                const int bottom = std::min(3, h - std::min(3, h / 2));
                if (x < std::min(3, w / 2))
                    QCOMPARE(s.x(), x);
                else if (x >= w - right)
                    QCOMPARE(s.x(), 18 - (w - x));
                // The rows are split the same way against the 21-high cell: for h = 2, row 0 comes
                // from cell row 0 and row 1 from cell row 20.
                if (y < std::min(3, h / 2))
                    QCOMPARE(s.y(), y);
                else if (y >= h - bottom)
                    QCOMPARE(s.y(), 21 - (h - y));
            }
        }
    }

    // The outline from (2,2) to (70,22) of a 73 x 25 face: every other pixel inverted, nothing
    // else touched; drawing it again removes it.
    void focusRectangle()
    {
        // The face is filled with look 18's face colour from look18Colours, so the inverted value
        // is known in advance.
        QImage face(73, 25, QImage::Format_RGB32);
        face.fill(QColor(0xE9, 0xEB, 0xF5));
        const QImage before = face;
        // The arguments give the outline's corners with the far edge exclusive: 71 and 23 put the
        // lines on column 70 and row 22.
        FocusRect::draw(face, 2, 2, 71, 23);
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 73; ++x) {
                const bool onOutline = (x >= 2 && x <= 70 && (y == 2 || y == 22)) ||
                                       (y >= 2 && y <= 22 && (x == 2 || x == 70));
                // Only outline pixels whose x + y is even change; inverting E9EBF5 bit by bit
                // gives 16140A, and alpha stays opaque.
                const QRgb expected = onOutline && (x + y) % 2 == 0 ? 0xFF16140A : 0xFFE9EBF5;
                QCOMPARE(face.pixel(x, y), expected);
            }
        }
        // Inversion undoes itself, so a second identical draw restores the original face, which is
        // how the rectangle is removed.
        FocusRect::draw(face, 2, 2, 71, 23);
        QCOMPARE(face, before);
        // A rectangle with no width, with left and right both 2, must leave the face unchanged.
        FocusRect::draw(face, 2, 2, 2, 23);
        QCOMPARE(face, before);
    }
};

// Runs without a GUI application object, so these image checks need no display or window.
QTEST_GUILESS_MAIN(TestButtonFace)
#include "tst_buttonface.moc"
