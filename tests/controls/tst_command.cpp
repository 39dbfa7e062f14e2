/*
 * Puts a Command button and a line edit in a shown window, drives the button with real cursor
 * moves, QTest mouse and key events and focus changes, and logs each signal as text such as
 * "MouseDown(1,0,30,12)" so that tests compare exact order. After each step, painted() recognises
 * the face on screen by rebuilding every state's cell at the button's size and comparing it with a
 * grab, ignoring caption and icon. init builds a fresh window before each test and cleanup deletes
 * it, so nothing carries between tests.
 */
#include "ButtonLooks.h"
#include "Command.h"
#include "FocusRect.h"
#include "NinePiece.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QtTest>

// The button driven by real pointer, mouse and key events: the signals it raises, in order, and
// the face it paints after each step.
class TestCommand : public QObject
{
    Q_OBJECT

private:
    // The window owns the line edit and the button as children and is the context of every logging
    // connection, so deleting it in cleanup frees all three and ends the connections.
    QWidget *m_window = nullptr;
    // A second focusable widget, used to take the focus away from the button.
    QLineEdit *m_other = nullptr;
    Command *m_button = nullptr;
    // Signals in the order they were raised, each as its name with its arguments.
    QStringList m_log;

    // A point well inside the 73 x 25 button, away from its 3-pixel border.
    static constexpr QPoint Inside{30, 12};

    QPoint global(QPoint p) const { return m_button->mapToGlobal(p); }
    // This moves the real cursor, so hover signals arrive later through the window system rather
    // than at once; callers wait with QTRY.
    void pointerTo(QPoint local) { QCursor::setPos(global(local)); }
    // A point of the 300 x 160 window that is clear of both the button (10,10 to 83,35) and the
    // line edit.
    void pointerAway() { QCursor::setPos(m_window->mapToGlobal(QPoint(250, 140))); }

    // The face the button shows, found by comparing the rendered button (caption and icon left
    // out) with each state's cell painted at the button's size, with and without the rectangle.
    QString painted() const
    {
        // The grab is converted to RGB32 so its pixel values compare directly with the rebuilt
        // faces.
        const QImage shot = m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The caption area grown by 2 pixels on each side, plus the icon when it is shown, is left
        // out of the comparison because text and icon pixels belong to no cell.
        QRect skip = m_button->captionRect().adjusted(-2, -2, 2, 2);
        if (m_button->showsIcon())
            skip = skip.united(m_button->iconRect());
        static const char *names[] = {"Normal", "Pressed", "Disabled", "Hot", "Focused"};
        // States are tried in order, the plain face before the one with the rectangle, and the
        // first full match wins, giving results such as "Focused+rect".
        for (int state = 0; state < 5; ++state) {
            for (bool rect : {false, true}) {
                QImage face = NinePiece::paint(ButtonLooks::cell(m_button->buttonLook(), state),
                                               m_button->size());
                if (rect)
                    FocusRect::draw(face, 2, 2, face.width() - 2, face.height() - 2);
                // A size mismatch stops the comparison at once; otherwise it stops at the first
                // differing pixel outside the skipped area.
                bool same = shot.size() == face.size();
                for (int y = 0; same && y < face.height(); ++y)
                    for (int x = 0; same && x < face.width(); ++x)
                        same = skip.contains(x, y) || shot.pixel(x, y) == face.pixel(x, y);
                if (same)
                    return QString::fromLatin1(names[state]) + (rect ? "+rect" : "");
            }
        }
        // Returned when no state matches, so a failing comparison shows "unknown" against the
        // expected name.
        return QStringLiteral("unknown");
    }

