#include "BigShow.h"
#include "Clock.h"
#include "MainForm.h"
#include "ParallelPort.h"
#include "ProgramFolder.h"
#include "QtPrompter.h"
#include "RecordingParallelPort.h"
#include "SampleSettings.h"
#include "ScriptedPrompter.h"
#include "Setup.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetWindows.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"
#include "WindowLook.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

// Pictures of the program's windows for review by eye, drawn on the offscreen platform with the
// program's fonts, a fixed date and an empty program folder of its own:
//   MainForm.png        the main window, balance 6 connected;
//   Setup.png           the settings dialog as the first start opens it, without settings;
//   Setup-countdown.png the same with the read test's countdown showing;
//   Setup-filled.png    the dialog over settings of three balances, one of a custom model;
//   BigShow.png         the read-out window;
//   MessageBox.png      a message box whose title is longer than its text;
//   Sheet-<window>.png  the sheet of each of the six kinds with three samples typed in, key by
//                       key, its scroll bar shown and the focus in a box-number cell.

namespace {

QString out;
int written = 0;

bool save(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(out).filePath(name);
    if (!window->grab().toImage().save(path)) {
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    ++written;
    return true;
}

void typeInto(SheetWindow *sheet, int cell, const QString &text)
{
    QLineEdit *edit = sheet->grid()->Text1(cell);
    if (edit->isHidden() || !edit->isEnabled())
        return;
    QTest::mouseClick(edit, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (const QChar c : text) {
        QTest::keyClick(sheet->focusWidget(), c.toLatin1());
        QCoreApplication::processEvents();
    }
}

// Three samples of a new project: a project number; for two samples the sample and box numbers,
// a depth where the kind has one, the first masses, then (on a kind with a second stage) the second
// masses; a third sample number and box number, which open a fourth group. The view is back at
// the top and the focus in the second box number of the first sample.
bool sheetShot(ScriptedPrompter &prompter, int kindNumber)
{
    SheetLinks links;
    links.balanceConnected = [] {
        return false;
    };
    links.dropEmptyGroups = [] {
        return false;
    };
    SheetWindow *sheet = SheetWindows::openNew(kindNumber, links);
    if (!sheet || !QTest::qWaitForWindowActive(sheet)) {
        std::fprintf(stderr, "window-shots: the sheet of kind %d did not open\n", kindNumber);
        return false;
    }
    QTest::keyClicks(sheet->GCBHText(), QStringLiteral("GC2024-017"));
    const QStringList samples = {QStringLiteral("ZK1-1"), QStringLiteral("ZK1-2")};
    const QStringList boxes = {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("27"),
                               QStringLiteral("28")};
    const QStringList first = {QStringLiteral("45.23"), QStringLiteral("44.87"),
                               QStringLiteral("46.10"), QStringLiteral("45.92")};
    const QStringList second = {QStringLiteral("38.61"), QStringLiteral("38.30"),
                                QStringLiteral("39.05"), QStringLiteral("38.88")};
    for (int s = 0; s < 2; ++s) {
        const int base = s * 30;
        typeInto(sheet, base, samples.at(s));
        typeInto(sheet, base + 2, QStringLiteral("%1.50").arg(s + 1));
        for (int row = 0; row < 2; ++row) {
            typeInto(sheet, base + row * 5 + 1, boxes.at(s * 2 + row));
            typeInto(sheet, base + row * 5 + 3, first.at(s * 2 + row));
        }
    }
    if (sheet->Combo1()->count() > 1) {
        sheet->Combo1()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(sheet->Combo1(), Qt::Key_Down);
        QCoreApplication::processEvents();
        for (int s = 0; s < 2; ++s) {
            for (int row = 0; row < 2; ++row)
                typeInto(sheet, s * 30 + row * 5 + 4, second.at(s * 2 + row));
        }
    }
    // A third sample opens a fourth group and moves the view; the scroll bar's Home key brings
    // the first group back.
    typeInto(sheet, 60, QStringLiteral("ZK1-3"));
    const int third = sheet->model().visibleGroupOf(2);
    if (third >= 0)
        typeInto(sheet, third * 30 + 1, QStringLiteral("41"));
    sheet->VScroll1()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(sheet->VScroll1(), Qt::Key_Home);
    QTest::mouseClick(sheet->grid()->Text1(6), Qt::LeftButton);
    QTest::keyClick(sheet->grid()->Text1(6), Qt::Key_End);
    const bool saved = save(sheet, QStringLiteral("Sheet-%1.png").arg(sheet->objectName()));
    // The typed sheet asks whether to store; the pictures leave without storing.
    prompter.answer(Prompter::Answer::No);
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete BigShow::existing();
    return saved;
}

bool formShots(ScriptedPrompter &prompter)
{
    // Without Config.set the start-up asks, and OK opens the dialog over a hidden main window.
    prompter.answer(Prompter::Answer::Ok);
    MainForm form;
    form.setProgramEnder([] {});
    form.LoadMe();
    form.show();
    form.ShowDigit(6);
    form.Label2(6)->setText(QString::fromUtf8("已联机"));
    if (!QTest::qWaitForWindowExposed(&form) || !save(&form, QStringLiteral("MainForm.png")))
        return false;

    Setup *setup = Setup::existing();
    if (!setup || !QTest::qWaitForWindowExposed(setup) || !save(setup, QStringLiteral("Setup.png")))
        return false;
    setup->Label1()->setText(QStringLiteral("2"));
    setup->Label1()->show();
    if (!save(setup, QStringLiteral("Setup-countdown.png")))
        return false;

    BigShow *big = BigShow::instance();
    big->setCaption(QStringLiteral("123.45"));
    big->show();
    if (!QTest::qWaitForWindowExposed(big) || !save(big, QStringLiteral("BigShow.png")))
        return false;
    big->close();
    delete big;
    delete setup;

    if (!consistentConfig().write() || !customOfBalance3().write(3)) {
        std::fprintf(stderr, "window-shots: cannot write the sample settings\n");
        return false;
    }
    Setup filled;
    filled.show();
    if (!QTest::qWaitForWindowExposed(&filled) ||
        !save(&filled, QStringLiteral("Setup-filled.png")))
        return false;

    Prompter::Message message;
    message.title = QString::fromUtf8("设定电子天平接口（RS232）参数");
    message.text = QString::fromUtf8("未能与天平联机");
    const std::unique_ptr<QMessageBox> box = QtPrompter::messageBox(message, nullptr);
    box->show();
    return QTest::qWaitForWindowExposed(box.get()) &&
           save(box.get(), QStringLiteral("MessageBox.png"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: window-shots <output folder>\n");
        return 2;
    }
    out = args.at(1);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "window-shots: cannot create %s\n", qPrintable(out));
        return 1;
    }

    // The program's own look: standard buttons in Chinese, "宋体" 9 point.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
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

    bool ok = formShots(prompter);
    for (int kind = 0; ok && kind < TestKinds::Count; ++kind)
        ok = sheetShot(prompter, kind);
    if (ok && prompter.unexpected() > 0) {
        std::fprintf(stderr, "window-shots: %d message boxes came up\n", prompter.unexpected());
        ok = false;
    }
    QTextStream(stdout) << written << " pictures written to " << out << '\n';
    return ok ? 0 : 1;
}
