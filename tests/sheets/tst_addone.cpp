/*
 * Drives the auto-increment dialog AddOne against a real SheetModel held by a plain widget. It
 * checks the dialog's layout, the clamp on its four number boxes, the Enter order, how "确定"
 * renumbers groups and records the runs, and which kinds open it modal. Every test builds a Sheet
 * with its own TongYongBianLiang, whose first three groups hold S1..S3 and H1..H3. For modeless
 * kinds AddOne::open hands the dialog back; for the modal kind open blocks, so whileModal queues
 * the checks to run inside the dialog's own event loop. Tests queue a prompter answer before any
 * click that may raise a message.
 */
#include "AddOne.h"
#include "Command.h"
#include "ScriptedPrompter.h"
#include "SheetModel.h"
#include "TestKinds.h"
#include "TestSupport.h"
#include "TongYongBianLiang.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// A sheet window of one kind with its model, opened as a new project whose first groups hold
// sample numbers S1.. and box numbers H1.. on their first row.
struct Sheet
{
    // A state of its own rather than the global instance: it is handed to AddOne::open, and runs()
    // reads back what the dialog wrote into it.
    TongYongBianLiang state;
    ScriptedPrompter prompter;
    // The window is the model's Qt parent, so resetting it deletes the model and the QPointer
    // below turns null; sheetGone relies on this.
    std::unique_ptr<QWidget> window;
    QPointer<SheetModel> model;

    explicit Sheet(int kind)
        : window(std::make_unique<QWidget>())
    {
        // Reset first, so that IsNewGongCheng set next is not cleared again.
        state.reset();
        state.IsNewGongCheng = true;
        window->setObjectName(QStringLiteral("Sheet"));
        window->resize(400, 300);
        model = new SheetModel(kind, state, window.get());
        model->loadNew(QStringLiteral("2024/3/5"));
        model->selectParallelCount(0);
        // Only the first specimen of groups 0..2 is filled, so later groups start empty and show
        // "/" in apply's comparisons.
        for (int g = 0; g < 3; ++g) {
            model->table().at(g, 0).SampleNo = QStringLiteral("S%1").arg(g + 1);
            model->table().at(g, 0).BoxNo = QStringLiteral("H%1").arg(g + 1);
        }
        window->show();
    }

    // g counts from 1, and group g is table group g - 1.
    QString sample(int g) const { return model->table().at(g - 1, 0).SampleNo; }
    QString box(int g) const { return model->table().at(g - 1, 0).BoxNo; }
    // Same order as the runs column of apply_data.
    QList<int> runs() const { return {state.TuFrom, state.TuTo, state.HeFrom, state.HeTo}; }

    // Opens the dialog of a kind whose dialog is not modal, active and ready for keys.
    AddOne *openModeless()
    {
        // Only for modeless kinds: for the modal kind open blocks until the dialog closes. A
        // dialog that does not become active gives nullptr, which the callers' QVERIFY reports.
        AddOne *dialog = AddOne::open(window.get(), *model, prompter, state);
        if (dialog) {
            if (!QTest::qWaitForWindowActive(dialog))
                return nullptr;
        }
        return dialog;
    }
};

// Runs `inside` on the modal dialog while AddOne::open waits for it, then makes sure the dialog
// is closed so that a failed check cannot leave the test waiting. Gives what open returned.
AddOne *whileModal(Sheet &sheet, const std::function<void(AddOne *)> &inside,
                   QPointer<AddOne> *seen)
{
    // A zero-delay timer fires only once an event loop runs, here the one AddOne::open starts for
    // the modal dialog, so activeModalWidget is that dialog. A QCOMPARE failing inside returns
    // from the lambda alone; the outer test then sees what was recorded.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<AddOne *>(QApplication::activeModalWidget());
        *seen = dialog;
        if (dialog)
            inside(dialog);
        // Checked again because inside may already have closed the dialog, and the QPointer is
        // null once it is deleted.
        if (*seen && (*seen)->isVisible())
            (*seen)->close();
    });
    // A dialog that never became the modal widget is closed all the same.
    QTimer guard;
    guard.setSingleShot(true);
    // If the dialog never became the modal widget, the zero-delay lambda found nothing to close.
    // After 20 s this closes every AddOne top level, so open stops waiting. The guard is destroyed
    // when whileModal returns, so it matters only while open blocks.
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<AddOne *>(w))
                w->close();
        }
    });
    guard.start(20000);
    // For the modal kind open returns only after the dialog has closed; modality expects nullptr
    // here.
    return AddOne::open(sheet.window.get(), *sheet.model, sheet.prompter, sheet.state);
}

