#include "AddOne.h"
#include "Command.h"
#include "ProgramWindows.h"
#include "QtPrompter.h"
#include "RestoreDataBaseForm.h"
#include "SelectGongCheng.h"
#include "SelectionSteps.h"
#include "Setup.h"
#include "SheetFlow.h"
#include "SheetWindows.h"
#include "WindowLook.h"
#include "XDesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

using namespace SheetFlow;

namespace {
// How a window looks on the desktop: its kind for the window manager, its frame buttons, whether
// the task bar lists it and whether it keeps its size.
struct Look
{
    const char *type; // the most specific _NET_WM_WINDOW_TYPE
    bool minimiseBox;
    bool maximiseBox;
    bool inTaskBar;
    bool fixedSize = true;
};

QString describe(const XDesktop::Facts &facts)
{
    return QStringLiteral("%1%2%3, %4, frame %5,%6 %7x%8")
            .arg(facts.types.value(0).remove(QStringLiteral("_NET_WM_WINDOW_TYPE_")),
                 facts.asksMinimiseBox() ? QStringLiteral(" minimise") : QString(),
                 facts.asksMaximiseBox() ? QStringLiteral(" maximise") : QString(),
                 facts.inTaskBar() ? QStringLiteral("in the task bar")
                                   : QStringLiteral("not in the task bar"))
            .arg(facts.frame.x())
            .arg(facts.frame.y())
            .arg(facts.frame.width())
            .arg(facts.frame.height());
}

// The distance of two rectangles' centres on each axis, in pixels.
QPoint centreOffset(const QRect &a, const QRect &b)
{
    const QPoint twice = (a.topLeft() + a.bottomRight()) - (b.topLeft() + b.bottomRight());
    return QPoint(std::abs(twice.x()) / 2, std::abs(twice.y()) / 2);
}
} // namespace

// The program's windows on a real X desktop with the openbox window manager, as an operator sees
// them: what each window asks of the window manager (its kind, its frame buttons in the Motif
// hints, its place in the task bar), what the window manager grants (_NET_WM_ALLOWED_ACTIONS),
// where it puts the window and which window ends up in front. openbox gives every window it
// decorates a minimise button, whatever the window asks; the boxes a window asks for are read
// from its Motif hints, which window managers that honour them follow.
class TestDesktopWindows : public QObject
{
    Q_OBJECT
public:
    explicit TestDesktopWindows(const XDesktop &desktop)
        : m_desktop(desktop)
    {}

private Q_SLOTS:
    void initTestCase()
    {
        // Only a desktop whose programs are not there is skipped: one that fails to start would
        // otherwise hide every fault of the windows.
        if (!m_desktop.installed())
            QSKIP(qPrintable(QStringLiteral("No X desktop to show the windows on: %1")
                                     .arg(m_desktop.whyNot())));
        if (!m_desktop.running())
            QFAIL(qPrintable(QStringLiteral("The X desktop failed: %1").arg(m_desktop.whyNot())));
        m_fixture.initTestCase();
    }

    void init()
    {
        m_fixture.init();
        m_form = openMainForm(
                m_fixture, sampleConfig(), [] {},
                [this](MainForm &form) { m_windows = std::make_unique<ProgramWindows>(form); });
        QVERIFY(m_form);
    }

