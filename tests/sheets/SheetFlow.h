#pragma once

#include "BalanceSimulator.h"
#include "ConfigFile.h"
#include "MainForm.h"
#include "ScriptedPrompter.h"
#include "SheetWindowTesting.h"
#include "TestKinds.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

// The operator's steps through one project GC1 of any kind, from its first store to a deleted
// sample, and the data files under tests/fixtures/datafiles they give: "stored" after the first
// store, "restored" after it was continued and stored again, "deleted" after its second sample
// was deleted in modify mode.
namespace SheetFlow {

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

inline QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

// The kind's data file after a step of the flow.
inline QByteArray flowFile(const TestKindInfo &kind, const char *step)
{
    return fixture(QStringLiteral("flow-%1-%2.KU").arg(kind.dataFileBase, QLatin1String(step)));
}

inline QString storeWait()
{
    return u("入库可能需要较长时间，请耐心等待。");
}
inline QString storedText()
{
    return u("已入库");
}
inline QString askExit()
{
    return u("是否退出？单击“是”，退出。单击“否”，不退出。");
}
inline QString dataChanged()
{
    return u("数据已修改,是否保存？");
}

// Balance 1 on COM3 as the settings dialog leaves it; the tests make another balance current.
inline ConfigFile sampleConfig()
{
    ConfigFile config;
    for (auto &balance : config.balances) {
        balance.positions = {2, 5, 1, 0, 0, 2, 0};
        balance.texts = {"1200", "3", "7", "3", "27,80", ""};
    }
    config.models = {1, 1, 1};
    return config;
}

inline void typeInto(SheetWindow *sheet, int cell, const char *text)
{
    SheetWindowTesting::focusCell(sheet, cell);
    SheetWindowTesting::type(sheet, QString::fromLatin1(text));
}

inline void choose(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

// Enter in a mass cell asks the balance; its answer lands in the cell.
inline void weigh(SheetWindow *sheet, int cell, const char *value)
{
    SheetWindowTesting::focusCell(sheet, cell);
    QTest::keyClick(SheetWindowTesting::cell(sheet, cell), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(SheetWindowTesting::cell(sheet, cell)->text(),
                              QString::fromLatin1(value), 3000);
    QCoreApplication::processEvents();
}

// "存入数据库" with its three boxes; atExit answers "是否退出？". The prompter is emptied after.
inline void store(ScriptedPrompter &prompter, SheetWindow *sheet, Prompter::Answer atExit)
{
    QCOMPARE(prompter.asked().size(), 0);
    prompter.answer(Prompter::Answer::Ok);
    prompter.answer(Prompter::Answer::Ok);
    prompter.answer(atExit);
    QTest::mouseClick(sheet->storeButton(), Qt::LeftButton);
    QStringList texts;
    for (const Prompter::Message &box : prompter.asked()) {
        texts << box.text;
        // Each box of the sequence belongs to the sheet, whichever window is active.
        QCOMPARE(box.owner.data(), static_cast<QObject *>(sheet));
    }
    QCOMPARE(texts, (QStringList{storeWait(), storedText(), askExit()}));
    QCOMPARE(prompter.unexpected(), 0);
    prompter.clear();
}

// Closes a sheet that has nothing unsaved, so it asks nothing, and lets it go.
inline void closeUnasked(SheetWindow *sheet)
{
    QVERIFY(!sheet->model().IsDirty());
    QVERIFY(sheet->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A balance on COM1 that answers ESC P with the values of script, made current and shown
// connected in the main window's status table.
inline std::unique_ptr<BalanceSimulator> startBalance(const WindowFixture &fixture, MainForm &form,
                                                      const QString &script)
{
    std::unique_ptr<BalanceSimulator> sim = fixture.startBalance(script);
    if (!QTest::currentTestFailed())
        form.Label2(5)->setText(u("已联机"));
    return sim;
}

// The main window as the program opens it, over config in Config.set and COM1 to COM3 mapped to
// devices that are gone: ender ends the program, wire joins the window's parts before it loads.
// Shown and exposed; fails the running test when it is not.
inline std::unique_ptr<MainForm> openMainForm(const WindowFixture &fixture,
                                              const ConfigFile &config, std::function<void()> ender,
                                              const std::function<void(MainForm &)> &wire)
{
    if (!config.write()) {
        QTest::qFail("Config.set was not written", __FILE__, __LINE__);
        return nullptr;
    }
    const TempProgramFolder &folder = fixture.folder();
    fixture.mapPorts({folder.file("gone1"), folder.file("gone2"), folder.file("gone3")});
    auto form = std::make_unique<MainForm>();
    form->setProgramEnder(std::move(ender));
    wire(*form);
    form->LoadMe();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
    return form;
}

// A new sheet of the kind made project GC1 of two samples in two specimens, typed and weighed
// from a balance that answers 12.35 first (the "stored" file once stored).
inline void fillNewProject(SheetWindow *sheet, const TestKindInfo &kind)
{
    const bool dryColumn = kind.columnShown.at(4);
    const bool depthColumn = kind.columnShown.at(2);
    sheet->GCBHText()->setFocus(Qt::MouseFocusReason);
    SheetWindowTesting::type(sheet, QStringLiteral("GC1"));
    choose(sheet->Combo2(), 1);
    typeInto(sheet, 0, "S1");
    typeInto(sheet, 1, "H1");
    if (depthColumn)
        typeInto(sheet, 2, "10.2");
    weigh(sheet, 3, "12.35");
    typeInto(sheet, 6, "H2");
    typeInto(sheet, 8, "13.02");
    typeInto(sheet, 30, "S2");
    typeInto(sheet, 31, "H3");
    typeInto(sheet, 33, "20.5");
    if (dryColumn) {
        choose(sheet->Combo1(), 1);
        typeInto(sheet, 4, "11.11");
        typeInto(sheet, 34, "19.9");
    }
    QCOMPARE(sheet->model().LineCount, 3);
}

// The stored GC1 opened to continue: the stored groups and an empty one after them; a third
// sample weighed from a balance that answers 14.20 next (the "restored" file once stored).
inline void continueProject(SheetWindow *sheet)
{
    QCOMPARE(sheet->model().LineCount, 3);
    QCOMPARE(sheet->GCBHText()->text(), QStringLiteral("GC1"));
    QCOMPARE(sheet->DateText()->text(), QStringLiteral("2024/3/5"));
    QCOMPARE(sheet->Combo2()->currentIndex(), 1);
    QCOMPARE(SheetWindowTesting::cell(sheet, 3)->text(), QStringLiteral("12.35"));
    QCOMPARE(SheetWindowTesting::cell(sheet, 30)->text(), QStringLiteral("S2"));
    QVERIFY(sheet->deleteButton()->isHidden());
    typeInto(sheet, 60, "S3");
    QCOMPARE(sheet->model().LineCount, 4);
    const int third = sheet->model().visibleGroupOf(2);
    QVERIFY(third >= 0);
    weigh(sheet, third * 30 + 3, "14.20");
}

// GC1 of three samples opened to modify, with an unsaved change to the second sample: No to
// storing it, then the second sample deleted with its two questions. The sheet closes.
inline void deleteSecondSample(ScriptedPrompter &prompter, SheetWindow *sheet)
{
    QCOMPARE(sheet->model().LineCount, 3);
    QVERIFY(sheet->deleteButton()->isHidden());
    typeInto(sheet, 31, "X");
    QVERIFY(sheet->deleteButton()->isVisible());
    QCOMPARE(TongYongBianLiang::instance().TuIndex, 1);
    prompter.answer(Prompter::Answer::No);
    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(Prompter::Answer::Yes);
    QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
    QCOMPARE(prompter.asked().size(), 3);
    QCOMPARE(prompter.asked().at(0).text, dataChanged());
    QCOMPARE(prompter.asked().at(1).text, u("是否确定删除此土样？"));
    QCOMPARE(prompter.asked().at(2).text, u("此土样删除后将不可恢复，是否确定要删除此土样？"));
    QCOMPARE(prompter.asked().at(2).icon, Prompter::Icon::Warning);
}

} // namespace SheetFlow
