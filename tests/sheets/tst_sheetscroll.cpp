#include "CatalogueReader.h"
#include "Command.h"
#include "ProgramFolder.h"
#include "ProjectLoader.h"
#include "ProjectStore.h"
#include "SheetWindowTesting.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <memory>

using namespace SheetField;

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString Data = QStringLiteral("WHSSJ.KU");

// One sample of a water-content project as the data file holds it.
struct StoredSample
{
    QString sampleNo;
    QString wetMass;
    bool operator==(const StoredSample &) const = default;
};

char *toString(const StoredSample &sample)
{
    return qstrdup(qPrintable(sample.sampleNo + QLatin1Char('/') + sample.wetMass));
}

// Project P1 of six samples S1..S6 of one specimen each, box B<n> and wet mass "<n>.00", as the
// water-content data file of the program folder.
bool writeSixSamples()
{
    SJTable table;
    table.ToLineNumber();
    for (int g = 0; g < 6; ++g) {
        SJItem &item = table.at(g, 0);
        item.SampleNo = QStringLiteral("S%1").arg(g + 1);
        item.BoxNo = QStringLiteral("B%1").arg(g + 1);
        item.WetMass = QStringLiteral("%1.00").arg(g + 1);
    }
    ProjectStore::Request request;
    request.kind = &TestKinds::kind(0);
    request.GongChengNo = QStringLiteral("P1");
    request.Date = QStringLiteral("2024/3/5");
    request.ParallelCount = u("1个土样");
    request.State = TongYongBianLiang::originalState();
    request.table = &table;
    request.lineCount = 7;
    ScriptedPrompter prompter;
    qint32 answer = 0;
    return ProjectStore::SaveAs(request, prompter, answer, Clock::current()).ok &&
           prompter.asked().isEmpty();
}

// The samples of the data file's only project, as a sheet loads them.
QList<StoredSample> storedSamples()
{
    const QList<MLItem> catalogue =
            CatalogueReader::ReadFile(ProgramFolder::file(Data), u("含水率"), Data).entries;
    SJTable table;
    const ProjectLoader::Result loaded =
            ProjectLoader::ReadFile(ProgramFolder::file(Data), Data, catalogue, 0, table);
    QList<StoredSample> samples;
    for (int g = 0; g < loaded.lineCount - 1; ++g)
        samples.append({table.at(g, 0).SampleNo, table.at(g, 0).WetMass});
    return samples;
}

QList<StoredSample> sixSamples()
{
    QList<StoredSample> samples;
    for (int n = 1; n <= 6; ++n)
        samples.append({QStringLiteral("S%1").arg(n), QStringLiteral("%1.00").arg(n)});
    return samples;
}

// The bar's handle drawn at a position of its range.
QRect handleAt(QScrollBar *bar, int position)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = position;
    option.sliderValue = position;
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}

// The ways the operator moves the view two groups down, the keyboard focus staying where it was.
enum class Move { LowerArrow, Wheel, Drag, Keys };

void moveTwoDown(QScrollBar *bar, Move move)
{
    const int from = bar->value();
    switch (move) {
    case Move::LowerArrow:
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
        break;
    case Move::Wheel:
        for (int i = 0; i < 2; ++i) {
            const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
            QWheelEvent notch(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &notch);
        }
        break;
    case Move::Drag: {
        QTest::mousePress(bar, Qt::LeftButton, {}, handleAt(bar, from).center());
        QTest::mouseMove(bar, handleAt(bar, from + 1).center());
        QTest::mouseMove(bar, handleAt(bar, from + 2).center());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handleAt(bar, from + 2).center());
        break;
    }
    case Move::Keys:
        // Tabbed to from the last field before it.
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Down);
        QTest::keyClick(bar, Qt::Key_Down);
        break;
    }
    QCOMPARE(bar->value(), from + 2);
}

void addMoves()
{
    QTest::addColumn<int>("move");
    QTest::newRow("two clicks on the lower arrow") << int(Move::LowerArrow);
    QTest::newRow("two notches of the wheel") << int(Move::Wheel);
    QTest::newRow("the handle dragged") << int(Move::Drag);
}
} // namespace

