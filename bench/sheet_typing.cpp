#include "Clock.h"
#include "ParallelPort.h"
#include "ProgramFolder.h"
#include "RecordingParallelPort.h"
#include "ScriptedPrompter.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetWindows.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

// An operator's run through a whole water-content sheet on the offscreen platform: a sample
// number typed into every group, key by key, from the first group until the sheet holds its 3000
// groups, then the scroll bar stepped by its arrow key to the end and back. Each key's handling
// (the key event through the sheet's model to its widgets, and the Tab or End key the handler
// sends) and the painting that follows are timed apart, and printed as ratios to one whole repaint
// of the same window, measured in the same run. The aims, each in 95 keys of 100: a key's handling
// costs at most one repaint of the window, and the painting after a key that opens the next group
// at most one and a half; the program ends with 1 when one is missed. The sheet maps no file, so a
// run with large pages refused would measure nothing else: it runs once.

namespace {

constexpr int Groups = SheetModel::MaxLines;
// Repaints at the start and at the end, and a few after every 30 groups typed and every 30
// scroll steps, so that the baseline follows the machine's load through the run.
constexpr int Repaints = 200;
constexpr int RepaintEvery = 30;
constexpr int RepaintsBetween = 3;

struct Timings
{
    std::vector<double> handling; // milliseconds
    std::vector<double> painting;

