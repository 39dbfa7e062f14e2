/*
 * Qt Test suite for the settings dialog Setup, run against a WindowFixture that supplies a
 * settings folder, a recording prompter that answers message boxes, a recording parallel port and
 * a port mapping, plus an optional BalanceSimulator acting as the serial device. Each test writes
 * Config.set and AnotherN.set into the fixture folder, opens a fresh dialog with open(), drives
 * its widgets through BalanceColumn, and checks what the dialog shows, the files byte for byte,
 * the global TongYongBianLiang balances and the prompter's record. The dialog, the simulator and
 * the fixture are shared members. cleanup tears them down in that order after every test function.
 */
#include "AnotherFile.h"
#include "BalanceColumn.h"
#include "BalanceModels.h"
#include "BalanceSimulator.h"
#include "ColourContrast.h"
#include "Command.h"
#include "ConfigFile.h"
#include "SampleSettings.h"
#include "SerialControl.h"
#include "Setup.h"
#include "StartupSettings.h"
#include "TongYongBianLiang.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

// Registers both file types as metatypes, which QTest::addColumn and QFETCH need before these
// types can be used as data columns.
Q_DECLARE_METATYPE(ConfigFile)
Q_DECLARE_METATYPE(AnotherFile)

namespace {
// Reads text fields 0..4, in the order the tests compare with a model's baud rate, sign width,
// number width, unit width and command codes.
QStringList modelFieldTexts(BalanceColumn &column)
{
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << column.text(i)->text();
    return texts;
}

// Reads the selected positions of lists 2..6, in the order compared with a model's parity enabled,
// parity type, stop bits, data bits and precision. A list with no selection reports -1.
QList<int> modelFieldPositions(BalanceColumn &column)
{
    QList<int> positions;
    for (int list = 2; list <= 6; ++list)
        positions << column.list(list)->currentIndex();
    return positions;
}

// True only when all ten model fields have the asked enabled state and the port list 0 and channel
// list 1 are enabled. Text 5 is not checked, because it is hidden in some cases and never locked
// by a model.
bool modelFieldsEnabled(BalanceColumn &column, bool enabled)
{
    for (int list = 2; list <= 6; ++list) {
        if (column.list(list)->isEnabled() != enabled)
            return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (column.text(i)->isEnabled() != enabled)
            return false;
    }
    // The port and channel lists must be enabled in both cases, because a model never locks them.
    return column.list(0)->isEnabled() && column.list(1)->isEnabled();
}

// The ten fields a model sets: lists 2..6, then texts 0..4.
QList<QWidget *> modelFields(BalanceColumn &column)
{
    QList<QWidget *> fields;
    for (int list = 2; list <= 6; ++list)
        fields << column.list(list);
    for (int i = 0; i < 5; ++i)
        fields << column.text(i);
    return fields;
}

// setCurrentIndex alone does not emit activated, which Qt emits only for an operator's pick.
// Emitting it here runs whatever is connected to activated, even when the position is the one
// already shown.
void choose(QComboBox *list, int position)
{
    list->setCurrentIndex(position);
    Q_EMIT list->activated(position);
}
} // namespace