void clickApply(AddOne *dialog)
{
    // Command1 is "确定", the button that applies the runs.
    QTest::mouseClick(dialog->Command1(), Qt::LeftButton);
}
} // namespace

// The auto-increment dialog driven as the operator drives it, on a real sheet model.
class TestAddOne : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    // The dialog is a top-level window with no parent, even though open is given the sheet window,
    // and it has no minimize or maximize button. Labels are Label1(0..5), boxes Text1(1..4); all
    // boxes start empty, both ticks set, and the focus on Check1(0).
    void layout()
    {
        Sheet sheet(1);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("编号自加一"));
        QCOMPARE(dialog->size(), QSize(274, 157));
        QVERIFY(dialog->isWindow());
        QCOMPARE(dialog->parentWidget(), nullptr);
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
        const QStringList labels = {"从", "土样编号", "到", "盒/比重瓶/环刀编号", "到", "从"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(dialog->Label1(i)->text(), labels.at(i));
            QCOMPARE(dialog->Label1(i)->objectName(), QStringLiteral("Label1_%1").arg(i));
        }
        QCOMPARE(dialog->Label1(3)->font().pointSizeF(), 14.25);
        QCOMPARE(dialog->Command1()->caption(), QString::fromUtf8("确定"));
        QCOMPARE(dialog->Command1()->font().pointSizeF(), 9.0);
        QCOMPARE(dialog->Command1()->geometry(), QRect(192, 128, 73, 25));
        QCOMPARE(dialog->Text1(1)->geometry(), QRect(88, 32, 73, 26));
        QCOMPARE(dialog->Text1(4)->geometry(), QRect(192, 88, 73, 26));
        for (int i = 0; i < 2; ++i)
            QVERIFY(dialog->Check1(i)->isChecked());
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(dialog->Text1(i)->text(), QString());
            QCOMPARE(dialog->Text1(i)->objectName(), QStringLiteral("Text1_%1").arg(i));
        }
        QCOMPARE(QApplication::focusWidget(), dialog->Check1(0));
        dialog->close();
        // Closing is expected to delete the dialog, which turns the QPointer null.
        QTRY_VERIFY(dialog.isNull());
    }

    // Each key is clamped on the whole text it leaves, so an empty or rejected text becomes "1"
    // and later keys append to it. "-5": the sign leaves "1", then "15". " 12": "1", "11", "112".
    // "3500": "350" is still allowed, "3500" becomes 2999. "1.5" ends as "15" while "2.5" and
    // "2998.5" keep their fraction.
    void clamp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("more than 2999") << "3500"
                                        << "2999";
        QTest::newRow("2999 itself") << "2999"
                                     << "2999";
        QTest::newRow("a zero") << "0"
                                << "1";
        QTest::newRow("a sign first") << "-5"
                                      << "15";
        QTest::newRow("a fraction stays") << "2.5"
                                          << "2.5";
        QTest::newRow("1.5 cannot be typed") << "1.5"
                                             << "15";
        QTest::newRow("just below the top") << "2998.5"
                                            << "2998.5";
        QTest::newRow("letters") << "abc"
                                 << "1";
        QTest::newRow("a blank first counts as no number") << " 12"
                                                           << "112";
        QTest::newRow("a run of digits too long for a number") << QString(400, u'9') << "2999";
    }
    // The same text goes into all four boxes. After each clamp the cursor must stand at the end,
    // or the next key would land inside the text.
    void clamp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Sheet sheet(2);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        for (int i = 1; i <= 4; ++i) {
            QLineEdit *box = dialog->Text1(i);
            box->setFocus();
            QTest::keyClicks(box, typed);
            QCOMPARE(box->text(), shown);
            QCOMPARE(box->cursorPosition(), shown.size());
        }
        dialog->close();
    }

    // Deleting, and setting from code, go through the same clamp: a box never ends up empty.
    void clampOnEveryChange()
    {
        Sheet sheet(3);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        QLineEdit *box = dialog->Text1(3);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("7"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("1"));
        QTest::keyClicks(box, QStringLiteral("25"));
        QCOMPARE(box->text(), QStringLiteral("125"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QStringLiteral("1"));
        QCOMPARE(box->cursorPosition(), 1);
        box->setText(QStringLiteral("5000"));
        QCOMPARE(box->text(), QStringLiteral("2999"));
        box->setText(QString());
        QCOMPARE(box->text(), QStringLiteral("1"));
        box->setText(QStringLiteral("-3"));
        QCOMPARE(box->text(), QStringLiteral("1"));
        dialog->close();
    }

    // Return walks the focus through check, two boxes, check, two boxes and the button, then wraps
    // back to the first check. The boxes get "2" and "3" first so the later checks can show that
    // Enter typed nothing into them.
    void enterOrder()
    {
        Sheet sheet(4);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        dialog->Text1(1)->setText(QStringLiteral("2"));
        dialog->Text1(2)->setText(QStringLiteral("3"));
        const QList<QWidget *> order = {dialog->Check1(0),  dialog->Text1(1), dialog->Text1(2),
                                        dialog->Check1(1),  dialog->Text1(3), dialog->Text1(4),
                                        dialog->Command1(), dialog->Check1(0)};
        order.first()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), order.first());
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), order.at(i));
        }
        // Enter on "确定" moved on without numbering; the keypad's Enter does the same.
        dialog->Command1()->setFocus();
        QTest::keyClick(dialog->Command1(), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), dialog->Check1(0));
        QVERIFY(dialog->isVisible());
        // The Sheet's state was reset, so zero runs show that Enter on the button applied nothing.
        QCOMPARE(sheet.runs(), QList<int>({0, 0, 0, 0}));
        QCOMPARE(sheet.sample(3), QStringLiteral("S3"));
        // No box received the Enter character, and the ticks did not change.
        QCOMPARE(dialog->Text1(1)->text(), QStringLiteral("2"));
        QCOMPARE(dialog->Text1(2)->text(), QStringLiteral("3"));
        QVERIFY(dialog->Check1(0)->isChecked());
        QVERIFY(dialog->Check1(1)->isChecked());
        // Escape does not close the dialog either.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // The sheet window stays disabled while the modeless dialog is open.
        QVERIFY(!sheet.window->isEnabled());
        dialog->close();
    }

    // Fractions round half to even: 2.5 gives 2, 3.5 gives 4, 2998.5 gives 2998. In the first row
    // samples 2..4 fill groups 2 to 4 with S2..S4, and boxes 2..2 only group 2, so group 4 has no
    // box. In the last row "3000" clamps to 2999 while typed, and runs that start past group 5
    // leave groups 2..5 as they were.
    void apply_data()
    {
        QTest::addColumn<QStringList>("texts");   // typed into Text1(1..4)
        QTest::addColumn<bool>("samples");        // Check1(0)
        QTest::addColumn<bool>("boxes");          // Check1(1)
        QTest::addColumn<QList<int>>("runs");     // TuFrom, TuTo, HeFrom, HeTo
        QTest::addColumn<QStringList>("numbers"); // sample and box numbers of groups 2..5
        QTest::newRow("halves to the even one")
                << QStringList{"2.5", "3.5", "2", "2"} << true << true << QList<int>{2, 4, 2, 2}
                << QStringList{"S2/H2", "S3/H3", "S4/", "/"};
        QTest::newRow("empty boxes give 0, the run is off")
                << QStringList{"", "", "", ""} << true << true << QList<int>{0, 0, 0, 0}
                << QStringList{"S2/H2", "S3/H3", "/", "/"};
        QTest::newRow("unticked sample run")
                << QStringList{"2", "4", "3", "5"} << false << true << QList<int>{0, 0, 3, 5}
                << QStringList{"S2/H2", "S3/H3", "/H4", "/H5"};
        QTest::newRow("unticked box run")
                << QStringList{"1", "5", "2", "4"} << true << false << QList<int>{1, 5, 0, 0}
                << QStringList{"S2/H2", "S3/H3", "S4/", "S5/"};
        QTest::newRow("top of the range")
                << QStringList{"2998.5", "3000", "3", "3"} << true << true
                << QList<int>{2998, 2999, 3, 3} << QStringList{"S2/H2", "S3/H3", "/", "/"};
    }
    // Typed key by key, so each box goes through the clamp as in clamp(). The queued Ok is there
    // in case "确定" raises a message.
    void apply()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, samples);
        QFETCH(bool, boxes);
        QFETCH(QList<int>, runs);
        QFETCH(QStringList, numbers);
        Sheet sheet(5);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        for (int i = 1; i <= 4; ++i) {
            dialog->Text1(i)->setFocus();
            QTest::keyClicks(dialog->Text1(i), texts.at(i - 1));
        }
        dialog->Check1(0)->setChecked(samples);
        dialog->Check1(1)->setChecked(boxes);
        QVERIFY(!sheet.window->isEnabled());
        sheet.prompter.answer(Prompter::Answer::Ok);
        clickApply(dialog);
        QCOMPARE(sheet.runs(), runs);
        QStringList got;
        for (int g = 2; g <= 5; ++g)
            got << sheet.sample(g) + u'/' + sheet.box(g);
        QCOMPARE(got, numbers);
        // Applying re-enables the sheet window and closes and deletes the dialog.
        QVERIFY(sheet.window->isEnabled());
        QTRY_VERIFY(dialog.isNull());
    }

    // Only kind 0 opens the dialog modal.
    void modality_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("modal");
        QTest::newRow("water content") << 0 << true;
        QTest::newRow("liquid limit") << 1 << false;
        QTest::newRow("plastic limit") << 2 << false;
        QTest::newRow("density") << 3 << false;
        QTest::newRow("specific gravity") << 4 << false;
        QTest::newRow("combined") << 5 << false;
    }
    void modality()
    {
        QFETCH(int, kind);
        QFETCH(bool, modal);
        Sheet sheet(kind);
        // Samples 1..4 and boxes 2..3. setText is clamped the same way as typing.
        auto useDialog = [&sheet](AddOne *dialog) {
            dialog->Text1(1)->setText(QStringLiteral("1"));
            dialog->Text1(2)->setText(QStringLiteral("4"));
            dialog->Text1(3)->setText(QStringLiteral("2"));
            dialog->Text1(4)->setText(QStringLiteral("3"));
            sheet.prompter.answer(Prompter::Answer::Ok);
            clickApply(dialog);
        };
        QPointer<AddOne> dialog;
        if (modal) {
            bool sheetEnabled = true;
            bool dialogEnabled = false;
            bool child = true;
            // Values are recorded inside the modal loop because once open returns the dialog is
            // closed and the sheet enabled again.
            const AddOne *returned = whileModal(
                    sheet,
                    [&](AddOne *d) {
                        sheetEnabled = sheet.window->isEnabled();
                        dialogEnabled = d->isEnabled();
                        child = d->parentWidget() != nullptr;
                        QCOMPARE(d->windowModality(), Qt::ApplicationModal);
                        useDialog(d);
                    },
                    &dialog);
            // open waited until the dialog was closed.
            QCOMPARE(returned, nullptr);
            QVERIFY(!sheetEnabled);
            QVERIFY(dialogEnabled);
            QVERIFY(!child);
        } else {
            dialog = sheet.openModeless();
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->isModal());
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            QVERIFY(!sheet.window->isEnabled());
            QVERIFY(dialog->isEnabled());
            QCOMPARE(dialog->parentWidget(), nullptr);
            useDialog(dialog);
        }
        QCOMPARE(sheet.runs(), QList<int>({1, 4, 2, 3}));
        QCOMPARE(sheet.sample(4), QStringLiteral("S4"));
        QCOMPARE(sheet.box(3), QStringLiteral("H3"));
        QCOMPARE(sheet.model->LineCount, 5);
        QVERIFY(sheet.window->isEnabled());
        QTRY_VERIFY(dialog.isNull());
    }

    void closeBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("modal, water content") << 0;
        QTest::newRow("modeless, density") << 3;
    }
    // Runs preset to 7..10 must survive: closing with the window's close box applies nothing, asks
    // nothing and adds no line, so LineCount stays 3.
    void closeBox()
    {
        QFETCH(int, kind);
        Sheet sheet(kind);
        sheet.state.TuFrom = 7;
        sheet.state.TuTo = 8;
        sheet.state.HeFrom = 9;
        sheet.state.HeTo = 10;
        auto typeAndClose = [](AddOne *dialog) {
            dialog->Text1(1)->setText(QStringLiteral("1"));
            dialog->Text1(2)->setText(QStringLiteral("3"));
            dialog->close();
        };
        QPointer<AddOne> dialog;
        if (TestKinds::kind(kind).addOneModal) {
            whileModal(sheet, typeAndClose, &dialog);
        } else {
            dialog = sheet.openModeless();
            QVERIFY(dialog);
            typeAndClose(dialog);
        }
        QVERIFY(sheet.window->isEnabled());
        QCOMPARE(sheet.runs(), QList<int>({7, 8, 9, 10}));
        QCOMPARE(sheet.sample(2), QStringLiteral("S2"));
        QCOMPARE(sheet.sample(3), QStringLiteral("S3"));
        QCOMPARE(sheet.model->LineCount, 3);
        QCOMPARE(sheet.prompter.asked().size(), 0);
        QTRY_VERIFY(dialog.isNull());
    }

    // A refused run's message comes through the prompter given to the dialog and belongs to
    // the dialog, whose "确定" asked it. Once the dialog has closed, the sheet is active again
    // with the keyboard in the field it had.
    void refusedRun()
    {
        Sheet sheet(1);
        auto *field = new QLineEdit(sheet.window.get());
        field->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet.window.get()));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        dialog->Text1(1)->setText(QStringLiteral("3"));
        dialog->Text1(2)->setText(QStringLiteral("2"));
        dialog->Check1(1)->setChecked(false);
        sheet.prompter.answer(Prompter::Answer::Ok);
        // Kept before the click, because the dialog may already be deleted when the owner is
        // compared.
        const AddOne *asking = dialog;
        clickApply(dialog);
        QCOMPARE(sheet.prompter.asked().size(), 1);
        QCOMPARE(sheet.prompter.asked().first().text,
                 QString::fromUtf8("起始位置大于结束位置，土样编号不能完成自加一功能！"));
        QCOMPARE(static_cast<const QObject *>(sheet.prompter.asked().first().owner.data()),
                 static_cast<const QObject *>(asking));
        QCOMPARE(sheet.sample(3), QStringLiteral("S3"));
        QVERIFY(sheet.window->isEnabled());
        QTRY_VERIFY(sheet.window->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    // A sheet that went away while its dialog was open is neither numbered nor touched.
    void sheetGone()
    {
        Sheet sheet(2);
        QPointer<AddOne> dialog = sheet.openModeless();
        QVERIFY(dialog);
        dialog->Text1(1)->setText(QStringLiteral("1"));
        dialog->Text1(2)->setText(QStringLiteral("3"));
        sheet.window.reset();
        QVERIFY(sheet.model.isNull());
        clickApply(dialog);
        QCOMPARE(sheet.runs(), QList<int>({1, 3, 0, 0}));
        QCOMPARE(sheet.prompter.asked().size(), 0);
        QTRY_VERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestAddOne)
#include "tst_addone.moc"