    void cleanup()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<AddOne *>(window) || qobject_cast<RestoreDataBaseForm *>(window))
                window->close();
        }
        SheetWindowTesting::closeAll();
        delete Setup::existing();
        m_windows.reset();
        m_form.reset();
        m_fixture.cleanup();
    }

    // The main window: a minimise box and no maximise box, in the task bar, centred on the
    // screen. Its settings button opens the settings dialog, alike but centred on it.
    void mainWindowAndSettingsDialog()
    {
        const XDesktop::Facts main = shown(m_form.get(), "主窗口");
        checkLook(main, {"_NET_WM_WINDOW_TYPE_NORMAL", true, false, true});
        // The first window of the program is placed before any frame is known: half a title bar
        // off at most.
        checkCentred(main.frame, m_desktop.screen(), 12);

        QTest::mouseClick(m_form->Command2(9), Qt::LeftButton);
        Setup *setup = Setup::existing();
        QVERIFY(setup);
        const XDesktop::Facts facts = shown(setup, "设定电子天平接口（RS232）参数");
        checkLook(facts, {"_NET_WM_WINDOW_TYPE_NORMAL", true, false, true});
        checkCentred(facts.frame, main.frame, 2);

        // Kept with the main window: minimised, it comes back with the main window.
        const auto mainId = quint32(m_form->winId());
        const auto setupId = quint32(setup->winId());
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.transientFor(setupId), mainId, 5000);
        m_desktop.minimise(setupId);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.iconic(setupId), 5000);
        m_desktop.activate(mainId);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.facts(setupId).managed, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.facts(mainId).managed, 5000);

        // "取消": the main window is active again and takes the keys.
        m_desktop.activate(setupId);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), setupId, 5000);
        QTest::mouseClick(setup->Cancel(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), mainId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->isActiveWindow(), 5000);
    }

    // A test-kind button: the project selection window, out of the task bar and centred on the
    // main window; "新建": the sheet, centred on the selection window, and the read-out window
    // "特写" right beside it, a small window with a close box alone and out of the task bar.
    void selectionSheetAndReadOut()
    {
        const XDesktop::Facts main = shown(m_form.get(), "主窗口");
        SelectGongCheng &selection = m_windows->selection();
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, m_fixture.prompter, 1));
        const XDesktop::Facts chooser = shown(&selection, "请选择或新建工程");
        checkLook(chooser, {"_NET_WM_WINDOW_TYPE_NORMAL", true, false, false});
        checkCentred(chooser.frame, main.frame, 2);
        QVERIFY(QTest::qWaitForWindowActive(&selection));

        QTest::keyClicks(selection.Grid(), QStringLiteral("tamo"));
        QTest::mouseClick(selection.Create(), Qt::LeftButton);
        SheetWindow *sheet = SheetWindows::existing(1);
        QVERIFY(sheet);
        const XDesktop::Facts sheetFacts = shown(sheet, "采集液限（含水率）试验数据");
        checkLook(sheetFacts, {"_NET_WM_WINDOW_TYPE_NORMAL", true, false, true});
        checkCentred(sheetFacts.frame, chooser.frame, 2);

        BigShow *readOut = BigShow::existing();
        QVERIFY(readOut);
        const XDesktop::Facts readOutFacts = shown(readOut, "特写");
        checkLook(readOutFacts, {"_NET_WM_WINDOW_TYPE_UTILITY", false, false, false});
        QVERIFY2(std::abs(readOutFacts.frame.left() - (sheetFacts.frame.right() + 1)) <= 2,
                 qPrintable(describe(readOutFacts)));
        QVERIFY2(std::abs(readOutFacts.frame.top() - sheetFacts.frame.top()) <= 2,
                 qPrintable(describe(readOutFacts)));
    }

    // "编号自加一" on a sheet: the auto-increment dialog, a dialog without minimise and maximise
    // boxes, out of the task bar, centred on the sheet.
    void autoIncrementDialog()
    {
        SheetWindow *sheet =
                SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, 1);
        QVERIFY(sheet);
        const XDesktop::Facts sheetFacts = shown(sheet, "采集液限（含水率）试验数据");
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QWidget *field = QApplication::focusWidget();
        QVERIFY(field && field->window() == sheet);
        QTest::mouseClick(sheet->findChild<Command *>(QStringLiteral("Command3")), Qt::LeftButton);
        AddOne *dialog = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<AddOne *>(window); found && found->isVisible())
                dialog = found;
        }
        QVERIFY(dialog);
        const XDesktop::Facts facts = shown(dialog, "编号自加一");
        checkLook(facts, {"_NET_WM_WINDOW_TYPE_DIALOG", false, false, false});
        checkCentred(facts.frame, sheetFacts.frame, 2);
        // The sheet behind it is disabled: the keys go to the dialog.
        const auto dialogId = quint32(dialog->winId());
        const auto sheetId = quint32(sheet->winId());
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), dialogId, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.transientFor(dialogId), sheetId, 5000);

        // Minimised, the dialog goes with the sheet, and both come back when the sheet is
        // restored, the dialog active.
        minimiseAndRestoreOwner(dialog, sheetId);
        if (QTest::currentTestFailed())
            return;

        // "确定": the sheet is active again, the keyboard in the field it had.
        const QPointer<AddOne> open(dialog);
        QTest::mouseClick(dialog->Command1(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), sheetId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isActiveWindow(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, 5000);
    }

    // A double click on the selection window's background: the restore window, a tool window
    // without minimise and maximise boxes, out of the task bar, centred on the screen.
    void restoreWindow()
    {
        SelectGongCheng &selection = m_windows->selection();
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, m_fixture.prompter, 1));
        shown(&selection, "请选择或新建工程");
        QTest::mouseDClick(&selection, Qt::LeftButton, {},
                           WindowLook::twipsRect(3000, 150, 100, 100).center());
        RestoreDataBaseForm *restore = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<RestoreDataBaseForm *>(window);
                found && found->isVisible())
                restore = found;
        }
        QVERIFY(restore);
        const XDesktop::Facts facts = shown(restore, "恢复备份数据库");
        checkLook(facts, {"_NET_WM_WINDOW_TYPE_UTILITY", false, false, false});
        checkCentred(facts.frame, m_desktop.screen(), 2);

        // It opens active, kept with the selection window.
        const auto restoreId = quint32(restore->winId());
        const auto selectionId = quint32(selection.winId());
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), restoreId, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.transientFor(restoreId), selectionId, 5000);

        // Minimised, it goes with the selection window; restoring that brings both back, the
        // restore window active.
        minimiseAndRestoreOwner(restore, selectionId);
        if (QTest::currentTestFailed())
            return;

        // Closed, it gives the keys back to the selection window.
        restore->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), selectionId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(selection.isActiveWindow(), 5000);
    }

    // A message box of the running program: a dialog without minimise and maximise boxes, out of
    // the task bar, centred on the window it speaks for.
    void messageBox()
    {
        const XDesktop::Facts main = shown(m_form.get(), "主窗口");
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        XDesktop::Facts box;
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, this, [&] {
            auto *shownBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shownBox)
                return;
            const XDesktop::Facts facts = m_desktop.facts(shownBox->winId());
            if (!facts.managed)
                return;
            reader.stop();
            box = facts;
            shownBox->button(QMessageBox::Ok)->click();
        });
        // However the box behaves, it does not stay open.
        QTimer::singleShot(10000, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        reader.start();
        QtPrompter prompter;
        QCOMPARE(prompter.ask({u("提示"), u("数据已恢复")}), Prompter::Answer::Ok);
        QVERIFY2(box.managed, "the message box was not shown");
        qInfo("%s: %s", "消息框", qPrintable(describe(box)));
        checkLook(box, {"_NET_WM_WINDOW_TYPE_DIALOG", false, false, false});
        checkCentred(box.frame, main.frame, 2);
    }

    // The store's boxes on a sheet while another window is active, each after the other: each
    // belongs to the sheet, centred on it and active when shown; afterwards the sheet is active
    // again with the keyboard in its field.
    void messageBoxesOfASequence()
    {
        SheetWindow *sheet =
                SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, 1);
        QVERIFY(sheet);
        const XDesktop::Facts sheetFacts = shown(sheet, "采集液限（含水率）试验数据");
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        typeInto(sheet, 0, "S1");
        typeInto(sheet, 1, "H1");
        sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
        SheetWindowTesting::type(sheet, QStringLiteral("GC1"));
        QWidget *field = QApplication::focusWidget();
        QCOMPARE(field, static_cast<QWidget *>(sheet->GCBHText()));
        const auto sheetId = quint32(sheet->winId());
        const auto mainId = quint32(m_form->winId());
        m_desktop.activate(mainId);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), mainId, 5000);

        QtPrompter boxes;
        Prompter::setCurrent(&boxes);
        const QList<Seen> seen =
                answerBoxes([&] { QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier); });
        Prompter::setCurrent(&m_fixture.prompter);
        QStringList texts;
        for (const Seen &box : seen)
            texts << box.text;
        QCOMPARE(texts, (QStringList{storeWait(), storedText(), askExit()}));
        for (const Seen &box : seen) {
            const QByteArray what = (box.text + u(": ") + describe(box.facts)).toUtf8();
            QVERIFY2(box.owner == sheetId, what.constData());
            QVERIFY2(box.active, what.constData());
            checkCentred(box.facts.frame, sheetFacts.frame, 2);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), sheetId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isActiveWindow(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, 5000);
    }

    // "编号导出" on a sheet: Qt's file dialog, a dialog that may be resized but has no minimise or
    // maximise box, out of the task bar like the message boxes, centred on the sheet.
    void fileDialog()
    {
        SheetWindow *sheet =
                SelectionSteps::openNew(*m_form, m_windows->selection(), m_fixture.prompter, 1);
        QVERIFY(sheet);
        const XDesktop::Facts sheetFacts = shown(sheet, "采集液限（含水率）试验数据");
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        XDesktop::Facts dialog;
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, this, [&] {
            QWidget *shownDialog = QApplication::activeModalWidget();
            if (!shownDialog)
                return;
            const XDesktop::Facts facts = m_desktop.facts(shownDialog->winId());
            if (!facts.managed)
                return;
            reader.stop();
            dialog = facts;
            shownDialog->close();
        });
        QTimer::singleShot(10000, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        reader.start();
        QtPrompter prompter;
        Prompter::FileRequest request;
        request.title = u("导出到");
        request.directory = m_fixture.folder().path();
        request.filter = u("编号文件 (*.BH)");
        QCOMPARE(prompter.saveFileName(request), QString());
        QVERIFY2(dialog.managed, "the file dialog was not shown");
        qInfo("%s: %s", "导出到", qPrintable(describe(dialog)));
        checkLook(dialog, {"_NET_WM_WINDOW_TYPE_DIALOG", false, false, false, false});
        checkCentred(dialog.frame, sheetFacts.frame, 2);
    }

    // After a sample is deleted the sheet closes, the main window comes back and the selection
    // window, shown last, stands in front of it and is active.
    void selectionInFrontAfterSampleDeletion()
    {
        m_fixture.folder().put(TestKinds::kind(1).dataFile(),
                               flowFile(TestKinds::kind(1), "restored"));
        SelectGongCheng &selection = m_windows->selection();
        ScriptedPrompter &prompter = m_fixture.prompter;
        QVERIFY(SelectionSteps::showSelection(*m_form, selection, prompter, 1));
        prompter.answer(Prompter::Answer::No);
        SelectionSteps::doubleClickRow(selection.Grid(), 1);
        SheetWindow *sheet = SheetWindows::existing(1);
        QVERIFY(sheet);
        shown(sheet, "采集液限（含水率）试验数据");
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        prompter.clear();
        deleteSecondSample(prompter, sheet);
        QVERIFY(!QTest::currentTestFailed());
        prompter.clear();
        QVERIFY(!SheetWindows::existing(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        shown(m_form.get(), "主窗口");
        shown(&selection, "请选择或新建工程");
        const quint32 main = quint32(m_form->winId());
        const quint32 chooser = quint32(selection.winId());
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), chooser, 5000);
        const QList<quint32> stack = m_desktop.stacking();
        QVERIFY(stack.contains(main));
        QVERIFY2(stack.indexOf(chooser) > stack.indexOf(main),
                 "the selection window is behind the main window");
        QTRY_VERIFY_WITH_TIMEOUT(selection.isActiveWindow(), 5000);
    }

