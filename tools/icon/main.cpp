#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {
const QList<int> sizes = {16, 32, 48, 256};

// An electronic balance with a sample of soil on its pan, drawn on a 64 x 64 grid: a teal body
// with a dark read-out in the green of the main window's countdown, a stem, a silver pan and a
// brown mound of soil. The small sizes leave out the digits and keys, which would only blur.
QImage drawBalance(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    // The drawing spans rows 11 to 60; centred on the grid.
    p.translate(0, -3.5);
    const bool detailed = size >= 32;
    // Outlines at least about a pixel wide whatever the size.
    const double line = std::max(1.0, 64.0 / size * 0.9);

    // Body: a slanted top face over a front face.
    QPainterPath top;
    top.moveTo(10, 36);
    top.lineTo(54, 36);
    top.lineTo(60, 42);
    top.lineTo(4, 42);
    top.closeSubpath();
    p.setPen(QPen(QColor(0, 70, 72), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(64, 176, 176));
    p.drawPath(top);
    QLinearGradient front(0, 42, 0, 60);
    front.setColorAt(0, QColor(0, 140, 142));
    front.setColorAt(1, QColor(0, 96, 98));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(4, 42, 56, 17), 2.5, 2.5);

    // Read-out with three green digits.
    p.setPen(QPen(QColor(8, 24, 8), line * 0.8));
    p.setBrush(QColor(12, 36, 12));
    p.drawRect(QRectF(10, 45.5, 28, 10));
    const QColor green(0, 210, 0);
    if (detailed) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        for (int d = 0; d < 3; ++d) {
            const double x = 13 + d * 8.5;
            // An "8" without its middle bar reads as a digit at this size: two columns, two rows.
            p.drawRect(QRectF(x, 47.5, 5, 1.2));
            p.drawRect(QRectF(x, 52.3, 5, 1.2));
            p.drawRect(QRectF(x, 47.5, 1.2, 6));
            p.drawRect(QRectF(x + 3.8, 47.5, 1.2, 6));
        }
        // Two keys.
        p.setPen(QPen(QColor(0, 60, 62), line * 0.8));
        p.setBrush(QColor(230, 236, 236));
        p.drawEllipse(QPointF(46, 50.5), 2.6, 2.6);
        p.drawEllipse(QPointF(54, 50.5), 2.6, 2.6);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRect(QRectF(13, 48.5, 22, 4));
    }

    // Stem and pan.
    p.setPen(QPen(QColor(70, 76, 82), line));
    p.setBrush(QColor(150, 156, 162));
    p.drawRect(QRectF(28, 29, 8, 7));
    QLinearGradient pan(0, 25, 0, 31);
    pan.setColorAt(0, QColor(236, 240, 244));
    pan.setColorAt(1, QColor(168, 176, 184));
    p.setBrush(pan);
    p.drawRoundedRect(QRectF(8, 25, 48, 6), 3, 3);

    // The sample: a mound of brown soil.
    QPainterPath soil;
    soil.moveTo(18, 25.5);
    soil.cubicTo(20, 10, 44, 10, 46, 25.5);
    soil.closeSubpath();
    QLinearGradient earth(0, 13, 0, 26);
    earth.setColorAt(0, QColor(176, 112, 56));
    earth.setColorAt(1, QColor(124, 74, 34));
    p.setPen(QPen(QColor(86, 50, 22), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(earth);
    p.drawPath(soil);
    p.end();
    return image;
}
} // namespace

// Writes balance-16.png, balance-32.png, balance-48.png and balance-256.png into the given folder
// and, with --sheet <file>, every size side by side, each four times enlarged, for review.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    QString sheetFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--sheet")); at > 0) {
        if (at + 1 >= args.size()) {
            std::fprintf(stderr, "usage: balance-icon <output folder> [--sheet <file>]\n");
            return 2;
        }
        sheetFile = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: balance-icon <output folder> [--sheet <file>]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "balance-icon: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    constexpr int zoom = 4;
    constexpr int gap = 8;
    int sheetWidth = gap;
    for (int size : sizes)
        sheetWidth += size * zoom + gap;
    QImage sheet(sheetWidth, sizes.last() * zoom + 2 * gap, QImage::Format_RGB32);
    sheet.fill(QColor(192, 255, 255));
    QPainter sheetPainter(&sheet);
    int x = gap;
    for (int size : sizes) {
        const QImage icon = drawBalance(size);
        const QString file = out.filePath(QStringLiteral("balance-%1.png").arg(size));
        if (!icon.save(file)) {
            std::fprintf(stderr, "balance-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
        sheetPainter.drawImage(QRect(x, gap, size * zoom, size * zoom), icon);
        x += size * zoom + gap;
    }
    sheetPainter.end();
    if (!sheetFile.isEmpty() && !sheet.save(sheetFile)) {
        std::fprintf(stderr, "balance-icon: cannot write %s\n", qPrintable(sheetFile));
        return 1;
    }
    QTextStream(stdout) << sizes.size() << " icon sizes written to " << out.path() << '\n';
    return 0;
}
