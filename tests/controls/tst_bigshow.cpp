/*
 * Checks the read-out window's lifetime and placement, with WindowFixture's per-test setup and
 * teardown. instance() creates one hidden window on first use, and existing() reports it without
 * creating one. Ctrl+Enter hides it, the close box deletes it so the next instance() starts empty,
 * and toggle shows it beside a given sheet. Each test deletes its window so the next test starts
 * with none.
 */
#include "BigShow.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

// The read-out window: one for the program, Ctrl+Enter hides it, the close box removes it.
class TestBigShow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void init() { m_fixture.init(); }

    void cleanup() { m_fixture.cleanup(); }

    void oneWindowCreatedOnUse()
    {
        QVERIFY(!BigShow::existing());
        BigShow *window = BigShow::instance();
        // A second call returns the same window rather than creating another.
        QCOMPARE(BigShow::instance(), window);
        QCOMPARE(BigShow::existing(), window);
        QVERIFY(window->isHidden());
        QVERIFY(window->caption().isEmpty());
        QCOMPARE(window->windowTitle(), QString::fromUtf8("特写"));
        QVERIFY(window->windowFlags() & Qt::Tool);
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->Label1()->font().pointSizeF(), 36.0);
        // Deleting the window clears existing(), so the next instance() creates a fresh one.
        delete window;
        QVERIFY(!BigShow::existing());
    }

    void ctrlEnterHides()
    {
        BigShow *window = BigShow::instance();
        window->setCaption(QStringLiteral("12.35"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window, Qt::Key_A);
        QVERIFY(window->isVisible());
        // A plain key leaves the window shown; only Ctrl with Return hides it.
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(window->isHidden());
        // The sheet shows it again with the text it had.
        window->show();
        QCOMPARE(window->caption(), QStringLiteral("12.35"));
        delete window;
    }

    void closeBoxRemovesIt()
    {
        QPointer<BigShow> window = BigShow::instance();
        window->setCaption(QStringLiteral("A1"));
        window->show();
        QVERIFY(window->close());
        // The window goes away only after events are processed, so the pointer is polled until it
        // is null.
        QTRY_VERIFY(window.isNull());
        BigShow *again = BigShow::instance();
        // A new window starts hidden and with an empty caption, not with A1.
        QVERIFY(again->isHidden());
        QVERIFY(again->caption().isEmpty());
        delete again;
    }

    // Ctrl+Enter shows the window beside the sheet wherever the sheet stands now, also after the
    // sheet has moved while the window was hidden.
    void shownBesideTheSheetEachTime()
    {
        QWidget sheet;
        sheet.resize(300, 200);
        sheet.move(40, 60);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        BigShow::toggle(&sheet);
        BigShow *window = BigShow::existing();
        QVERIFY(window && window->isVisible());
        // QRect::right() is the last pixel inside, so +1 puts the window's left edge just past the
        // sheet, level with its top.
        QCOMPARE(window->frameGeometry().topLeft(),
                 QPoint(sheet.frameGeometry().right() + 1, sheet.frameGeometry().top()));
        BigShow::toggle(&sheet);
        QVERIFY(window->isHidden());
        // The sheet moves while the window is hidden, so the next toggle must place the window
        // from the sheet's new position.
        sheet.move(200, 300);
        BigShow::toggle(&sheet);
        QVERIFY(window->isVisible());
        QCOMPARE(window->frameGeometry().topLeft(),
                 QPoint(sheet.frameGeometry().right() + 1, sheet.frameGeometry().top()));
        delete window;
    }

private:
    WindowFixture m_fixture;
};

QTEST_MAIN(TestBigShow)
#include "tst_bigshow.moc"