    void add(double handlingMs, double paintingMs)
    {
        handling.push_back(handlingMs);
        painting.push_back(paintingMs);
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[at];
}

double median(const std::vector<double> &values)
{
    return percentile(values, 0.5);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Whole synchronous repaints of the window, n of them, added to the milliseconds given.
void repaint(QWidget *window, int n, std::vector<double> &ms)
{
    for (int k = 0; k < n; ++k) {
        QElapsedTimer timer;
        timer.start();
        window->repaint();
        ms.push_back(elapsedMs(timer));
    }
}

// One key to the widget that has the focus: the handling is the key event itself and the key
// presses its handler sent (queued, delivered next); the painting is what the event loop does
// after that.
void pressKey(SheetWindow *sheet, Qt::Key key, char character, Timings &timings)
{
    QElapsedTimer timer;
    timer.start();
    if (character)
        QTest::keyClick(sheet->focusWidget(), character);
    else
        QTest::keyClick(sheet->focusWidget(), key);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const double handling = elapsedMs(timer);
    timer.restart();
    QCoreApplication::processEvents();
    timings.add(handling, elapsedMs(timer));
}

QString sampleNumber(int group)
{
    return QStringLiteral("T%1").arg(group, 4, 10, QLatin1Char('0'));
}

void printRow(const char *what, const std::vector<double> &ms, double baseline)
{
    std::printf("%-38s %7zu %9.4f %9.4f %9.4f %9.4f\n", what, ms.size(), median(ms) / baseline,
                percentile(ms, 0.95) / baseline, percentile(ms, 0.99) / baseline,
                percentile(ms, 1.0) / baseline);
}

void printSlice(const char *what, const std::vector<double> &ms, size_t from, size_t to,
                double baseline)
{
    to = std::min(to, ms.size());
    from = std::min(from, to);
    printRow(what, std::vector<double>(ms.begin() + qsizetype(from), ms.begin() + qsizetype(to)),
             baseline);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    WindowLook::installFontSubstitutes();
    QApplication::setFont(WindowLook::songFont(9));

    QTemporaryDir folder;
    ProgramFolder::setPath(folder.path());
    FixedClock clock;
    Clock::setCurrent(&clock);
    ScriptedPrompter prompter;
    Prompter::setCurrent(&prompter);
    RecordingParallelPort parallel;
    ParallelPort::setCurrent(&parallel);
    TongYongBianLiang::instance().reset();

    SheetLinks links;
    links.balanceConnected = [] {
        return false;
    };
    links.dropEmptyGroups = [] {
        return false;
    };
    SheetWindow *sheet = SheetWindows::openNew(0, links);
    if (!sheet || !QTest::qWaitForWindowExposed(sheet)) {
        std::fprintf(stderr, "the sheet did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const SheetModel &model = sheet->model();

    std::vector<double> repaints;
    repaint(sheet, Repaints, repaints);

    // Groups 1 and 2 stand in visible groups 1 and 2; from group 3 on, each group is typed into
    // the third visible group, and its first key opens the next group and moves the view down
    // by one, with the focus and the rest of the keys following into the middle group.
    Timings opening;   // the first key into the last group, which opens the next
    Timings following; // every other key
    std::vector<size_t> groupStart;
    for (int g = 1; g <= Groups; ++g) {
        const int cell = g <= 2 ? (g - 1) * 30 : 60;
        QLineEdit *edit = sheet->grid()->Text1(cell);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (sheet->focusWidget() != edit || model.shownGroup(cell / 30) != g - 1) {
            std::fprintf(stderr, "group %d is not in cell %d with the focus\n", g, cell);
            return 1;
        }
        groupStart.push_back(following.handling.size());
        const QByteArray keys = sampleNumber(g).toLatin1();
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const bool opens = k == 0 && g >= 3 && g < Groups;
            pressKey(sheet, Qt::Key_unknown, keys.at(k), opens ? opening : following);
        }
        if (g % RepaintEvery == 0)
            repaint(sheet, RepaintsBetween, repaints);
    }
    int wrong = 0;
    for (int g = 1; g <= Groups; ++g) {
        if (model.table().at(g - 1, 0).SampleNo != sampleNumber(g))
            ++wrong;
    }
    if (model.LineCount != Groups || wrong > 0) {
        std::fprintf(stderr, "after typing: LineCount %d, %d groups with a wrong sample number\n",
                     model.LineCount, wrong);
        return 1;
    }

    // The scroll bar, which the typing left at its end: Home to the top, then the arrow keys
    // step it to the end and back, as the operator steps through the sheet.
    QScrollBar *bar = sheet->VScroll1();
    bar->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    const int max = model.scrollMax();
    Timings home;
    Timings down;
    Timings up;
    pressKey(sheet, Qt::Key_Home, 0, home);
    while (model.scrollValue() < max) {
        const int before = model.scrollValue();
        pressKey(sheet, Qt::Key_Down, 0, down);
        if (model.scrollValue() != before + 1)
            break;
        if (down.handling.size() % RepaintEvery == 0)
            repaint(sheet, RepaintsBetween, repaints);
    }
    while (model.scrollValue() > 0) {
        const int before = model.scrollValue();
        pressKey(sheet, Qt::Key_Up, 0, up);
        if (model.scrollValue() != before - 1)
            break;
        if (up.handling.size() % RepaintEvery == 0)
            repaint(sheet, RepaintsBetween, repaints);
    }
    if (max != Groups - 3 || int(down.handling.size()) != max || int(up.handling.size()) != max ||
        model.scrollValue() != 0 || model.shownGroup(0) != 0 ||
        sheet->grid()->Text1(0)->text() != sampleNumber(1)) {
        std::fprintf(stderr, "the scroll bar took %zu steps down and %zu up of %d\n",
                     down.handling.size(), up.handling.size(), max);
        return 1;
    }

    repaint(sheet, Repaints, repaints);
    const double baseline = median(repaints);
    const std::vector<double> first(repaints.begin(), repaints.begin() + Repaints);
    const std::vector<double> last(repaints.end() - Repaints, repaints.end());

    std::printf("A water-content sheet typed to %d groups and scrolled through, on the %s "
                "platform\n",
                Groups, qPrintable(QGuiApplication::platformName()));
    std::printf("Baseline: one whole repaint of the sheet window, the median of %zu through the "
                "run: %.4f ms\n(the median of %d at the start %.4f ms, at the end %.4f ms)\n\n",
                repaints.size(), baseline, Repaints, median(first), median(last));
    std::printf("Time per key as a ratio to the baseline\n");
    std::printf("%-38s %7s %9s %9s %9s %9s\n", "", "keys", "median", "95th", "99th", "worst");

    std::vector<double> allHandling = opening.handling;
    allHandling.insert(allHandling.end(), following.handling.begin(), following.handling.end());
    allHandling.insert(allHandling.end(), home.handling.begin(), home.handling.end());
    allHandling.insert(allHandling.end(), down.handling.begin(), down.handling.end());
    allHandling.insert(allHandling.end(), up.handling.begin(), up.handling.end());

    printRow("key opening the next group: handling", opening.handling, baseline);
    printRow("                            painting", opening.painting, baseline);
    printRow("other typed key:            handling", following.handling, baseline);
    printRow("                            painting", following.painting, baseline);
    printRow("Home on the scroll bar:     handling", home.handling, baseline);
    printRow("                            painting", home.painting, baseline);
    printRow("scroll step down:           handling", down.handling, baseline);
    printRow("                            painting", down.painting, baseline);
    printRow("scroll step up:             handling", up.handling, baseline);
    printRow("                            painting", up.painting, baseline);

    // The same keys early and late in the sheet: a cost that grew with LineCount would show here.
    const size_t slice = opening.handling.size() / 10;
    std::printf("\nBy the sheet's size (handling only)\n");
    printSlice("key opening a group, groups 3..~300", opening.handling, 0, slice, baseline);
    printSlice("key opening a group, last ~300", opening.handling, opening.handling.size() - slice,
               opening.handling.size(), baseline);
    printSlice("other key, groups 1..300", following.handling, 0, groupStart.at(300), baseline);
    printSlice("other key, groups 2701..3000", following.handling, groupStart.at(2700),
               following.handling.size(), baseline);

    const double p95 = percentile(allHandling, 0.95) / baseline;
    const double worst = percentile(allHandling, 1.0) / baseline;
    const bool handlingMet = p95 <= 1;
    std::printf("\nEvery key's handling: 95th percentile %.4f of a repaint (aim: at most 1): %s; "
                "the worst key %.4f\n",
                p95, handlingMet ? "met" : "MISSED", worst);
    const double painting95 = percentile(opening.painting, 0.95) / baseline;
    const bool paintingMet = painting95 <= 1.5;
    std::printf("Painting after a key that opens the next group: 95th percentile %.4f of a "
                "repaint (aim: at most 1.5): %s\n",
                painting95, paintingMet ? "met" : "MISSED");
    if (prompter.unexpected() > 0) {
        std::fprintf(stderr, "%d message boxes came up\n", prompter.unexpected());
        return 1;
    }
    sheet->close();
    return handlingMet && paintingMet ? 0 : 1;
}
