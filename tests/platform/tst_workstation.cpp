#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "Workstation.h"

#include <QTest>

// The workstation file and the scripted prompter that tests answer message boxes with.
class TestWorkstation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void defaultsWithoutFile()
    {
        TempProgramFolder folder;
        const Workstation w = Workstation::load();
        QCOMPARE(w.portDevice(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(w.portDevice(16), QStringLiteral("/dev/ttyS15"));
        QCOMPARE(w.portDevice(0), QString());
        QCOMPARE(w.portDevice(17), QString());
        QCOMPARE(w.parallelDevice(), QStringLiteral("/dev/parport0"));
        QCOMPARE(w.accessWord(), QStringLiteral("tamo"));
        QCOMPARE(w.shortDateFormat(), QStringLiteral("yyyy/M/d"));
        QCOMPARE(w.longDateFormat(), QString::fromUtf8("yyyy年M月d日"));
        QCOMPARE(w.editorProgram(), QString());
    }

    void readsSettings()
    {
        TempProgramFolder folder;
        folder.put("cfg/Workstation.ini",
                   QString::fromUtf8(
                           "; this lab\r\n[Ports]\r\nCOM1 = /dev/ttyUSB0\r\ncom3=/dev/pts/7\r\n"
                           "[Parallel]\nDevice=/dev/parport1\n[Access]\nWord=secret\n"
                           "[Dates]\nLong=yyyy年MM月dd日\n")
                           .toUtf8());
        const Workstation w = Workstation::load();
        QCOMPARE(w.portDevice(1), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(w.portDevice(2), QStringLiteral("/dev/ttyS1"));
        QCOMPARE(w.portDevice(3), QStringLiteral("/dev/pts/7"));
        QCOMPARE(w.parallelDevice(), QStringLiteral("/dev/parport1"));
        QCOMPARE(w.accessWord(), QStringLiteral("secret"));
        QCOMPARE(w.longDateFormat(), QString::fromUtf8("yyyy年MM月dd日"));
        QCOMPARE(w.shortDateFormat(), QStringLiteral("yyyy/M/d"));
    }

    void scriptedPrompterAnswersInOrderAndCountsSurprises()
    {
        ScriptedPrompter p;
        p.answer(Prompter::Answer::No);
        QCOMPARE(p.ask({"t", "q1", Prompter::Buttons::YesNo, Prompter::Icon::Question,
                        Prompter::Answer::Yes}),
                 Prompter::Answer::No);
        QCOMPARE(p.ask({"t", "q2", Prompter::Buttons::YesNo, Prompter::Icon::Question,
                        Prompter::Answer::Yes}),
                 Prompter::Answer::Yes);
        QCOMPARE(p.unexpected(), 1);
        QCOMPARE(p.asked().size(), 2);
        QCOMPARE(p.asked().at(1).text, QStringLiteral("q2"));
        QCOMPARE(p.openFileName({}), QString());
        QCOMPARE(p.unexpected(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWorkstation)
#include "tst_workstation.moc"
