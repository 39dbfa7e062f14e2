#include "TestSupport.h"
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Where windows open: centred on their opener or on the screen, beside another window, and whole
// on the screen however near its edge the other window stands. The offscreen screen is 800 x 800.
// Places and sizes in the tables are those of the frames; a window shown throughout tells how
// wide the frames are, as the program's main window does.
class TestWindowPlace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        pinCLocale();
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        m_shown.setGeometry(10, 10, 50, 50);
        m_shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_shown));
        m_margins = m_shown.windowHandle()->frameMargins();
    }

    void centre_data()
    {
        QTest::addColumn<QRect>("opener"); // null: none; a negative width: one that is hidden
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("on its opener")
                << QRect(100, 50, 300, 200) << QSize(100, 80) << QPoint(200, 110);
        QTest::newRow("on a smaller opener")
                << QRect(300, 300, 50, 40) << QSize(150, 100) << QPoint(250, 270);
        QTest::newRow("no opener: on the screen") << QRect() << QSize(200, 100) << QPoint(300, 350);
        QTest::newRow("a hidden opener: on the screen")
                << QRect(0, 0, -1, 10) << QSize(200, 100) << QPoint(300, 350);
        QTest::newRow("opener at the bottom right: kept on the screen")
                << QRect(650, 720, 200, 100) << QSize(300, 200) << QPoint(500, 600);
        QTest::newRow("opener at the top left: kept on the screen")
                << QRect(0, 0, 100, 60) << QSize(300, 200) << QPoint(0, 0);
        QTest::newRow("larger than the screen: its top left corner shown")
                << QRect(100, 100, 200, 200) << QSize(900, 900) << QPoint(0, 0);
    }

    void centre()
    {
        QFETCH(QRect, opener);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QWidget openerWindow;
        if (!opener.isNull() && opener.width() > 0) {
            openerWindow.setGeometry(opener.marginsRemoved(m_margins));
            openerWindow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&openerWindow));
            QCOMPARE(openerWindow.frameGeometry(), opener);
        }
        QWidget window;
        window.resize(size.shrunkBy(m_margins));
        WindowPlace::centre(&window, opener.isNull() ? nullptr : &openerWindow);
        QCOMPARE(WindowPlace::frameOf(&window), QRect(expected, size));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry(), QRect(expected, size));
    }

    void beside_data()
    {
        QTest::addColumn<QRect>("other");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("right of it, tops level")
                << QRect(100, 100, 300, 200) << QSize(100, 50) << QPoint(400, 100);
        QTest::newRow("no room on the right: left of it")
                << QRect(600, 100, 150, 200) << QSize(100, 50) << QPoint(500, 100);
        QTest::newRow("no room on either side: on the screen's right edge")
                << QRect(50, 100, 700, 200) << QSize(100, 50) << QPoint(700, 100);
        QTest::newRow("near the bottom: kept on the screen")
                << QRect(100, 780, 300, 200) << QSize(100, 50) << QPoint(400, 750);
    }

    void beside()
    {
        QFETCH(QRect, other);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QWidget otherWindow;
        otherWindow.setGeometry(other.marginsRemoved(m_margins));
        otherWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&otherWindow));
        QWidget window;
        window.resize(size.shrunkBy(m_margins));
        WindowPlace::beside(&window, &otherWindow);
        QCOMPARE(WindowPlace::frameOf(&window), QRect(expected, size));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry(), QRect(expected, size));
    }

private:
    QWidget m_shown;
    QMargins m_margins;
};

QTEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
