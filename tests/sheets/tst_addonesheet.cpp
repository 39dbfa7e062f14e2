/*
 * Opens a real sheet window through SheetWindows for three kinds, types a sample and a box number
 * into its first group, and numbers three groups through the sheet's "编号自加一" button. It then
 * checks the grid text and the runs left in the global TongYongBianLiang. WindowFixture gives the
 * prompter and the setup and teardown around each test. cleanup closes every open sheet and
 * deletes the read-out window.
 */
#include "AddOne.h"
#include "BigShow.h"
#include "Command.h"
#include "SheetGrid.h"
#include "SheetModel.h"
#include "SheetWindows.h"
#include "TestKinds.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {
// The modeless dialog is a parentless top level, so it is looked up among the top-level widgets.
AddOne *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<AddOne *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The operator fills the dialog: samples 1 to 3, boxes 1 to 2, and clicks "确定".
void fillAndApply(AddOne *dialog)
{
    // Runs for Text1(1..4): samples 1..3, boxes 1..2. Each box is typed key by key so it goes
    // through the dialog's clamp.
    const QStringList texts = {"1", "3", "1", "2"};
    for (int i = 1; i <= 4; ++i) {
        dialog->Text1(i)->setFocus();
        QTest::keyClicks(dialog->Text1(i), texts.at(i - 1));
    }
    QTest::mouseClick(dialog->Command1(), Qt::LeftButton);
}
} // namespace

// The sheet window's "编号自加一" opens the auto-increment dialog and the sheet shows the numbers.
class TestAddOneSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    void init() { m_fixture.init(); }
    void cleanup()
    {
        for (int k = 0; k < TestKinds::Count; ++k) {
            if (SheetWindow *sheet = SheetWindows::existing(k)) {
                // The numbered sheet asks whether to store; the test leaves without storing.
                if (sheet->model().IsDirty())
                    m_fixture.prompter.answer(Prompter::Answer::No);
                sheet->close();
            }
        }
        // Delivers the deferred deletes of the closed sheets, so SheetWindows::existing finds none
        // in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete BigShow::existing();
        m_fixture.cleanup();
    }

    void sheetButton_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("modal");
        QTest::newRow("water content") << 0 << true;
        QTest::newRow("liquid limit") << 1 << false;
        QTest::newRow("density") << 3 << false;
    }
    void sheetButton()
    {
        QFETCH(int, kind);
        QFETCH(bool, modal);
        SheetLinks links;
        links.balanceConnected = [] {
            return false;
        };
        links.dropEmptyGroups = [] {
            return false;
        };
        QPointer<SheetWindow> sheet = SheetWindows::openNew(kind, links);
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // A sample number and a box number typed into the first group, the focus left there.
        QLineEdit *sample = sheet->grid()->Text1(0);
        sample->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(sample, QStringLiteral("ZK09"));
        QLineEdit *box = sheet->grid()->Text1(1);
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box, QStringLiteral("H1"));
        QCoreApplication::processEvents();

        bool sheetEnabledWhileOpen = true;
        QPointer<AddOne> seen;
        if (modal) {
            // Runs inside the modal loop that the click below starts; seen is null if the modal
            // widget is no AddOne, and the checks after the click then fail.
            QTimer::singleShot(0, [&] {
                seen = qobject_cast<AddOne *>(QApplication::activeModalWidget());
                if (!seen)
                    return;
                sheetEnabledWhileOpen = sheet->isEnabled();
                fillAndApply(seen);
                if (seen && seen->isVisible())
                    seen->close();
            });
            // The click waits for the dialog to close.
            QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
            // The dialog may already be deleted, and then the QPointer is null.
            QVERIFY(seen.isNull() || !seen->isVisible());
        } else {
            QTest::mouseClick(sheet->addOneButton(), Qt::LeftButton);
            seen = openDialog();
            QVERIFY(seen);
            QVERIFY(!seen->isModal());
            sheetEnabledWhileOpen = sheet->isEnabled();
            fillAndApply(seen);
        }
        QVERIFY(!sheetEnabledWhileOpen);
        QTRY_VERIFY(seen.isNull());
        QVERIFY(sheet->isEnabled());
        QCOMPARE(sheet->grid()->Text1(0)->text(), QStringLiteral("ZK09"));
        // Each group takes 30 cells, so groups 2 and 3 start at cells 30 and 60; from ZK09,
        // samples 1..3 give ZK09, ZK10, ZK11.
        QCOMPARE(sheet->grid()->Text1(30)->text(), QStringLiteral("ZK10"));
        QCOMPARE(sheet->grid()->Text1(60)->text(), QStringLiteral("ZK11"));
        // Six specimens a group: the second group's boxes go on from H7.
        QCOMPARE(sheet->grid()->Text1(26)->text(), QStringLiteral("H6"));
        QCOMPARE(sheet->grid()->Text1(31)->text(), QStringLiteral("H7"));
        QCOMPARE(sheet->model().LineCount, 3);
        // The sheet's dialog writes into the global instance, unlike tst_addone, where each Sheet
        // has its own.
        const TongYongBianLiang &state = TongYongBianLiang::instance();
        QCOMPARE(QList<int>({state.TuFrom, state.TuTo, state.HeFrom, state.HeTo}),
                 QList<int>({1, 3, 1, 2}));
    }

private:
    WindowFixture m_fixture;
};

QTEST_MAIN(TestAddOneSheet)
#include "tst_addonesheet.moc"
