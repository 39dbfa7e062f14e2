#pragma once

#include "BigShow.h"
#include "ScriptedPrompter.h"
#include "SheetField.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetWindow.h"
#include "SheetWindows.h"
#include "TestKinds.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QWindow>

// Opening, reaching into and closing sheet windows in tests.
struct SheetWindowTesting
{
    bool connected = false;
    int closings = 0;

    SheetLinks links()
    {
        SheetLinks l;
        l.balanceConnected = [this] {
            return connected;
        };
        l.dropEmptyGroups = [] {
            return false;
        };
        l.closed = [this] {
            ++closings;
        };
        return l;
    }

    // A new project of the kind, shown and active.
    SheetWindow *open(int kind)
    {
        SheetWindow *sheet = SheetWindows::openNew(kind, links());
        if (!sheet || !QTest::qWaitForWindowActive(sheet))
            qFatal("the sheet of kind %d did not open", kind);
        return sheet;
    }

    // Closes every open sheet, without its close question, and the read-out window, and lets
    // them go.
    static void closeAll()
    {
        for (int k = 0; k < TestKinds::Count; ++k) {
            if (SheetWindow *sheet = SheetWindows::existing(k)) {
                sheet->model().markUnchanged();
                sheet->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete BigShow::existing();
    }

    // The operator types: each key goes to the widget that has the focus, and what the key's
    // handlers sent is delivered before the next key.
    static void type(SheetWindow *sheet, const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClick(sheet->focusWidget(), c.toLatin1());
            QCoreApplication::processEvents();
        }
    }

    // Closes a changed sheet with Yes to "数据已修改,是否保存？": the question and the store's two
    // messages, nothing more.
    static void closeStoring(ScriptedPrompter &prompter, SheetWindow *sheet)
    {
        prompter.clear();
        prompter.answer(Prompter::Answer::Yes);
        prompter.answer(Prompter::Answer::Ok);
        prompter.answer(Prompter::Answer::Ok);
        QVERIFY(sheet->close());
        QCOMPARE(prompter.asked().size(), 3);
        QCOMPARE(prompter.asked().first().text, QString::fromUtf8("数据已修改,是否保存？"));
        QCOMPARE(prompter.asked().at(2).text, QString::fromUtf8("已入库"));
    }

    static QLineEdit *cell(SheetWindow *sheet, int i) { return sheet->grid()->Text1(i); }
    static QWidget *focused(SheetWindow *sheet) { return sheet->focusWidget(); }
    // Puts the focus into cell i as a click would.
    static void focusCell(SheetWindow *sheet, int i)
    {
        cell(sheet, i)->setFocus(Qt::MouseFocusReason);
    }
};

// The keyboard: each key goes to the active window, which hands it to its focus widget.
inline void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWindow *window = QGuiApplication::focusWindow();
        QVERIFY2(window, "no window is active");
        QTest::keyClick(window, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

// The line edits of the sheet drawn as the field with the focus: blue with white text.
inline QList<QWidget *> drawnFocused(SheetWindow *sheet)
{
    QList<QWidget *> blue;
    for (QLineEdit *edit : sheet->findChildren<QLineEdit *>()) {
        if (edit->isVisible() &&
            edit->palette().color(QPalette::Active, QPalette::Base) == QColor(0, 0, 255))
            blue << edit;
    }
    return blue;
}
