/*
 * Drives a MainForm, built afresh for each test, against a WindowFixture that holds a temporary
 * program folder, a scripted prompter and a recording parallel port. Each test puts files in the
 * folder, queues the prompter's answers, runs LoadMe for the start-up steps and then clicks
 * buttons or closes windows. It then checks the TongYongBianLiang singleton, the bytes left on
 * disk and every message asked. Answers are taken in the order they were queued, so a test queues
 * one for each expected message before the action that asks. The program ender is replaced by a
 * counter, so ending the program shows up in m_ends and the test process keeps running.
 */
#include "AnotherFile.h"
#include "BigShow.h"
#include "Command.h"
#include "ConfigFile.h"
#include "MainForm.h"
#include "ProgramIcon.h"
#include "PxFile.h"
#include "SampleSettings.h"
#include "SerialControl.h"
#include "Setup.h"
#include "TestDataFile.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

#include <cerrno>

// QTest data columns need a registered metatype, so AtomicFile::Step must be declared before
// closeBoxReportsAFailedPxWrite_data can add it as a column.
Q_DECLARE_METATYPE(AtomicFile::Step)

namespace {
// Six counts, one per test kind, as stored at the head of PX.set; startWithSettings reads them
// back as {1,2,3,4,5,0}. The explicit length 6 keeps the final zero byte, which a plain
// char-pointer constructor would stop at.
const QByteArray pxBytes("\x01\x02\x03\x04\x05\x00", 6);

// A data file of one project with one soil sample, as a sheet writes it.
QByteArray dataFile(const QString &project)
{
    // The catalogue line ties the project and date to data row 00001. recovery_data breaks that
    // link by turning this 00001 into 00007, a row that does not exist. The same date appears in
    // the backup name that startWithSettings checks.
    QStringList lines = {
            TestDataFile::sheetCatalogueDescription(), TestDataFile::catalogueMarker(),
            QString::fromUtf8("00001:%1,00001,2024-03-05,1,1个土样,含水率,原始").arg(project),
            TestDataFile::sheetDataDescription(), TestDataFile::dataMarker()};
    // Six data rows, of which only row 1 carries a sample. For row 1, arg(1) fills both %1
    // markers, then the four-argument arg fills %2 to %5, giving
    // 00001:00001,T1,1个土样,1,H1,,12.35,,含水率. Row 2 leaves those fields empty:
    // 00002:,,1个土样,2,,,,,含水率. The 0000 prefix pads only single digits, which the range 1 to 6
    // keeps.
    for (int row = 1; row <= 6; ++row)
        lines << QString::fromUtf8("0000%1:%2,%3,1个土样,%1,%4,,%5,,含水率")
                         .arg(row)
                         .arg(row == 1 ? "00001" : "", row == 1 ? "T1" : "", row == 1 ? "H1" : "",
                              row == 1 ? "12.35" : "");
    // The end marker closes the data section; the cut row in recovery_data chops bytes off this
    // end.
    lines << TestDataFile::endMarker();
    return gbkLines(lines);
}
} // namespace