// The settings dialog: opening, the model lists, "确定", "取消", the close box and the read test
// of a balance against a simulated one.
class TestSetupDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_fixture.initTestCase(); }
    // Runs before each test function and each data row, so every test starts from the fixture's
    // fresh state.
    void init() { m_fixture.init(); }

    // The dialog is deleted first, then the simulator whose device the dialog may hold open, then
    // the fixture. data() is null once the dialog has deleted itself, and deleting null does
    // nothing.
    void cleanup()
    {
        delete m_dialog.data();
        m_sim.reset();
        m_fixture.cleanup();
    }

    // With no settings files present, every column shows 16 port entries with none selected, the
    // other lists at 0, empty texts, the first model with its fields locked, and the countdown
    // label hidden at "3".
    void firstOpening()
    {
        open();
        for (int b = 1; b <= 3; ++b) {
            BalanceColumn &c = m_dialog->column(b);
            QCOMPARE(c.list(0)->currentIndex(), -1);
            QCOMPARE(c.list(0)->count(), 16);
            QCOMPARE(c.list(0)->itemText(15), QStringLiteral("16"));
            for (int list = 1; list <= 6; ++list)
                QCOMPARE(c.list(list)->currentIndex(), 0);
            QCOMPARE(c.list(1)->itemText(0), QStringLiteral(" 11"));
            for (int i = 0; i < 6; ++i)
                QVERIFY(c.text(i)->text().isEmpty());
            QCOMPARE(c.modelList()->currentText(), QString::fromUtf8("美国双杰兄弟"));
            QVERIFY(modelFieldsEnabled(c, false));
            QVERIFY(c.text(5)->isHidden());
        }
        QCOMPARE(m_dialog->windowTitle(), QString::fromUtf8("设定电子天平接口（RS232）参数"));
        QCOMPARE(m_dialog->Label1()->text(), QStringLiteral("3"));
        QVERIFY(m_dialog->Label1()->isHidden());

        // "确定" at once stores the empty texts and no port.
        QSignalSpy finished(m_dialog.data(), &Setup::finished);
        // Each balance is expected to be stored as a header, "-1" for the unselected port, six "0"
        // positions and six empty texts, which makes 14 lines. Three balances give 42 lines, and
        // three " 0 " lines follow, for 45 in all.
        QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QStringList expected;
        for (const char *header : {"[一号天平]", "[二号天平]", "[三号天平]"})
            expected << QString::fromUtf8(header) << "-1"
                     << "0"
                     << "0"
                     << "0"
                     << "0"
                     << "0"
                     << "0"
                     << ""
                     << ""
                     << ""
                     << ""
                     << ""
                     << "";
        expected << " 0 "
                 << " 0 "
                 << " 0 ";
        // Compared as bytes, so both the text encoding and the line layout must match.
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), gbkLines(expected));
        // No custom model was chosen, so no custom file is written.
        QVERIFY(!m_fixture.folder().exists("cfg/Another1.set"));
        // Applying also fills the global balances. There is no port, the channel is the first
        // entry " 11" without its blanks, and data-bits position 0 gives "5".
        const BalanceSettings &b1 = TongYongBianLiang::instance().Balances[0];
        QVERIFY(b1.ComPort.isEmpty());
        QCOMPARE(b1.CardChannel, QStringLiteral("11"));
        QCOMPARE(b1.DataBits, QStringLiteral("5"));
        QCOMPARE(b1.PrecisionIndex, qint16(0));
    }

    void openingShowsTheStoredSettings()
    {
        ConfigFile config = consistentConfig();
        // A built-in model shows its own values whatever the lines of the file hold.
        config.balances[1].texts[0] = QStringLiteral("9999");
        config.balances[1].positions[ConfigFile::Data] = 0;
        QVERIFY(config.write());
        // write(3) produces cfg/Another3.set, the custom-model file of balance 3.
        QVERIFY(customOfBalance3().write(3));
        open();

        BalanceColumn &b1 = m_dialog->column(1);
        QCOMPARE(b1.list(0)->currentText(), QStringLiteral("1"));
        QCOMPARE(b1.list(1)->currentText(), QStringLiteral(" 13"));
        QCOMPARE(b1.modelList()->currentIndex(), 1);
        // Balance 1's stored model 1 supplies these values, and its fields stay locked.
        QCOMPARE(modelFieldTexts(b1), (QStringList{"1200", "3", "7", "3", "27,80"}));
        QCOMPARE(b1.text(5)->text(), QString::fromUtf8("备用"));
        QVERIFY(modelFieldsEnabled(b1, false));

        BalanceColumn &b2 = m_dialog->column(2);
        QCOMPARE(b2.list(0)->currentText(), QStringLiteral("4"));
        // The "9999" and data position 0 written above are overridden: balance 2's built-in model
        // shows baud "2400" and data-bits position 2.
        QCOMPARE(modelFieldTexts(b2), (QStringList{"2400", "6", "7", "3", "3"}));
        QCOMPARE(modelFieldPositions(b2), (QList<int>{1, 1, 0, 2, 0}));

        BalanceColumn &b3 = m_dialog->column(3);
        QCOMPARE(b3.modelList()->currentText(), QString::fromUtf8("自定义..."));
        // A custom model shows its Another3.set values verbatim, including the blanks around "
        // 9600 ", and its fields are open for editing.
        QCOMPARE(modelFieldTexts(b3), (QStringList{" 9600 ", "3", "8", "3", "80,13,10"}));
        QCOMPARE(modelFieldPositions(b3), (QList<int>{0, 0, 1, 3, 1}));
        QVERIFY(modelFieldsEnabled(b3, true));
    }

    // The fields of a built-in model are locked, drawn dark on light grey: readable, and unlike the
    // white fields of a custom model.
    void lockedFieldsAreReadable()
    {
        QVERIFY(consistentConfig().write());
        QVERIFY(customOfBalance3().write(3));
        open();
        // Waiting for exposure makes grab() render real pixels from the current style.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
        // Both lists come from modelFields, in the same order, so index i pairs the same field of
        // a locked column and a free column.
        const QList<QWidget *> locked = modelFields(m_dialog->column(1));
        const QList<QWidget *> free = modelFields(m_dialog->column(3));
        for (int i = 0; i < locked.size(); ++i) {
            QWidget *field = locked[i];
            const QByteArray name = field->objectName().toLatin1();
            QVERIFY2(!field->isEnabled(), name.constData());
            QVERIFY2(free[i]->isEnabled(), name.constData());
            // A list draws its text on its button colour, a text field on its base colour.
            const bool list = qobject_cast<QComboBox *>(field) != nullptr;
            const QPalette::ColorRole fore = list ? QPalette::ButtonText : QPalette::Text;
            const QPalette::ColorRole back = list ? QPalette::Button : QPalette::Base;
            // Locked fields are disabled, so their Disabled colour group is what gets drawn.
            const QColor text = field->palette().color(QPalette::Disabled, fore);
            const QColor ground = field->palette().color(QPalette::Disabled, back);
            const double ratio = contrastRatio(text, ground);
            // The palette alone can pass while the style paints other colours, which is why the
            // grabbed pixels are checked as well below.
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                        .arg(field->objectName(), text.name(), ground.name())
                                        .arg(ratio)));

            // What is drawn inside the frame (a list's arrow left out).
            const QImage shot = field->grab().toImage();
            // A 3-pixel inset skips the frame, and a list keeps only its left half so that the
            // arrow is left out. For a 120×24 grab this gives (3,3,60,18) for a list and
            // (3,3,114,18) for a text field.
            const QRect inside(3, 3, list ? shot.width() / 2 : shot.width() - 6, shot.height() - 6);
            const QImage face = shot.copy(inside);
            const QColor drawnGround = groundOf(face);
            const QColor ink = inkOf(face, drawnGround);
            QVERIFY2(contrastRatio(ink, drawnGround) >= 4.5,
                     qPrintable(QStringLiteral("%1 drawn: %2 on %3")
                                        .arg(field->objectName(), ink.name(), drawnGround.name())));
            // Still visibly locked: darker than the same field of a custom model.
            const QImage freeFace = free[i]->grab().toImage().copy(inside);
            const QColor freeGround = groundOf(freeFace);
            // The locked ground must be both darker and at least 1.2:1 apart from the free ground,
            // so that locked fields stay visibly different.
            const double darker = contrastRatio(freeGround, drawnGround);
            QVERIFY(luminanceOf(drawnGround) < luminanceOf(freeGround));
            QVERIFY2(darker >= 1.2, qPrintable(QStringLiteral("%1: %2").arg(name).arg(darker)));
        }
    }

    void firstModelIsAppliedOnOpening()
    {
        // A file confirmed while the first model showed empty fields opens with that model's
        // values, since its model is applied even though the list shows it already.
        ConfigFile config;
        // Port, channel and the five line lists are all at position 0, with the texts left empty
        // and the model left at the first entry.
        config.balances[0].positions = {0, 0, 0, 0, 0, 0, 0};
        QVERIFY(config.write());
        open();
        // The first model's values appear even though the stored texts are empty.
        QCOMPARE(modelFieldTexts(m_dialog->column(1)),
                 (QStringList{"600", "3", "7", "3", "27,112"}));
        QCOMPARE(modelFieldPositions(m_dialog->column(1)), (QList<int>{0, 0, 0, 3, 0}));
    }

    void applyWithoutEditsIsByteIdentical()
    {
        QVERIFY(consistentConfig().write());
        QVERIFY(customOfBalance3().write(3));
        const QByteArray config = m_fixture.folder().bytes("cfg/Config.set");
        const QByteArray custom = m_fixture.folder().bytes("cfg/Another3.set");
        open();
        QSignalSpy finished(m_dialog.data(), &Setup::finished);
        QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // A clean apply raises no message at all.
        QVERIFY(m_fixture.prompter.asked().isEmpty());
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), config);
        QCOMPARE(m_fixture.folder().bytes("cfg/Another3.set"), custom);
        QVERIFY(!m_fixture.folder().exists("cfg/Another1.set"));
        // The globals must equal what startup derives from the same file, so the dialog and
        // startup agree.
        QCOMPARE(TongYongBianLiang::instance().Balances,
                 StartupSettings::balancesFrom(consistentConfig(), nullptr));
        // Polls, giving the dialog time to delete itself through the event loop after finishing.
        QTRY_VERIFY(m_dialog.isNull());
    }

    // Each row holds the stored Config.set, balance 3's custom file, the object names of lists
    // that must show no selection, and the Config.set expected after applying.
    void unchosenSettingsSurviveTwoApplies_data()
    {
        QTest::addColumn<ConfigFile>("stored");
        QTest::addColumn<AnotherFile>("custom");
        QTest::addColumn<QStringList>("unselected");
        QTest::addColumn<ConfigFile>("after");

        ConfigFile ports = consistentConfig();
        // Position -1 means that no port is stored.
        ports.balances[1].positions[ConfigFile::Port] = -1;
        ports.balances[2].positions[ConfigFile::Port] = -1;
        QTest::newRow("balances 2 and 3 without a port")
                << ports << customOfBalance3() << QStringList{"Combo2_0", "Combo3_0"} << ports;

        ConfigFile channel = consistentConfig();
        channel.balances[0].positions[ConfigFile::Channel] = -1;
        QTest::newRow("balance 1 without a card channel")
                << channel << customOfBalance3() << QStringList{"Combo1_1"} << channel;

        // A custom model's lists come from its Another3.set, which Config.set repeats.
        AnotherFile custom = customOfBalance3();
        // Lists 2 and 4 of the custom model are unselected, which matches Combo3_2 and Combo3_4
        // below.
        custom.positions = {-1, 0, -1, 3, 1};
        ConfigFile customLists = consistentConfig();
        // Port 1 and channel 5 come first, followed by the same five custom positions.
        customLists.balances[2].positions = {1, 5, -1, 0, -1, 3, 1};
        QTest::newRow("custom model of balance 3 without parity and stop bits")
                << customLists << custom << QStringList{"Combo3_2", "Combo3_4"} << customLists;

        // A position the list does not hold is no port either; it is stored as none.
        ConfigFile outside = consistentConfig();
        // The port list holds positions 0..15, so 16 is one past its end.
        outside.balances[1].positions[ConfigFile::Port] = 16;
        ConfigFile none = outside;
        none.balances[1].positions[ConfigFile::Port] = -1;
        QTest::newRow("balance 2 with a port outside the list")
                << outside << customOfBalance3() << QStringList{"Combo2_0"} << none;
    }

    // A list stored without a selection shows none, and "确定" stores it without one again: no
    // port, channel or line setting the operator never chose appears in the settings.
    void unchosenSettingsSurviveTwoApplies()
    {
        QFETCH(ConfigFile, stored);
        QFETCH(AnotherFile, custom);
        QFETCH(QStringList, unselected);
        QFETCH(ConfigFile, after);
        QVERIFY(stored.write());
        QVERIFY(custom.write(3));
        const QByteArray customBytes = m_fixture.folder().bytes("cfg/Another3.set");
        // The expected bytes are built from after with the same line writer, so every round must
        // reproduce them exactly.
        const QByteArray expected = gbkLines(after.toLines());

        // The second round opens on the file the first round wrote, which proves that the
        // unselected state survives a full write and read.
        for (int round = 1; round <= 2; ++round) {
            open();
            for (const QString &name : unselected) {
                const auto *list = m_dialog->findChild<QComboBox *>(name);
                QVERIFY2(list, qPrintable(name));
                // An unselected list must report both index -1 and empty text.
                QVERIFY2(list->currentIndex() == -1, qPrintable(name));
                QVERIFY2(list->currentText().isEmpty(), qPrintable(name));
            }
            QSignalSpy finished(m_dialog.data(), &Setup::finished);
            QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            // Waits until the first dialog is gone, so the next round starts on a new one.
            QTRY_VERIFY(m_dialog.isNull());
            QVERIFY(m_fixture.prompter.asked().isEmpty());
            QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), expected);
            QCOMPARE(m_fixture.folder().bytes("cfg/Another3.set"), customBytes);
            QCOMPARE(TongYongBianLiang::instance().Balances,
                     StartupSettings::balancesFrom(after, nullptr));
        }
    }

    // The test button of a balance stored without a port reports that it has none; it does not
    // test the port of the list's first entry, where balance 1 answers.
    void testOfABalanceWithoutAPort()
    {
        // The simulator sits behind the first port entry and answers "12.35", so a wrong fallback
        // to that entry would reach it.
        startSimulator(1, QStringLiteral("12.35"));
        ConfigFile config = consistentConfig();
        config.balances[1].positions[ConfigFile::Port] = -1;
        QVERIFY(config.write());
        open();
        // Sets the answer the recording prompter gives when the dialog shows a message, so no box
        // blocks the test.
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->testButton(2), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &told = m_fixture.prompter.asked().first();
        QCOMPARE(told.title, QString::fromUtf8("错误"));
        // The message starts with the invalid-port error number followed by CR LF.
        QVERIFY2(told.text.startsWith(QString::fromUtf8("错误编号:%1\r\n")
                                              .arg(int(SerialControl::ErrorInvalidPort))),
                 qPrintable(told.text));
        QVERIFY(!m_dialog->Comm()->PortOpen());
        QVERIFY(!m_dialog->Timer1()->isActive());
        QCOMPARE(m_dialog->TestBalance.ComPort, QString());
        // The simulator received no request, so no port was opened behind the scenes.
        QCOMPARE(m_sim->requestsReceived(), 0);
    }

    void modelChoice_data()
    {
        QTest::addColumn<int>("position");
        // Positions 0..8 are the built-in models, and the custom entry stores 9, as customModel
        // shows. Each row is named after the model's routine.
        for (int position = 0; position < 9; ++position)
            QTest::newRow(qPrintable(BalanceModels::at(position)->routine)) << position;
    }

    void modelChoice()
    {
        QFETCH(int, position);
        QVERIFY(consistentConfig().write());
        QVERIFY(customOfBalance3().write(3));
        const QByteArray config = m_fixture.folder().bytes("cfg/Config.set");
        const QByteArray custom = m_fixture.folder().bytes("cfg/Another3.set");
        open();
        BalanceColumn &c = m_dialog->column(3);
        const QString port = c.list(0)->currentText();
        const QString channel = c.list(1)->currentText();
        // The port, channel and text 5 are recorded or set first, so the test can prove that a
        // model choice leaves them alone.
        c.text(5)->setText(QStringLiteral("keep"));
        choose(c.modelList(), position);

        const BalanceModel &model = *BalanceModels::at(position);
        QCOMPARE(modelFieldTexts(c),
                 (QStringList{model.baudRate, model.signWidth, model.numberWidth, model.unitWidth,
                              model.commandCodes}));
        QCOMPARE(modelFieldPositions(c),
                 (QList<int>{model.parityEnabled, model.parityType, model.stopBits, model.dataBits,
                             model.precision}));
        QVERIFY(modelFieldsEnabled(c, false));
        QCOMPARE(c.list(0)->currentText(), port);
        QCOMPARE(c.list(1)->currentText(), channel);
        QCOMPARE(c.text(5)->text(), QStringLiteral("keep"));
        // Model 5's precision position shows this per-mille entry.
        if (position == 5)
            QCOMPARE(c.list(6)->currentText(), QString::fromUtf8("1‰"));
        // Nothing is written by a choice.
        QCOMPARE(m_fixture.folder().bytes("cfg/Another3.set"), custom);
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), config);
    }

    void customModel()
    {
        QVERIFY(customOfBalance3().write(3));
        open();
        BalanceColumn &b2 = m_dialog->column(2);
        // Balance 2 has no Another2.set, so choosing custom clears its fields.
        choose(b2.modelList(), BalanceModels::CustomPosition);
        // No Another2.set: cleared and open for typing.
        QCOMPARE(modelFieldTexts(b2), (QStringList{"", "", "", "", ""}));
        QCOMPARE(modelFieldPositions(b2), (QList<int>{0, 0, 0, 0, 0}));
        QVERIFY(modelFieldsEnabled(b2, true));

        BalanceColumn &b3 = m_dialog->column(3);
        choose(b3.modelList(), BalanceModels::CustomPosition);
        QCOMPARE(modelFieldTexts(b3), (QStringList{" 9600 ", "3", "8", "3", "80,13,10"}));
        b3.text(0)->setText(QStringLiteral("4800"));
        // Leaving the custom model and coming back reloads Another3.set, which drops the typed
        // "4800".
        choose(b3.modelList(), 2);
        choose(b3.modelList(), BalanceModels::CustomPosition);
        // Back to the custom model: the file's values, not those typed before.
        QCOMPARE(b3.text(0)->text(), QStringLiteral(" 9600 "));

        // Typed custom values of balance 2 reach Another2.set on "确定", blanks and all.
        choose(b2.modelList(), BalanceModels::CustomPosition);
        const QStringList typed = {" 2400", "6 ", "7", "3", "3"};
        for (int i = 0; i < 5; ++i)
            b2.text(i)->setText(typed.at(i));
        // List 5 holds the data bits, set here to position 3.
        b2.list(5)->setCurrentIndex(3);
        QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
        QVERIFY(m_fixture.prompter.asked().isEmpty());
        // Another2.set keeps the five texts as typed, then the five list positions written as " n
        // ". Here that is 0,0,0 for the first three, 3 for data bits and 0 for precision.
        QCOMPARE(m_fixture.folder().bytes("cfg/Another2.set"),
                 gbkLines({" 2400", "6 ", "7", "3", "3", " 0 ", " 0 ", " 0 ", " 3 ", " 0 "}));
        ConfigFile stored;
        QVERIFY(ConfigFile::read(&stored));
        // Config.set stores the baud rate trimmed, while Another2.set keeps " 2400".
        QCOMPARE(stored.balances[1].texts[0], QStringLiteral("2400"));
        // Balance 1 stays on model 0, and balances 2 and 3 store the custom value 9.
        QCOMPARE(stored.models, (std::array<int, 3>{0, 9, 9}));
    }

    void cancelAndCloseBoxChangeNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("取消") << false;
        QTest::newRow("close box") << true;
    }

    void cancelAndCloseBoxChangeNothing()
    {
        QFETCH(bool, closeBox);
        QVERIFY(consistentConfig().write());
        QVERIFY(customOfBalance3().write(3));
        const QByteArray config = m_fixture.folder().bytes("cfg/Config.set");
        const QByteArray custom = m_fixture.folder().bytes("cfg/Another3.set");
        // The globals are preset so the test can show that cancelling leaves them untouched.
        const auto balances = StartupSettings::balancesFrom(consistentConfig(), nullptr);
        TongYongBianLiang::instance().Balances = balances;
        open();
        BalanceColumn &b1 = m_dialog->column(1);
        // Every column is edited, including a custom choice with a typed value, so any leak into
        // the files would show.
        choose(b1.modelList(), BalanceModels::CustomPosition);
        b1.text(0)->setText(QStringLiteral("19200"));
        m_dialog->column(3).text(0)->setText(QStringLiteral("300"));
        choose(m_dialog->column(2).modelList(), 6);

        QSignalSpy finished(m_dialog.data(), &Setup::finished);
        if (closeBox)
            QVERIFY(m_dialog->close());
        else
            QTest::mouseClick(m_dialog->Cancel(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // No dialog instance remains once it has been cancelled or closed.
        QVERIFY(!Setup::existing());
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), config);
        QCOMPARE(m_fixture.folder().bytes("cfg/Another3.set"), custom);
        QVERIFY(!m_fixture.folder().exists("cfg/Another1.set"));
        QVERIFY(!m_fixture.folder().exists("cfg/Another2.set"));
        QCOMPARE(TongYongBianLiang::instance().Balances, balances);
        QTRY_VERIFY(m_dialog.isNull());
    }

    void unusableCommandIsRefused()
    {
        QVERIFY(consistentConfig().write());
        const QByteArray config = m_fixture.folder().bytes("cfg/Config.set");
        open();
        BalanceColumn &b2 = m_dialog->column(2);
        choose(b2.modelList(), BalanceModels::CustomPosition);
        // An empty code between the two commas makes the command codes unusable.
        b2.text(4)->setText(QStringLiteral("27,,80"));
        QSignalSpy finished(m_dialog.data(), &Setup::finished);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        // The refusal names the balance and repeats the bad value. The dialog stays open and
        // nothing is written.
        QVERIFY(m_fixture.prompter.asked().first().text.contains(QString::fromUtf8("二号天平")));
        QVERIFY(m_fixture.prompter.asked().first().text.contains(QStringLiteral("27,,80")));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(Setup::existing(), m_dialog.data());
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), config);
        QVERIFY(!m_fixture.folder().exists("cfg/Another2.set"));
    }

    void failedWriteKeepsTheDialog_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("Config.set") << QStringLiteral("cfg/Config.set");
        QTest::newRow("Another1.set") << QStringLiteral("cfg/Another1.set");
    }

    void failedWriteKeepsTheDialog()
    {
        QFETCH(QString, blocked);
        // A folder where the file should be: no write can replace it.
        QVERIFY(QDir().mkpath(m_fixture.folder().file(blocked + QStringLiteral("/inside"))));
        // It cannot be read either: the dialog says so when it opens (Config.set) or when the
        // custom model is chosen (Another1.set).
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        open();
        choose(m_dialog->column(1).modelList(), BalanceModels::CustomPosition);
        // Exactly one message reports the unreadable file. For Config.set it comes on opening, and
        // for Another1.set it comes on the choice.
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QVERIFY(m_fixture.prompter.asked().first().text.contains(QStringLiteral("无法读取")));
        m_dialog->column(1).text(0)->setText(QStringLiteral("1200"));
        QSignalSpy finished(m_dialog.data(), &Setup::finished);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->Apply(), Qt::LeftButton);
        // The failed save is the last message, and the dialog stays open.
        const Prompter::Message &told = m_fixture.prompter.asked().last();
        QCOMPARE(told.title, QString::fromUtf8("错误"));
        QVERIFY(told.text.startsWith(QString::fromUtf8("参数未能保存")));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(Setup::existing(), m_dialog.data());
        QVERIFY(QFileInfo(m_fixture.folder().file(blocked + QStringLiteral("/inside"))).isDir());
        // The typed "1200" did not reach the global balance 1.
        QVERIFY(TongYongBianLiang::instance().Balances[0].BaudRate.isEmpty());
    }

    void oversizedSettingsFilesAreReportedAndKept()
    {
        // A megabyte of settings is no settings file: reported when read, and never rewritten
        // by the reading.
        QByteArray config = gbkLines(consistentConfig().toLines());
        // Padding brings each file to exactly 1,048,576 bytes whatever the size of its lines. For
        // example, 600 bytes of lines get 1,048,576 − 600 bytes of 'x'.
        config += QByteArray(1024 * 1024 - config.size(), 'x');
        QByteArray custom = gbkLines(customOfBalance3().toLines());
        custom += QByteArray(1024 * 1024 - custom.size(), 'x');
        m_fixture.folder().put("cfg/Config.set", config);
        m_fixture.folder().put("cfg/Another3.set", custom);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        open();
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        QVERIFY(m_fixture.prompter.asked().at(0).text.startsWith(
                QString::fromUtf8("参数文件无法读取")));
        QVERIFY(m_fixture.prompter.asked().at(0).text.contains(QString::fromUtf8("已损坏")));
        // Config.set was not read, so balance 1 shows no port.
        QCOMPARE(m_dialog->column(1).list(0)->currentIndex(), -1);

        m_fixture.prompter.answer(Prompter::Answer::Ok);
        // The oversized Another3.set is reported only when the custom model is chosen, and the
        // message names its full path.
        choose(m_dialog->column(3).modelList(), BalanceModels::CustomPosition);
        QCOMPARE(m_fixture.prompter.asked().size(), 2);
        const Prompter::Message &told = m_fixture.prompter.asked().at(1);
        QCOMPARE(told.title, QString::fromUtf8("错误"));
        QVERIFY(told.text.contains(m_fixture.folder().file("cfg/Another3.set")));
        QVERIFY(told.text.contains(QString::fromUtf8("已损坏")));
        QCOMPARE(modelFieldTexts(m_dialog->column(3)), (QStringList{"", "", "", "", ""}));

        // Cancelling leaves both oversized files byte for byte as they were.
        QTest::mouseClick(m_dialog->Cancel(), Qt::LeftButton);
        QCOMPARE(m_fixture.folder().bytes("cfg/Config.set"), config);
        QCOMPARE(m_fixture.folder().bytes("cfg/Another3.set"), custom);
    }

    // Each row gives a model position, the simulator's script and the reading the dialog must
    // show.
    void readTest_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::newRow("request, two decimals") << 1 << "12.35"
                                               << "12.35";
        QTest::newRow("request, three decimals") << 2 << "12.351"
                                                 << "12.351";
        // Model 1 asks again after a reading with the wrong number of decimals, then shows the
        // next reading with two decimals.
        QTest::newRow("request, wrong decimals asked again") << 1 << "raw:12.350;7.5"
                                                             << "7.50";
        // A continuously sending model shows the last of its readings.
        QTest::newRow("continuous, three readings") << 6 << "100.25;100.26;100.24"
                                                    << "100.24";
        QTest::newRow("P CR LF request") << 8 << "3.5"
                                         << "3.50";
    }

    void readTest()
    {
        QFETCH(int, model);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        startSimulator(model, script);
        open();
        BalanceColumn &b2 = m_dialog->column(2);
        // Port entry 0 leads to the simulator, and channel position 2 is selected.
        b2.list(0)->setCurrentIndex(0);
        b2.list(1)->setCurrentIndex(2);
        // The test uses the model as shown, before anything is stored.
        choose(b2.modelList(), model);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->testButton(2), Qt::LeftButton);
        // Starting the test makes exactly this one write to the recording parallel port.
        QCOMPARE(m_fixture.parallel.writes(), (QList<RecordingParallelPort::Write>{{888, 10}}));
        QVERIFY(m_dialog->Timer1()->isActive());
        // The result arrives within 2.5 seconds as an information message.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.prompter.asked().size(), 1, 2500);
        const Prompter::Message &told = m_fixture.prompter.asked().first();
        QCOMPARE(told.title, QString::fromUtf8("提示"));
        QCOMPARE(told.icon, Prompter::Icon::Information);
        QCOMPARE(told.text, QString::fromUtf8("采集的数据是：") + shown);
        QVERIFY(!m_dialog->Comm()->PortOpen());
        QVERIFY(!m_dialog->Timer1()->isActive());
        // After the reading, the port is closed, the timer is stopped, the label is hidden and
        // reset to "3", the reading count is back to 0 and no settings file is written.
        QVERIFY(m_dialog->Label1()->isHidden());
        QCOMPARE(m_dialog->Label1()->text(), QStringLiteral("3"));
        QCOMPARE(TongYongBianLiang::instance().ReadingCount, qint16(0));
        QVERIFY(!m_fixture.folder().exists("cfg/Config.set"));
    }

    void silentBalance()
    {
        startSimulator(1, QStringLiteral("silent"));
        open();
        BalanceColumn &b1 = m_dialog->column(1);
        b1.list(0)->setCurrentIndex(0);
        choose(b1.modelList(), 1);
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->testButton(1), Qt::LeftButton);
        QVERIFY(m_dialog->Comm()->PortOpen());
        // While a silent balance is awaited, the visible label counts down from 3 through 2 to 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->Label1()->text(), QStringLiteral("2"), 2500);
        QVERIFY(m_dialog->Label1()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->Label1()->text(), QStringLiteral("1"), 2500);
        // No message appears until the countdown runs out.
        QVERIFY(m_fixture.prompter.asked().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.prompter.asked().size(), 1, 2500);
        QCOMPARE(m_fixture.prompter.asked().first().text, QString::fromUtf8("未能与天平联机"));
        QCOMPARE(m_fixture.prompter.asked().first().title, QString::fromUtf8("提示"));
        QCOMPARE(m_fixture.prompter.asked().first().icon, Prompter::Icon::None);
        QVERIFY(!m_dialog->Comm()->PortOpen());
        QVERIFY(!m_dialog->Timer1()->isActive());
        QVERIFY(m_dialog->Label1()->isHidden());
        QCOMPARE(m_dialog->Label1()->text(), QStringLiteral("3"));
        // Exactly one request was sent, with no retry during the countdown.
        QCOMPARE(m_sim->requestsReceived(), 1);
    }

    void lostBalanceIsNoAnswer_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("asked balance goes away after the request") << 1;
        QTest::newRow("continuously sending balance goes away") << 6;
    }

    // A balance whose device goes away during the read test has not answered: the test ends at
    // once with the serial error naming the lost device, and no reading is shown.
    void lostBalanceIsNoAnswer()
    {
        QFETCH(int, model);
        startSimulator(model, QStringLiteral("silent"));
        open();
        BalanceColumn &b1 = m_dialog->column(1);
        b1.list(0)->setCurrentIndex(0);
        choose(b1.modelList(), model);
        int lost = 0;
        QObject listener;
        // The local listener is the connection's context, so the connection dies with it before
        // lost goes out of scope.
        connect(m_dialog->Comm(), &SerialControl::OnComm, &listener, [this, &lost] {
            if (m_dialog->Comm()->CommEvent() == SerialControl::EventDeviceLost)
                ++lost;
        });
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->testButton(1), Qt::LeftButton);
        QVERIFY(m_dialog->Comm()->PortOpen());
        // For the model that must be asked, the test waits for the request so that the device is
        // lost after asking.
        if (model == 1)
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsReceived(), 1, 2500);
        m_sim->stop();
        // Exactly one device-lost event must arrive before the error message.
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.prompter.asked().size(), 1, 2500);
        QCOMPARE(m_fixture.prompter.asked().first().title, QString::fromUtf8("错误"));
        QVERIFY(m_fixture.prompter.asked().first().text.startsWith(
                QString::fromUtf8("错误编号:1010")));
        QVERIFY(m_fixture.prompter.asked().first().text.contains(QString::fromUtf8("设备已断开")));
        QVERIFY(!m_dialog->Comm()->PortOpen());
        QVERIFY(!m_dialog->Timer1()->isActive());
    }

    void testThatCannotStart_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("no port chosen") << "port";
        QTest::newRow("missing device") << "device";
        QTest::newRow("empty baud rate") << "baud";
        QTest::newRow("command codes that are not codes") << "command";
    }

    void testThatCannotStart()
    {
        QFETCH(QString, what);
        // Maps COM2 to a path under the folder that does not exist, for the missing-device row.
        m_fixture.folder().put(
                "cfg/Workstation.ini",
                QStringLiteral("[Ports]\nCOM2=%1/gone\n").arg(m_fixture.folder().path()).toUtf8());
        open();
        BalanceColumn &b3 = m_dialog->column(3);
        choose(b3.modelList(), 1);
        if (what != QLatin1String("port"))
            b3.list(0)->setCurrentIndex(1);
        if (what == QLatin1String("baud") || what == QLatin1String("command")) {
            choose(b3.modelList(), BalanceModels::CustomPosition);
            // The "baud" row leaves the baud rate empty, and the "command" row gives a valid baud
            // rate.
            b3.text(0)->setText(what == QLatin1String("baud") ? QString() : QStringLiteral("1200"));
            b3.text(4)->setText(QStringLiteral("27,p"));
            if (what == QLatin1String("baud"))
                b3.text(4)->setText(QStringLiteral("27,80"));
        }
        m_fixture.prompter.answer(Prompter::Answer::Ok);
        QTest::mouseClick(m_dialog->testButton(3), Qt::LeftButton);
        QCOMPARE(m_fixture.prompter.asked().size(), 1);
        const Prompter::Message &told = m_fixture.prompter.asked().first();
        QCOMPARE(told.title, QString::fromUtf8("错误"));
        // A test that cannot start shows a warning with an error number and CR LF, and leaves no
        // timer running and no port open.
        QCOMPARE(told.icon, Prompter::Icon::Warning);
        QVERIFY2(told.text.startsWith(QString::fromUtf8("错误编号:")), qPrintable(told.text));
        QVERIFY(told.text.contains(QStringLiteral("\r\n")));
        QVERIFY(!m_dialog->Timer1()->isActive());
        QVERIFY(!m_dialog->Comm()->PortOpen());
    }

private:
    // Creates a dialog with no parent, tracked by the QPointer, so it is null once the dialog
    // deletes itself.
    void open()
    {
        m_dialog = new Setup;
        m_dialog->show();
    }

    void startSimulator(int model, const QString &script)
    {
        m_sim = std::make_unique<BalanceSimulator>();
        QVERIFY(m_sim->setModel(model));
        QVERIFY(m_sim->setScript(script));
        QString error;
        QVERIFY2(m_sim->start(&error), qPrintable(error));
        // Maps the dialog's ports onto the simulator's device, so the first port entry reaches it.
        m_fixture.mapPorts({m_sim->devicePath()});
    }

    WindowFixture m_fixture;
    std::unique_ptr<BalanceSimulator> m_sim;
    QPointer<Setup> m_dialog;
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSetupDialog)
#include "tst_setupdialog.moc"