private:
    // A message box as the window manager showed it.
    struct Seen
    {
        QString text;
        XDesktop::Facts facts;
        quint32 owner = 0; // WM_TRANSIENT_FOR
        bool active = false;
    };

    // Runs the step and answers each message box it shows, once the window manager shows it and
    // it is active or has not become active within two seconds: Ok, or No where the box asks.
    QList<Seen> answerBoxes(const std::function<void()> &step)
    {
        QList<Seen> seen;
        QPointer<QMessageBox> current;
        QDeadlineTimer activeBy;
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            const auto id = quint32(box->winId());
            const XDesktop::Facts facts = m_desktop.facts(id);
            if (!facts.managed)
                return;
            if (current != box) {
                current = box;
                activeBy = QDeadlineTimer(2000);
            }
            const bool active = m_desktop.activeWindow() == id && box->isActiveWindow();
            if (!active && !activeBy.hasExpired())
                return;
            seen.append({box->text(), facts, m_desktop.transientFor(id), active});
            QAbstractButton *answer = box->button(QMessageBox::No);
            if (!answer)
                answer = box->button(QMessageBox::Ok);
            if (answer)
                answer->click();
            else
                box->close();
        });
        // However the boxes behave, none stays open.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [] {
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(20000);
        reader.start();
        step();
        return seen;
    }

    // Minimises the dialog; once the window manager has it minimised, activating its owner
    // brings both back, the dialog active.
    void minimiseAndRestoreOwner(const QWidget *dialog, quint32 ownerId)
    {
        const auto dialogId = quint32(dialog->winId());
        m_desktop.minimise(dialogId);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.iconic(dialogId), 5000);
        m_desktop.activate(ownerId);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.facts(ownerId).managed, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_desktop.facts(dialogId).managed, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.activeWindow(), dialogId, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isActiveWindow(), 5000);
    }

    // The window once the window manager shows it; fails the running test when it does not
    // within five seconds.
    XDesktop::Facts shown(const QWidget *window, const char *name)
    {
        XDesktop::Facts facts;
        const QDeadlineTimer deadline(5000);
        while (!(facts = m_desktop.facts(quint32(window->winId()))).managed &&
               !deadline.hasExpired())
            QTest::qWait(20);
        if (!facts.managed)
            QTest::qFail(qPrintable(QStringLiteral("%1 was not shown").arg(u(name))), __FILE__,
                         __LINE__);
        else
            qInfo("%s: %s", name, qPrintable(describe(facts)));
        return facts;
    }

    void checkLook(const XDesktop::Facts &facts, const Look &look)
    {
        const QByteArray what = describe(facts).toUtf8();
        QVERIFY2(!facts.types.isEmpty() && facts.types.first() == QLatin1String(look.type),
                 what.constData());
        QVERIFY2(facts.asksMinimiseBox() == look.minimiseBox, what.constData());
        QVERIFY2(facts.asksMaximiseBox() == look.maximiseBox, what.constData());
        QVERIFY2(facts.asksClose(), what.constData());
        QVERIFY2(facts.inTaskBar() == look.inTaskBar, what.constData());
        // What the window manager grants: a window of fixed size can be neither resized nor
        // maximised.
        QVERIFY2(facts.allows("CLOSE"), what.constData());
        if (look.fixedSize) {
            QVERIFY2(!facts.allows("RESIZE"), what.constData());
            QVERIFY2(!facts.allows("MAXIMIZE_HORZ") && !facts.allows("MAXIMIZE_VERT"),
                     what.constData());
        }
        if (look.minimiseBox)
            QVERIFY2(facts.allows("MINIMIZE"), what.constData());
    }

    void checkCentred(const QRect &frame, const QRect &on, int tolerance)
    {
        const QPoint offset = centreOffset(frame, on);
        QVERIFY2(offset.x() <= tolerance && offset.y() <= tolerance,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 is %5,%6 off the centre of %7,%8 "
                                           "%9x%10")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())
                                    .arg(offset.x())
                                    .arg(offset.y())
                                    .arg(on.x())
                                    .arg(on.y())
                                    .arg(on.width())
                                    .arg(on.height())));
    }

    const XDesktop &m_desktop;
    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    std::unique_ptr<ProgramWindows> m_windows;
};

// The desktop comes first and goes last: the application connects to its display and has to
// leave it before the server stops.
int main(int argc, char *argv[])
{
    XDesktop desktop;
    if (desktop.running()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", desktop.display());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        TestDesktopWindows test(desktop);
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_desktopwindows.moc"