// The main window's start-up steps, its buttons, the recovery question and its close box.
class TestMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }

    // A fresh MainForm per test carries no window or dialog state over from the previous test. It
    // is built after the fixture's init, so its construction sees what that init sets up.
    void init()
    {
        m_fixture.init();
        m_form = std::make_unique<MainForm>();
        m_ends = 0;
        // Replaces the real program ender, so a test that ends the program only increments this
        // counter.
        m_form->setProgramEnder([this] { ++m_ends; });
    }

    // The form is destroyed first, so its windows are gone before the fixture cleans up.
    void cleanup()
    {
        m_form.reset();
        m_fixture.cleanup();
    }

    // No Config.set: LoadMe asks for the parameters to be initialised, and Cancel ends the program
    // on the spot without opening the settings dialog.
    void firstStartCancelEndsAtOnce()
    {
        m_fixture.folder().put("cfg/PX.set", pxBytes);
        m_fixture.prompter.answer(Prompter::Answer::Cancel);
        m_form->LoadMe();

        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &asked = m_fixture.prompter.asked().first();
        QCOMPARE(asked.title, QString::fromUtf8("提示"));
        QCOMPARE(asked.text, QString::fromUtf8("参数未设置，请初始化参数！"));
        QCOMPARE(asked.buttons, Prompter::Buttons::OkCancel);
        QCOMPARE(asked.icon, Prompter::Icon::None);
        QCOMPARE(m_ends, 1);
        QVERIFY(m_form->ended());
        QVERIFY(!Setup::existing());
        // The steps after the question do not run, and cfg/PX.set is not written.
        QVERIFY(!TongYongBianLiang::instance().AskExitAfterStore);
        QCOMPARE(m_fixture.folder().bytes("cfg/PX.set"), pxBytes);
        // The backup folders already exist here, so that step runs ahead of the question.
        QVERIFY(m_fixture.folder().exists("Backup/WLHSJ"));
    }

    // No Config.set and Ok: the main window hides behind the settings dialog and balance number 0
    // is selected, so nothing goes to the parallel port. The later steps still run, setting
    // AskExitAfterStore and a timeout of 20 ticks.
    void firstStartOkOpensTheDialog()
    {
        m_form->show();
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        m_form->LoadMe();

        QCOMPARE(m_ends, 0);
        QVERIFY(m_form->settingsMissing());
        QVERIFY(m_form->isHidden());
        QVERIFY(Setup::existing());
        QVERIFY(Setup::existing()->isVisible());
        TongYongBianLiang &state = TongYongBianLiang::instance();
        QCOMPARE(state.CurrentBalanceNo, 0);
        QVERIFY(m_fixture.parallel.writes().isEmpty());
        QVERIFY(state.AskExitAfterStore);
        QCOMPARE(state.ReadTimeoutTicks, qint16(20));

        // While the settings are missing every button only asks for them.
        state.SecondsSinceSave = 99;
        m_fixture.prompter.answer(Prompter::Answer::Cancel);
        QTest::mouseClick(m_form->Command2(0), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.asked().size(), 2);
        QCOMPARE(m_fixture.prompter.asked().last().text,
                 QString::fromUtf8("参数未设置，请设置参数"));
        QCOMPARE(m_fixture.prompter.asked().last().buttons, Prompter::Buttons::OkCancel);
        QVERIFY(m_form->isVisible());
        QCOMPARE(state.SecondsSinceSave, 99);
        QVERIFY(state.TestKind.isEmpty());
        // Cancel leaves the button enabled because no kind was started, unlike testKindButton,
        // where a kind disables buttons 0 to 5.
        QVERIFY(m_form->Command2(0)->isEnabled());

        // Ok on the settings button while the dialog is open keeps the same dialog rather than
        // opening a second one. No PX.set appears: this test put none, and neither the start nor
        // the button created one.
        Setup *dialog = Setup::existing();
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_form->Command2(9), Qt::LeftButton);
        QCOMPARE(Setup::existing(), dialog);
        QCOMPARE(state.SecondsSinceSave, 99);
        QVERIFY(!m_fixture.folder().exists("cfg/PX.set"));
    }

    void firstStartDialogClosedByItsBox()
    {
        // PX.set is present so the end of the test can show it left byte for byte unchanged after
        // the repeated question is cancelled.
        m_fixture.folder().put("cfg/PX.set", pxBytes);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        m_form->LoadMe();
        QVERIFY(m_form->isHidden());
        // The close box of the dialog runs the start-up steps again, which ask again: the program
        // never stays without a window.
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QVERIFY(Setup::existing()->close());
        QCOMPARE(m_fixture.prompter.asked().size(), 2);
        QCOMPARE(m_fixture.prompter.asked().last().text,
                 QString::fromUtf8("参数未设置，请初始化参数！"));
        QVERIFY(Setup::existing());
        QVERIFY(Setup::existing()->isVisible());
        QCOMPARE(m_ends, 0);

        // Cancel on the repeated question ends the program, just as at the first start.
        m_fixture.prompter.answer(Prompter::Answer::Cancel);
        QVERIFY(Setup::existing()->close());
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_fixture.folder().bytes("cfg/PX.set"), pxBytes);
    }

    // With settings present, LoadMe asks nothing and selects balance 1. It opens the serial port
    // with that balance's settings, sends one write to the parallel port, loads the PX.set counts
    // and backs up the data files.
    void startWithSettings()
    {
        QVERIFY(mixedConfig().write());
        m_fixture.folder().put("cfg/PX.set", pxBytes);
        const QByteArray water = dataFile("GC1");
        m_fixture.folder().put("WHSSJ.KU", water);
        m_fixture.folder().put("WMDSJ.KU", dataFile("MD1"));
        m_fixture.folder().put("Backup/WMDSJ/MD-2024-03-05.bak", "older copy of the day");

        m_form->LoadMe();

        QVERIFY(m_fixture.prompter.asked().isEmpty());
        TongYongBianLiang &state = TongYongBianLiang::instance();
        // Balance numbers start at 5: combo index 0 selects 5, and index 1 selects 6, as the
        // second half shows.
        QCOMPARE(state.CurrentBalanceNo, 5);
        QCOMPARE(state.CurrentBalance, state.Balances[0]);
        QCOMPARE(state.CurrentBalance.ComPort, QStringLiteral("3"));
        QCOMPARE(state.CommSettings, QStringLiteral("1200,o,7,1"));
        QCOMPARE(m_form->Comm()->CommPort(), 3);
        QCOMPARE(m_form->Comm()->Settings(), QStringLiteral("1200,o,7,1"));
        QCOMPARE(m_fixture.parallel.writes(), (QList<RecordingParallelPort::Write>{{888, 13}}));
        QVERIFY(state.AskExitAfterStore);
        QCOMPARE(state.ReadTimeoutTicks, qint16(20));
        QCOMPARE(state.ParallelCountByKind, (std::array<quint8, 6>{1, 2, 3, 4, 5, 0}));
        QVERIFY(!m_form->settingsMissing());
        QCOMPARE(m_form->settingsPath(), m_fixture.folder().file("cfg/Config.set"));

        // WHSSJ.KU is copied under a name carrying the catalogue date 2024-03-05. The WMDSJ copy
        // for that date already exists and is not overwritten, and kinds with no data file still
        // get an empty folder.
        QCOMPARE(m_fixture.folder().bytes("Backup/WHSSJ/HS-2024-03-05.bak"), water);
        QCOMPARE(m_fixture.folder().bytes("Backup/WMDSJ/MD-2024-03-05.bak"),
                 QByteArray("older copy of the day"));
        for (const char *kind : {"WBZSJ", "WSXSJ", "WYXSJ", "WLHSJ"}) {
            QVERIFY(m_fixture.folder().exists(QStringLiteral("Backup/") + kind));
            QVERIFY(QDir(m_fixture.folder().file(QStringLiteral("Backup/") + kind)).isEmpty());
        }

        // LoadMe again from another balance: the selection runs once more, for balance 1.
        m_form->Combo4()->setCurrentIndex(1);
        QCOMPARE(state.CurrentBalanceNo, 6);
        QCOMPARE(state.CommSettings, QStringLiteral("1200,n,8,1"));
        // Cleared so the check below counts only what the second LoadMe sends: one write, as at
        // the first start.
        m_fixture.parallel.clear();
        m_form->LoadMe();
        // LoadMe puts the combo back to index 0 and selects balance 1 again.
        QCOMPARE(m_form->Combo4()->currentIndex(), 0);
        QCOMPARE(state.CurrentBalanceNo, 5);
        QCOMPARE(m_fixture.parallel.writes(), (QList<RecordingParallelPort::Write>{{888, 13}}));
    }

    // The start removes what writes killed at the last run left beside the program's files.
    void startRemovesLeftoversOfKilledWrites()
    {
        QVERIFY(mixedConfig().write());
        m_fixture.folder().put("cfg/PX.set", pxBytes);
        m_fixture.folder().put("WHSSJ.KU", dataFile("GC1"));
        // A leftover is the file name followed by .writing- and eight hex digits. This one holds
        // GC2, so finding GC1 still in WHSSJ.KU shows it was deleted, not moved into place.
        m_fixture.folder().put("WHSSJ.KU.writing-0123abcd", dataFile("GC2"));
        m_fixture.folder().put("cfg/Config.set.writing-89abcdef", "cut");
        // A suffix other than .writing- is not a leftover and must survive.
        m_fixture.folder().put("WHSSJ.KU.mine", "kept");

        m_form->LoadMe();

        QVERIFY(!m_fixture.folder().exists("WHSSJ.KU.writing-0123abcd"));
        QVERIFY(!m_fixture.folder().exists("cfg/Config.set.writing-89abcdef"));
        QCOMPARE(m_fixture.folder().bytes("WHSSJ.KU.mine"), QByteArray("kept"));
        QCOMPARE(m_fixture.folder().bytes("WHSSJ.KU"), dataFile("GC1"));
    }

    void unusableCommandIsReported()
    {
        // An unparsable request command (27,x) is reported in a single message naming balance 1,
        // and the start carries on.
        ConfigFile config = mixedConfig();
        config.balances[0].texts[ConfigFile::Command] = QStringLiteral("27,x");
        QVERIFY(config.write());
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        m_form->LoadMe();
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QCOMPARE(m_fixture.prompter.asked().first().title, QString::fromUtf8("提示"));
        QVERIFY(m_fixture.prompter.asked().first().text.contains(QString::fromUtf8("一号天平")));
        // The balance is current but has no port, so nothing can be sent to it.
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
        QVERIFY(TongYongBianLiang::instance().CurrentBalance.ComPort.isEmpty());
    }

    // With settings present, the settings button opens the dialog, minimises the main window and
    // resets SecondsSinceSave from 42 to 0. It asks nothing and leaves the buttons enabled.
    void settingsButton()
    {
        QVERIFY(mixedConfig().write());
        m_form->LoadMe();
        m_form->show();
        TongYongBianLiang::instance().SecondsSinceSave = 42;
        QTest::mouseClick(m_form->Command2(9), Qt::LeftButton);
        QCOMPARE(TongYongBianLiang::instance().SecondsSinceSave, 0);
        QVERIFY(Setup::existing());
        QVERIFY(m_form->isMinimized());
        QVERIFY(m_form->Command2(0)->isEnabled());
        QVERIFY(m_fixture.prompter.asked().isEmpty());
    }

    // The window keeps its designed size of 11880 by 8040 twips.
    void mainWindowSize()
    {
        QVERIFY(mixedConfig().write());
        m_form->LoadMe();
        m_form->show();
        // Waiting for exposure first gives the window its real size. At 15 twips per pixel (1440
        // twips per inch at 96 dpi), 11880 by 8040 twips is 792 by 536 pixels.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->grab().size(), QSize(792, 536));
    }

    void everyWindowHasTheProgramIcon()
    {
        QVERIFY(mixedConfig().write());
        m_form->LoadMe();
        // The test owns both windows through unique_ptr, so they are deleted when the method
        // returns. Equal cache keys show that each window holds the same QIcon data as
        // ProgramIcon.
        const std::unique_ptr<Setup> setup(m_form->openSetup());
        const std::unique_ptr<BigShow> big(BigShow::instance());
        const qint64 ours = ProgramIcon::icon().cacheKey();
        QCOMPARE(m_form->windowIcon().cacheKey(), ours);
        QCOMPARE(setup->windowIcon().cacheKey(), ours);
        QCOMPARE(big->windowIcon().cacheKey(), ours);
        QCOMPARE(ProgramIcon::icon().availableSizes().size(), 4);
    }

    void testKindButton()
    {
        QVERIFY(mixedConfig().write());
        m_form->LoadMe();
        m_form->show();
        QList<int> opened;
        // The opener is replaced so the kind number is only recorded and no test window opens.
        m_form->setKindOpener([&opened](int kind) { opened << kind; });
        TongYongBianLiang::instance().SecondsSinceSave = 42;
        QTest::mouseClick(m_form->Command2(3), Qt::LeftButton);

        QVERIFY(m_fixture.prompter.asked().isEmpty());
        QCOMPARE(opened, QList<int>{3});
        QCOMPARE(TongYongBianLiang::instance().TestKind, QString::fromUtf8("密度"));
        QCOMPARE(TongYongBianLiang::instance().SecondsSinceSave, 0);
        // Opening a kind disables buttons 0 to 5 until setCommandEnabled(true), while settings
        // button 9 stays usable.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!m_form->Command2(i)->isEnabled());
        QVERIFY(m_form->Command2(9)->isEnabled());
        QVERIFY(m_form->isMinimized());
        m_form->setCommandEnabled(true);
        for (int i = 0; i < 6; ++i)
            QVERIFY(m_form->Command2(i)->isEnabled());
    }

    void recovery_data()
    {
        // The answer is kept as an int and cast back in recovery. Only the first row is recovered.
        // The others are a whole autosave refused, one with its last 8 bytes chopped off, and one
        // whose catalogue line points at the missing row 00007.
        QTest::addColumn<QByteArray>("autoSave");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("recovered");
        QTest::newRow("complete file, yes")
                << dataFile("NEW") << int(Prompter::Answer::Yes) << true;
        QTest::newRow("complete file, no") << dataFile("NEW") << int(Prompter::Answer::No) << false;
        QByteArray cut = dataFile("NEW");
        cut.chop(8);
        QTest::newRow("cut off, yes") << cut << int(Prompter::Answer::Yes) << false;
        QByteArray damaged = dataFile("NEW");
        // The search text occurs only in the catalogue line, because data row 1 reads
        // 00001:00001,T1 instead.
        damaged.replace("00001,2024", "00007,2024");
        QTest::newRow("bad pointer, yes") << damaged << int(Prompter::Answer::Yes) << false;
    }

    // The recovery question comes at the first kind button click, not at LoadMe: it is the first
    // message asked.
    void recovery()
    {
        QFETCH(QByteArray, autoSave);
        QFETCH(int, answer);
        QFETCH(bool, recovered);
        QVERIFY(mixedConfig().write());
        const QByteArray old = dataFile("OLD");
        m_fixture.folder().put("WHSSJ.KU", old);
        m_fixture.folder().put("AutoSaveWHSSJ.KU", autoSave);
        m_form->LoadMe();
        m_form->show();

        m_fixture.prompter.answer(Prompter::Answer(answer));
        // Yes leads to a second message, success or failure, which takes the queued Ok; No asks
        // nothing more.
        if (answer == int(Prompter::Answer::Yes))
            m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_form->Command2(0), Qt::LeftButton);

        const Prompter::Message &question = m_fixture.prompter.asked().first();
        QCOMPARE(question.text, QString::fromUtf8("软件上次由于非正常操作关闭，是否恢复数据库？"));
        QCOMPARE(question.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(question.icon, Prompter::Icon::Question);
        QCOMPARE(m_fixture.prompter.asked().size(), answer == int(Prompter::Answer::Yes) ? 2 : 1);
        // Recovery puts the autosave in place of WHSSJ.KU, keeps the old file as Backup.HSL and
        // removes the autosave. Refusal or failure leaves all three as they were.
        if (recovered) {
            QCOMPARE(m_fixture.folder().bytes("WHSSJ.KU"), autoSave);
            QCOMPARE(m_fixture.folder().bytes("Backup.HSL"), old);
            QVERIFY(!m_fixture.folder().exists("AutoSaveWHSSJ.KU"));
        } else {
            QCOMPARE(m_fixture.folder().bytes("WHSSJ.KU"), old);
            QVERIFY(!m_fixture.folder().exists("Backup.HSL"));
            QCOMPARE(m_fixture.folder().bytes("AutoSaveWHSSJ.KU"), autoSave);
        }
        if (answer == int(Prompter::Answer::Yes) && !recovered)
            QVERIFY(m_fixture.prompter.asked().last().text.startsWith(
                    QString::fromUtf8("数据库未能恢复")));
        // Either way the kind opens.
        QCOMPARE(TongYongBianLiang::instance().TestKind, QString::fromUtf8("含水率"));
        QVERIFY(!m_form->Command2(0)->isEnabled());
    }

    // Closing writes the six counts over the head of PX.set, keeps its four trailing bytes and
    // then ends the program.
    void closeBoxSavesPxAndEnds()
    {
        QVERIFY(mixedConfig().write());
        m_fixture.folder().put("cfg/PX.set", QByteArray("\x00\x00\x00\x00\x00\x00tail", 10));
        m_form->LoadMe();
        m_form->show();
        TongYongBianLiang::instance().ParallelCountByKind = {5, 4, 3, 2, 1, 0};
        QVERIFY(m_form->close());
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_fixture.folder().bytes("cfg/PX.set"),
                 QByteArray("\x05\x04\x03\x02\x01\x00tail", 10));
    }

    void closeBoxReportsAFailedPxWrite_data()
    {
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::addColumn<int>("error");
        // Each row fails one step of the write with an errno: ENOSPC while writing, EIO while
        // syncing.
        QTest::newRow("disk full half way") << AtomicFile::Step::Write << ENOSPC;
        QTest::newRow("flush to disk fails") << AtomicFile::Step::Sync << EIO;
    }

    // A PX.set that cannot be written is reported and stays as it was; the program ends all the
    // same.
    void closeBoxReportsAFailedPxWrite()
    {
        QFETCH(AtomicFile::Step, step);
        QFETCH(int, error);
        QVERIFY(mixedConfig().write());
        const QByteArray old("\x00\x00\x00\x00\x00\x00tail", 10);
        m_fixture.folder().put("cfg/PX.set", old);
        m_form->LoadMe();
        m_form->show();
        TongYongBianLiang::instance().ParallelCountByKind = {5, 4, 3, 2, 1, 0};
        // The queued Ok answers the failure message.
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        {
            // The failure is injected only while this object lives, so the checks after the block
            // read the real file. failures() equal to 1 shows the close made exactly one write
            // attempt.
            const FailingWrite failing(step, m_fixture.folder().file("cfg/PX.set"), error);
            QVERIFY(m_form->close());
            QCOMPARE(failing.failures(), 1);
        }
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &told = m_fixture.prompter.asked().first();
        QCOMPARE(told.title, QString::fromUtf8("提示"));
        QVERIFY(told.text.startsWith(QString::fromUtf8("平行试验土样个数未能保存：\r\n")));
        QVERIFY(told.text.contains(m_fixture.folder().file("cfg/PX.set")));
        QCOMPARE(m_fixture.folder().bytes("cfg/PX.set"), old);
        // Only the two real files are in cfg, hidden ones included, so the failed write left no
        // temporary file behind.
        QCOMPARE(QDir(m_fixture.folder().file("cfg")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Config.set", "PX.set"}));
    }

    // A PX.set larger than any real one is reported at the start and at the close, and never
    // read or rewritten.
    void oversizedPxIsReportedAndLeftAlone()
    {
        QVERIFY(mixedConfig().write());
        // The padding of MaxBytes bytes after the six counts puts the file 6 bytes over the limit.
        const QByteArray px = pxBytes + QByteArray(PxFile::MaxBytes, 'x');
        m_fixture.folder().put("cfg/PX.set", px);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        m_form->LoadMe();
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &atStart = m_fixture.prompter.asked().first();
        QCOMPARE(atStart.title, QString::fromUtf8("提示"));
        QVERIFY(atStart.text.contains(m_fixture.folder().file("cfg/PX.set")));
        QVERIFY(atStart.text.contains(QString::fromUtf8("已损坏")));
        TongYongBianLiang &state = TongYongBianLiang::instance();
        // The counts stay all zero because the file is not read.
        QCOMPARE(state.ParallelCountByKind, (std::array<quint8, 6>{}));
        // The rest of the start-up runs: balance 1 is current.
        QCOMPARE(state.CurrentBalanceNo, 5);
        QCOMPARE(state.CurrentBalance.ComPort, QStringLiteral("3"));

        m_form->show();
        state.ParallelCountByKind = {5, 4, 3, 2, 1, 0};
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QVERIFY(m_form->close());
        QCOMPARE(m_ends, 1);
        QCOMPARE(m_fixture.prompter.asked().size(), 2);
        QVERIFY(m_fixture.prompter.asked().last().text.startsWith(
                QString::fromUtf8("平行试验土样个数未能保存")));
        // The counts set before closing are not written, so the file keeps its oversized bytes.
        QCOMPARE(m_fixture.folder().bytes("cfg/PX.set"), px);
    }

    void dialogClosingReloads()
    {
        QVERIFY(mixedConfig().write());
        m_form->LoadMe();
        m_form->show();
        QTest::mouseClick(m_form->Command2(9), Qt::LeftButton);
        Setup *dialog = Setup::existing();
        QVERIFY(dialog);
        QVERIFY(m_form->isMinimized());
        // The combo is moved off index 0 and the recording cleared, so the reload's return to
        // balance 5 and its single port write can be seen.
        m_form->Combo4()->setCurrentIndex(2);
        m_fixture.parallel.clear();
        // The close box acts as "取消": the main window takes the settings again and comes back.
        QVERIFY(dialog->close());
        QVERIFY(!Setup::existing());
        QCOMPARE(m_form->Combo4()->currentIndex(), 0);
        QCOMPARE(TongYongBianLiang::instance().CurrentBalanceNo, 5);
        QCOMPARE(m_fixture.parallel.writes().size(), 1);
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_form->isMinimized());
        QCOMPARE(m_ends, 0);
    }

private:
    WindowFixture m_fixture;
    std::unique_ptr<MainForm> m_form;
    // Counts calls of the program ender installed in init.
    int m_ends = 0;
};

// QTEST_MAIN builds a full QApplication, which the widgets under test need.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