// The view moved under a focused cell by the scroll bar (its arrows, its handle, the wheel, its
// keys): the cell stands for the group it now shows, for the deletion, for the next weighing and
// in the read-out window; a weighing already asked for lands in the group that asked. Real mouse,
// wheel and key events, a real data file, and a balance on a pseudo-terminal.
class TestSheetScroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    void init()
    {
        m_fixture.init();
        m_sheets = SheetWindowTesting();
        QVERIFY(writeSixSamples());
        QCOMPARE(storedSamples(), sixSamples());
    }

    void cleanup()
    {
        SheetWindowTesting::closeAll();
        m_sim.reset();
        m_fixture.cleanup();
    }

    void deletionAfterTheViewMoved_data()
    {
        addMoves();
        QTest::newRow("tabbed to the bar, two down-arrow keys") << int(Move::Keys);
    }

    // S1's sample cell clicked, the view moved two groups down: the cell, still drawn blue, shows
    // S3. A key typed, "删除", No to storing, Yes twice: S3 goes, S1 stays.
    void deletionAfterTheViewMoved()
    {
        QFETCH(int, move);
        SheetWindow *sheet = open(true);
        QCOMPARE(sheet->model().LineCount, 6);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 0), Qt::LeftButton);
        QCOMPARE(TongYongBianLiang::instance().TuIndex, 0);
        QVERIFY(BigShow::existing() && BigShow::existing()->isVisible());
        QCOMPARE(BigShow::existing()->caption(), QStringLiteral("S1"));

        moveTwoDown(sheet->VScroll1(), Move(move));
        QCOMPARE(sheet->grid()->Label3(0)->text(), QStringLiteral("00003"));
        QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QStringLiteral("S3"));
        QCOMPARE(drawnFocused(sheet), QList<QWidget *>{SheetWindowTesting::cell(sheet, 0)});
        QCOMPARE(TongYongBianLiang::instance().TuIndex, 2);
        QCOMPARE(BigShow::existing()->caption(), QStringLiteral("S3"));
        QVERIFY(sheet->deleteButton()->isVisible());
        if (Move(move) != Move::Keys) {
            // The keyboard focus stayed in the cell: a key typed lands in S3.
            QCOMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 0));
            typeKeys(QStringLiteral("x"));
            QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QStringLiteral("S3x"));
            QCOMPARE(sheet->model().table().at(2, 0).SampleNo, QStringLiteral("S3x"));
            QCOMPARE(sheet->model().table().at(0, 0).SampleNo, QStringLiteral("S1"));
        }

        m_fixture.prompter.answer(Prompter::Answer::No);
        m_fixture.prompter.answer(Prompter::Answer::Yes);
        m_fixture.prompter.answer(Prompter::Answer::Yes);
        QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.askedTexts(),
                 (QStringList{u("数据已修改,是否保存？"), u("是否确定删除此土样？"),
                              u("此土样删除后将不可恢复，是否确定要删除此土样？")}));
        QList<StoredSample> expected = sixSamples();
        expected.removeAt(2);
        QCOMPARE(storedSamples(), expected);
        QTRY_VERIFY(sheet->unloaded());
    }

    // Groups 7 to 9 numbered in modify mode are in the sheet but not in the data file. The view
    // moved until the focused cell shows group 8: the deletion names it, says it was never stored
    // and deletes nothing, neither it nor S1 clicked before.
    void deletionOfAGroupNeverStored()
    {
        SheetWindow *sheet = open(true);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 0), Qt::LeftButton);
        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.TuFrom = 7;
        state.TuTo = 9;
        state.HeFrom = 0;
        state.HeTo = 0;
        sheet->model().Add(m_fixture.prompter);
        QCOMPARE(sheet->model().LineCount, 10);
        QScrollBar *bar = sheet->VScroll1();
        QCOMPARE(bar->maximum(), 7);
        for (int i = 0; i < 7; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
        QCOMPARE(bar->value(), 7);
        QCOMPARE(SheetWindowTesting::cell(sheet, 0)->text(), QStringLiteral("1"));
        QCOMPARE(state.TuIndex, 7);
        QCOMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 0));

        m_fixture.prompter.answer(Prompter::Answer::No);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.askedTexts(),
                 (QStringList{u("数据已修改,是否保存？"), u("此土样尚未入库，不能删除。")}));
        QCOMPARE(storedSamples(), sixSamples());
        QVERIFY(!sheet->unloaded());
        QVERIFY(!sheet->model().IsDeleted());
    }

    // S1's mass cell asks the balance, and the view moves two groups down before the answer
    // comes: the value goes to S1, which is no longer on the screen, and the cell goes on showing
    // S3. Enter there asks again, for S3. Stored, the file has each value in its own sample.
    void weighingWhileAndAfterTheViewMoved()
    {
        QFETCH(int, move);
        m_sim = m_fixture.startBalance(QStringLiteral("12.35;13.50"));
        QVERIFY(!QTest::currentTestFailed());
        m_sheets.connected = true;
        SheetWindow *sheet = open(false);
        QCOMPARE(sheet->model().LineCount, 7);
        QTest::mouseClick(SheetWindowTesting::cell(sheet, 3), Qt::LeftButton);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), SheetModel::waitText());

        // The balance's answer is read only once events are processed again: the view moves
        // first.
        moveTwoDown(sheet->VScroll1(), Move(move));
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("3.00"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet->model().table().at(0, 0).WetMass, QStringLiteral("12.35"),
                                  3000);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("3.00"));
        QCOMPARE(sheet->model().table().at(2, 0).WetMass, QStringLiteral("3.00"));
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), SheetWindowTesting::cell(sheet, 3));
        QCOMPARE(drawnFocused(sheet), QList<QWidget *>{SheetWindowTesting::cell(sheet, 3)});

        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), SheetModel::waitText());
        QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, 3)->text(),
                                  QStringLiteral("13.50"), 3000);
        QCOMPARE(sheet->model().table().at(2, 0).WetMass, QStringLiteral("13.50"));

        SheetWindowTesting::closeStoring(m_fixture.prompter, sheet);
        QList<StoredSample> expected = sixSamples();
        expected[0].wetMass = QStringLiteral("12.35");
        expected[2].wetMass = QStringLiteral("13.50");
        QCOMPARE(storedSamples(), expected);
    }

    void weighingWhileAndAfterTheViewMoved_data() { addMoves(); }

private:
    // The data file's project opened to modify or to continue, shown and active.
    SheetWindow *open(bool modify)
    {
        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.GongChengML =
                CatalogueReader::ReadFile(ProgramFolder::file(Data), u("含水率"), Data).entries;
        state.pickProject(0, 1);
        if (modify)
            state.modifyProject();
        else
            state.continueProject();
        SheetWindow *sheet = SheetWindows::open(0, m_sheets.links());
        if (!sheet || !QTest::qWaitForWindowActive(sheet))
            qFatal("the sheet did not open");
        return sheet;
    }

    WindowFixture m_fixture;
    SheetWindowTesting m_sheets;
    std::unique_ptr<BalanceSimulator> m_sim;
};

QTEST_MAIN(TestSheetScroll)
#include "tst_sheetscroll.moc"