    // Hands back the log and leaves it empty, so each comparison sees only the signals raised
    // since the previous one.
    QStringList takeLog() { return std::exchange(m_log, {}); }

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void init()
    {
        // The pointer is put at a fixed screen spot before the window appears; the check at the
        // end of init requires the button to start without the pointer on it.
        QCursor::setPos(290, 150);
        m_window = new QWidget;
        m_window->resize(300, 160);
        m_other = new QLineEdit(m_window);
        m_other->setGeometry(10, 60, 100, 22);
        m_button = new Command(m_window);
        m_button->setObjectName(QStringLiteral("Command1_0"));
        // 73 x 25 is the size that the caption, icon and stretching checks below assume.
        m_button->setGeometry(10, 10, 73, 25);
        m_button->setButtonLook(Command::WindowLook);
        m_button->setCaption(QStringLiteral("确定"));
        Command *b = m_button;
        // Builds one logging slot per mouse signal name; the coordinates are floats, and arg
        // prints whole values without a decimal point, e.g. 30 rather than 30.0.
        auto mouse = [this](const char *name) {
            return [this, name](int button, int shift, float x, float y) {
                m_log << QStringLiteral("%1(%2,%3,%4,%5)")
                                 .arg(name)
                                 .arg(button)
                                 .arg(shift)
                                 .arg(x)
                                 .arg(y);
            };
        };
        connect(b, &Command::Click, m_window, [this] { m_log << "Click"; });
        connect(b, &Command::DblClick, m_window, [this] { m_log << "DblClick"; });
        connect(b, &Command::KeyDown, m_window, [this](int key, int shift) {
            m_log << QStringLiteral("KeyDown(%1,%2)").arg(key).arg(shift);
        });
        connect(b, &Command::KeyPress, m_window,
                [this](int key) { m_log << QStringLiteral("KeyPress(%1)").arg(key); });
        connect(b, &Command::KeyUp, m_window, [this](int key, int shift) {
            m_log << QStringLiteral("KeyUp(%1,%2)").arg(key).arg(shift);
        });
        connect(b, &Command::MouseOut, m_window, [this] { m_log << "MouseOut"; });
        connect(b, &Command::MouseDown, m_window, mouse("MouseDown"));
        connect(b, &Command::MouseMove, m_window, mouse("MouseMove"));
        connect(b, &Command::MouseUp, m_window, mouse("MouseUp"));
        m_window->show();
        // Grabs and cursor hover need the window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The line edit takes the focus so the button starts unfocused; focus may only arrive
        // after the window is activated, hence QTRY.
        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(painted(), QStringLiteral("Normal"));
        // Signals raised during setup are discarded so each test starts from an empty log.
        m_log.clear();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void mouseClick()
    {
        pointerTo(Inside);
        // Entering raises one MouseMove with button and shift 0 and the local position; the face
        // turns Hot without a rectangle because the focus is still elsewhere.
        QTRY_COMPARE(m_log, QStringList{"MouseMove(0,0,30,12)"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Hot"));
        // A left press takes the focus and presses the button: MouseDown reports the left button
        // as 1, and the face is Pressed with the focus rectangle.
        QTest::mousePress(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(takeLog(), QStringList{"MouseDown(1,0,30,12)"});
        QVERIFY(m_button->hasFocus());
        QVERIFY(m_button->isPressed());
        QCOMPARE(painted(), QStringLiteral("Pressed+rect"));
        // Releasing inside raises MouseUp before Click, and the face returns to Hot, still with
        // the rectangle.
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(takeLog(), (QStringList{"MouseUp(1,0,30,12)", "Click"}));
        QCOMPARE(painted(), QStringLiteral("Hot+rect"));
        // Leaving raises MouseOut, and the focus keeps the face Focused with the rectangle; moving
        // the focus to the line edit then gives Normal and raises no signal.
        pointerAway();
        QTRY_COMPARE(m_log, QStringList{"MouseOut"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
        m_other->setFocus();
        QCOMPARE(painted(), QStringLiteral("Normal"));
        QVERIFY(takeLog().isEmpty());
    }

    // Released outside after a press: no click, the face stays Hot until the focus moves.
    void releaseOutside()
    {
        pointerTo(Inside);
        QTRY_VERIFY(!m_log.isEmpty());
        m_log.clear();
        QTest::mousePress(m_button, Qt::LeftButton, {}, Inside);
        // (120, 40) lies outside the 73 x 25 button, so the release is logged with that position,
        // no Click follows and the button is no longer pressed.
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(120, 40));
        QCOMPARE(takeLog(), (QStringList{"MouseDown(1,0,30,12)", "MouseUp(1,0,120,40)"}));
        QVERIFY(!m_button->isPressed());
    }

    void keyStroke_data()
    {
        QTest::addColumn<int>("key");
        // Space, Return and an ordinary letter all press the button the same way.
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("A") << int(Qt::Key_A);
    }
    void keyStroke()
    {
        QFETCH(int, key);
        m_button->setFocus();
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
        // A key press raises KeyDown with the key code and shift 0, then a MouseDown reported as
        // the left button at (0,0), and shows the pressed face.
        QTest::keyPress(m_button, Qt::Key(key));
        QCOMPARE(takeLog(),
                 (QStringList{QStringLiteral("KeyDown(%1,0)").arg(key), "MouseDown(1,0,0,0)"}));
        QCOMPARE(painted(), QStringLiteral("Pressed+rect"));
        // Auto-repeat neither presses again nor clicks.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        // Sent directly because this event is built with its auto-repeat flag set; it raises only
        // KeyDown, with no second MouseDown.
        QApplication::sendEvent(m_button, &repeat);
        QCOMPARE(takeLog(), QStringList{QStringLiteral("KeyDown(%1,0)").arg(key)});
        // The release raises KeyUp, a MouseUp with button 0 at (0,0), KeyPress with the same key
        // code and finally Click, in that order, and lets the button go.
        QTest::keyRelease(m_button, Qt::Key(key));
        QCOMPARE(takeLog(), (QStringList{QStringLiteral("KeyUp(%1,0)").arg(key), "MouseUp(0,0,0,0)",
                                         QStringLiteral("KeyPress(%1)").arg(key), "Click"}));
        QCOMPARE(painted(), QStringLiteral("Hot+rect"));
        QVERIFY(!m_button->isPressed());
    }

    // Keys that were not pressed on the button, modifiers alone and Ctrl or Alt combinations
    // never click it.
    void keysThatDoNotClick()
    {
        m_button->setFocus();
        // A release whose press never reached the button raises only KeyUp.
        QTest::keyRelease(m_button, Qt::Key_S);
        QCOMPARE(takeLog(), QStringList{QStringLiteral("KeyUp(%1,0)").arg(int(Qt::Key_S))});
        // With Ctrl held, KeyDown reports shift 2, and no press or click follows.
        QTest::keyClick(m_button, Qt::Key_S, Qt::ControlModifier);
        const QStringList ctrlS = takeLog();
        QVERIFY(ctrlS.contains(QStringLiteral("KeyDown(%1,2)").arg(int(Qt::Key_S))));
        QVERIFY(ctrlS.filter(QRegularExpression("^(Mouse|Click)")).isEmpty());
        // Shift on its own is a modifier key and must not press the button.
        QTest::keyPress(m_button, Qt::Key_Shift);
        QTest::keyRelease(m_button, Qt::Key_Shift);
        QVERIFY(takeLog().filter(QRegularExpression("^(Mouse|Click)")).isEmpty());
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
        // Tab moves the focus onto the button; its release arrives there and must not click.
        m_other->setFocus();
        // keyClick sends both the press and the release to the line edit, and Tab moves the focus;
        // the extra release then sent to the button stands for a release arriving after the move.
        QTest::keyClick(m_other, Qt::Key_Tab);
        QTRY_VERIFY(m_button->hasFocus());
        QTest::keyRelease(m_button, Qt::Key_Tab);
        QVERIFY(takeLog().filter(QRegularExpression("^(Mouse|Click)")).isEmpty());
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
    }

    // A key held while the focus leaves lets the button go; its release elsewhere clicks nothing.
    void focusLeavesWhileKeyHeld()
    {
        m_button->setFocus();
        QTest::keyPress(m_button, Qt::Key_Space);
        QVERIFY(m_button->isPressed());
        m_log.clear();
        // Taking the focus away releases the button at once and shows Normal without the
        // rectangle.
        m_other->setFocus();
        QVERIFY(!m_button->isPressed());
        QCOMPARE(painted(), QStringLiteral("Normal"));
        m_button->setFocus();
        // The Space release that reaches the button after it regains the focus must not complete
        // the earlier press.
        QTest::keyRelease(m_button, Qt::Key_Space);
        QVERIFY(takeLog().filter(QRegularExpression("^(Mouse|Click)")).isEmpty());
    }

    // The platform delivers a double click as press, release, double click, release.
    void doubleClick()
    {
        pointerTo(Inside);
        QTRY_VERIFY(!m_log.isEmpty());
        m_log.clear();
        QTest::mousePress(m_button, Qt::LeftButton, {}, Inside);
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        // The double click raises DblClick and then a MouseDown reported at (0,0) rather than at
        // the pointer, and leaves the button pressed; the following release raises MouseUp with
        // the real position and no second Click.
        QTest::mouseDClick(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(painted(), QStringLiteral("Pressed+rect"));
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(takeLog(), (QStringList{"MouseDown(1,0,30,12)", "MouseUp(1,0,30,12)", "Click",
                                         "DblClick", "MouseDown(1,0,0,0)", "MouseUp(1,0,30,12)"}));
        QCOMPARE(painted(), QStringLiteral("Hot+rect"));
    }

    // MouseMove once on entering, MouseOut once on leaving; no rectangle without the focus.
    void hover()
    {
        pointerTo(Inside);
        QTRY_COMPARE(m_log, QStringList{"MouseMove(0,0,30,12)"});
        m_log.clear();
        // Moves within the button raise nothing more, because MouseMove is raised only on
        // entering.
        pointerTo(Inside + QPoint(10, 2));
        pointerTo(Inside + QPoint(20, 3));
        QVERIFY(takeLog().isEmpty());
        QCOMPARE(painted(), QStringLiteral("Hot"));
        pointerAway();
        QTRY_COMPARE(m_log, QStringList{"MouseOut"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Normal"));
        // Entering again after MouseOut raises MouseMove once more, so leaving resets the hover
        // tracking.
        pointerTo(Inside);
        QTRY_COMPARE(m_log, QStringList{"MouseMove(0,0,30,12)"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Hot"));
    }

    // The right button takes the focus but does not press; its release still returns Hot.
    void rightButtonDoesNotPress()
    {
        pointerTo(Inside);
        QTRY_VERIFY(!m_log.isEmpty());
        m_log.clear();
        // The right button gives the button the focus but raises no MouseDown and does not press;
        // its release raises MouseUp with button 2, and the face turns Hot with the rectangle.
        QTest::mousePress(m_button, Qt::RightButton, {}, Inside);
        QVERIFY(!m_button->isPressed());
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
        QTest::mouseRelease(m_button, Qt::RightButton, {}, Inside);
        QCOMPARE(takeLog(), QStringList{"MouseUp(2,0,30,12)"});
        QCOMPARE(painted(), QStringLiteral("Hot+rect"));
    }

    void disabledIgnoresEverything()
    {
        // Disabling switches the state to Disabled at once.
        m_button->setEnabled(false);
        QCOMPARE(m_button->buttonState(), Command::Disabled);
        QCOMPARE(painted(), QStringLiteral("Disabled"));
        // None of these pointer, click, double-click or focus attempts raise a signal, and
        // setFocus is refused while the button is disabled.
        pointerTo(Inside);
        QTest::mouseMove(m_button, Inside + QPoint(3, 0));
        QTest::mouseClick(m_button, Qt::LeftButton, {}, Inside);
        QTest::mouseDClick(m_button, Qt::LeftButton, {}, Inside);
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        m_button->setFocus();
        QVERIFY(!m_button->hasFocus());
        pointerAway();
        QTest::mouseMove(m_window, QPoint(250, 140));
        QVERIFY(takeLog().isEmpty());
        QCOMPARE(painted(), QStringLiteral("Disabled"));
        // Re-enabling with the pointer away gives the plain Normal face.
        m_button->setEnabled(true);
        QCOMPARE(painted(), QStringLiteral("Normal"));
    }

    // Disabled from its own Click, as the main window does, while the pointer is on it and the
    // button holds the focus: leaving it keeps the Disabled face.
    void disabledWhileHovered()
    {
        // This slot runs inside the button's own Click emission and disables the button while the
        // pointer is over it and it holds the focus.
        connect(m_button, &Command::Click, m_button, [this] { m_button->setEnabled(false); });
        pointerTo(Inside);
        QTRY_VERIFY(!m_log.isEmpty());
        m_log.clear();
        QTest::mouseClick(m_button, Qt::LeftButton, {}, Inside);
        QVERIFY(takeLog().contains("Click"));
        QCOMPARE(painted(), QStringLiteral("Disabled"));
        // MouseOut is still raised after the button was disabled, but the face stays Disabled.
        pointerAway();
        QTRY_COMPARE(m_log, QStringList{"MouseOut"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Disabled"));
        m_button->setEnabled(true);
        // After re-enabling, entering gives Hot without the rectangle, so the button no longer
        // holds the focus.
        pointerTo(Inside);
        QTRY_COMPARE(m_log, QStringList{"MouseMove(0,0,30,12)"});
        m_log.clear();
        QCOMPARE(painted(), QStringLiteral("Hot"));
    }

    // Disabled while held down: the release never arrives, so the button lets go at once and
    // works normally when enabled again.
    void disabledWhileHeld()
    {
        // The connection is kept so the disabling slot can be removed before the ordinary click at
        // the end.
        auto disable = connect(m_button, &Command::MouseDown, m_button,
                               [this] { m_button->setEnabled(false); });
        pointerTo(Inside);
        QTRY_VERIFY(!m_log.isEmpty());
        m_log.clear();
        QTest::mousePress(m_button, Qt::LeftButton, {}, Inside);
        // Disabled from within MouseDown, the button ends up not pressed and painted Disabled; the
        // later release raises neither MouseUp nor Click.
        QVERIFY(!m_button->isPressed());
        QCOMPARE(painted(), QStringLiteral("Disabled"));
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(takeLog(), QStringList{"MouseDown(1,0,30,12)"});
        disconnect(disable);
        m_button->setEnabled(true);
        // Once enabled again, a full click raises all three signals as usual, so no pressed state
        // was left behind.
        QTest::mouseClick(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(takeLog(), (QStringList{"MouseDown(1,0,30,12)", "MouseUp(1,0,30,12)", "Click"}));
    }

    // A new caption returns a focused button to Normal until the next focus or pointer event.
    void captionChangeRepaintsNormal()
    {
        m_button->setFocus();
        QCOMPARE(painted(), QStringLiteral("Focused+rect"));
        // The new caption is centred across the 73-pixel width, e.g. a 40-pixel caption starts at
        // (73 - 40) / 2 = 16.
        m_button->setCaption(QStringLiteral("存入数据库"));
        QCOMPARE(painted(), QStringLiteral("Normal"));
        QCOMPARE(m_button->captionRect().x(), (73 - m_button->captionRect().width()) / 2);
    }

    void oneToOneAtCellSize()
    {
        // With no caption nothing is drawn over the face, so at 18 x 21 the grab must equal the
        // look-18 Normal cell pixel for pixel.
        m_button->setCaption(QString());
        m_button->resize(18, 21);
        const QImage shot = m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot, ButtonLooks::cell(18, Command::Normal));
    }

    // 73 x 25 in look 18: corners as in the cell, edges and centre stretched in the cell's colours.
    void stretchedAtUsualSize()
    {
        m_button->setCaption(QString());
        const QImage shot = m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage &cell = ButtonLooks::cell(18, Command::Normal);
        QCOMPARE(shot.size(), QSize(73, 25));
        // The four 3 x 3 corners are copied unchanged: the right ones from cell columns 15..17 to
        // x 70..72, the bottom ones from cell rows 18..20 to y 22..24.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                QCOMPARE(shot.pixel(x, y), cell.pixel(x, y));
                QCOMPARE(shot.pixel(70 + x, y), cell.pixel(15 + x, y));
                QCOMPARE(shot.pixel(x, 22 + y), cell.pixel(x, 18 + y));
                QCOMPARE(shot.pixel(70 + x, 22 + y), cell.pixel(15 + x, 18 + y));
            }
        }
        // The edge rows and columns hold the border, top rim and face values from look18Colours'
        // Normal row, repeated along their length.
        for (int x = 3; x < 70; ++x) {
            QCOMPARE(shot.pixel(x, 0), 0xFF003C74u);
            QCOMPARE(shot.pixel(x, 1), 0xFFFFFFFFu);
            QCOMPARE(shot.pixel(x, 24), 0xFF003C74u);
        }
        for (int y = 3; y < 22; ++y) {
            QCOMPARE(shot.pixel(0, y), 0xFF003C74u);
            QCOMPARE(shot.pixel(72, y), 0xFF003C74u);
            for (int x = 3; x < 70; ++x)
                QCOMPARE(shot.pixel(x, y), 0xFFE9EBF5u);
        }
    }

    void iconAndCaption_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("iconX");
        QTest::addColumn<int>("captionX");
        // Alignment 1 puts the icon at the left with the caption after it, and 2 puts the icon at
        // the right with the caption at the left. For the 16-pixel icon on 73 x 25, y is 4, and
        // the right-aligned x of 52 leaves the same 5-pixel margin as the left case.
        QTest::newRow("icon left") << 1 << 5 << 23;
        QTest::newRow("icon right") << 2 << 52 << 5;
    }
    void iconAndCaption()
    {
        QFETCH(int, align);
        QFETCH(int, iconX);
        QFETCH(int, captionX);
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        m_button->setCaption(QStringLiteral("I"));
        m_button->setFontColor(Qt::black);
        m_button->setIcon(icon);
        // After setIcon, and before any setIconAlign call, the alignment already reads 1.
        QCOMPARE(m_button->iconAlign(), 1);
        m_button->setIconAlign(align);
        QCOMPARE(m_button->iconRect(), QRect(iconX, 4, 16, 16));
        QCOMPARE(m_button->captionRect().x(), captionX);

        // On the rendered face: red exactly where the icon is, dark caption ink inside the caption.
        const QImage shot = m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect red;
        QRect ink;
        // Columns within 3 pixels of either side are skipped to leave out the border. Pure red
        // marks icon pixels, and dark pixels (gray below 128) within rows 3..21 mark caption ink;
        // each hit grows a bounding rectangle that starts empty.
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 3; x < shot.width() - 3; ++x) {
                const QRgb c = shot.pixel(x, y);
                if (c == qRgb(255, 0, 0))
                    red |= QRect(x, y, 1, 1);
                else if (y >= 3 && y < 22 && qGray(c) < 128)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        // The red bounding box must equal the icon rectangle exactly, and the ink box must fit
        // inside the caption rectangle.
        QCOMPARE(red, m_button->iconRect());
        QVERIFY(!ink.isEmpty());
        QVERIFY2(m_button->captionRect().contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                                           .arg(ink.x())
                                                                           .arg(ink.y())
                                                                           .arg(ink.width())
                                                                           .arg(ink.height())));

        // Held down, both move one pixel right and down; released, they return.
        QTest::mousePress(m_button, Qt::LeftButton, {}, Inside);
        // While pressed, both rectangles shift one pixel right and down, so the reported geometry
        // follows the pressed offset.
        QCOMPARE(m_button->iconRect().topLeft(), QPoint(iconX + 1, 5));
        QCOMPARE(m_button->captionRect().x(), captionX + 1);
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, Inside);
        QCOMPARE(m_button->iconRect().topLeft(), QPoint(iconX, 4));

        // Disabled: icon hidden, caption centred; enabled again: both back where they were.
        m_button->setEnabled(false);
        // While disabled the icon is hidden and the caption is centred on its own, but the
        // alignment is kept, so enabling restores both positions.
        QVERIFY(!m_button->showsIcon());
        QCOMPARE(m_button->captionRect().x(), (73 - m_button->captionRect().width()) / 2);
        m_button->setEnabled(true);
        QVERIFY(m_button->showsIcon());
        QCOMPARE(m_button->iconAlign(), align);
        QCOMPARE(m_button->iconRect().x(), iconX);
        QCOMPARE(m_button->captionRect().x(), captionX);
    }

    void storedProperties()
    {
        // A window's stored set: lower-case keys, no IconAlign, Enabled or FontColor.
        QFont font(QStringLiteral("DejaVu Serif"), 13);
        font.setBold(true);
        // Keys are matched regardless of case, so the lower-case caption, font and buttonlook are
        // all applied.
        m_button->readProperties(
                {{"caption", QStringLiteral("新建")}, {"font", font}, {"buttonlook", 18}});
        QVERIFY(m_button->isEnabled());
        QCOMPARE(m_button->caption(), QStringLiteral("新建"));
        QCOMPARE(m_button->font(), font);
        // Values absent from the map keep their defaults: enabled, black font colour and alignment
        // 0.
        QCOMPARE(m_button->fontColor(), QColor(Qt::black));
        QCOMPARE(m_button->iconAlign(), 0);
        QCOMPARE(painted(), QStringLiteral("Normal"));
        // Written keys are capitalised, and only these three appear; Enabled, FontColor and
        // IconAlign are not written here.
        QCOMPARE(m_button->writeProperties(),
                 (QVariantMap{
                         {"Caption", QStringLiteral("新建")}, {"Font", font}, {"ButtonLook", 18}}));

        // A stored icon with IconAlign 0 shows at the left.
        QPixmap icon(16, 16);
        icon.fill(Qt::blue);
        Command loaded(m_window);
        loaded.resize(73, 25);
        // An Icon with no IconAlign makes the alignment 1; a stored Enabled of false takes effect
        // and sets the state to Disabled; and with no Caption stored the default caption is used.
        loaded.readProperties(
                {{"Icon", icon}, {"Enabled", false}, {"FontColor", QColor(Qt::blue)}});
        QCOMPARE(loaded.iconAlign(), 1);
        QCOMPARE(loaded.caption(), Command::DefaultCaption);
        QVERIFY(!loaded.isEnabled());
        QCOMPARE(loaded.buttonState(), Command::Disabled);
        loaded.setEnabled(true);
        QVERIFY(loaded.showsIcon());
        // Once enabled, the icon shows at the left position, x 5, as in iconAndCaption.
        QCOMPARE(loaded.iconRect().x(), 5);

        // One default caption both ways; a new button writes nothing at all.
        Command fresh(m_window);
        QCOMPARE(fresh.caption(), Command::DefaultCaption);
        // A new button writes an empty map, and reading that map back gives the same default
        // caption and look 0.
        QCOMPARE(fresh.writeProperties(), QVariantMap());
        Command copy(m_window);
        copy.readProperties(fresh.writeProperties());
        QCOMPARE(copy.caption(), fresh.caption());
        QCOMPARE(copy.buttonLook(), 0);
    }

    // A look number outside 0..25 is kept but paints look 0.
    void unknownLookPaintsLookZero()
    {
        m_button->setButtonLook(40);
        QCOMPARE(m_button->buttonLook(), 40);
        const QImage shot = m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Row 12 of the 25-pixel face lies in the stretched middle, so it is compared with row 10
        // of the 21-pixel cell; column 0 comes from the left edge and column 5 from the centre.
        QCOMPARE(shot.pixel(0, 12), ButtonLooks::cell(0, Command::Normal).pixel(0, 10));
        QCOMPARE(shot.pixel(5, 12), ButtonLooks::cell(0, Command::Normal).pixel(5, 10));
    }
};

// A full application object is needed here because the test shows widgets, moves the cursor and
// grabs widgets.
QTEST_MAIN(TestCommand)
#include "tst_command.moc"
