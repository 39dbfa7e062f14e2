#include "ButtonLooks.h"
#include "FocusRect.h"
#include "NinePiece.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

// For each look: look-NN.png, the 90 x 21 strip of its five cells as the button holds it, and
// look-NN-sized.png, the five states painted at 73 x 25 with the focus rectangle on Pressed, Hot
// and Focused as a focused button shows it, side by side; and all-looks.png, every look's
// sized row under the next, three times enlarged for review.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: looks <output folder>\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "looks: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QSize size(73, 25);
    constexpr int gap = 4;
    const int states = ButtonLooks::CellCount;
    constexpr int zoom = 3;
    const int rowWidth = states * (size.width() + gap) - gap;
    QImage all(rowWidth * zoom, ButtonLooks::LookCount * (size.height() + gap) * zoom,
               QImage::Format_RGB32);
    all.fill(Qt::white);
    for (int look = 0; look < ButtonLooks::LookCount; ++look) {
        const QString base = out.filePath(QStringLiteral("look-%1").arg(look, 2, 10, QChar('0')));
        QImage sized(rowWidth, size.height(), QImage::Format_RGB32);
        sized.fill(Qt::white);
        for (int state = 0; state < states; ++state) {
            QImage face = NinePiece::paint(ButtonLooks::cell(look, state), size);
            if (state == 1 || state == 3 || state == 4)
                FocusRect::draw(face, 2, 2, size.width() - 2, size.height() - 2);
            NinePiece::stretch(sized, QRect(QPoint(state * (size.width() + gap), 0), size), face,
                               face.rect());
        }
        if (!ButtonLooks::strip(look).save(base + QStringLiteral(".png")) ||
            !sized.save(base + QStringLiteral("-sized.png"))) {
            std::fprintf(stderr, "looks: cannot write %s\n", qPrintable(base));
            return 1;
        }
        const QRect row(0, look * (size.height() + gap) * zoom, rowWidth * zoom,
                        size.height() * zoom);
        NinePiece::stretch(all, row, sized, sized.rect());
    }
    if (!all.save(out.filePath(QStringLiteral("all-looks.png")))) {
        std::fprintf(stderr, "looks: cannot write all-looks.png\n");
        return 1;
    }
    QTextStream(stdout) << ButtonLooks::LookCount << " looks written to " << out.path() << '\n';
    return 0;
}
