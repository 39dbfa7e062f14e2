#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "Workstation.h"

#include "GbkText.h"

#include <QFile>
#include <QTest>

namespace {
// The example of cfg/Workstation.ini that the README shows: the indented block of its
// "Workstation settings" section, without the indent.
QByteArray readmeExample()
{
    QFile readme(QStringLiteral(README_PATH));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    QByteArray block;
    bool inSection = false;
    while (!readme.atEnd()) {
        const QByteArray line = readme.readLine();
        if (line.startsWith("## "))
            inSection = line.startsWith("## Workstation settings");
        else if (inSection && line.startsWith("    "))
            block += line.mid(4);
        else if (inSection && !block.isEmpty())
            break;
    }
    return block;
}
} // namespace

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

    void readmeExampleGivesItsValues()
    {
        const QByteArray example = readmeExample();
        QVERIFY2(example.contains("[Ports]"), "no example of cfg/Workstation.ini in README.md");
        TempProgramFolder folder;
        folder.put("cfg/Workstation.ini", example);
        const Workstation w = Workstation::load();
        QCOMPARE(w.portDevice(1), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(w.parallelDevice(), QStringLiteral("/dev/parport0"));
        QCOMPARE(w.editorProgram(), QString());
        QCOMPARE(w.accessWord(), QStringLiteral("tamo"));
        QCOMPARE(w.shortDateFormat(), QStringLiteral("yyyy/M/d"));
        QCOMPARE(w.longDateFormat(), QString::fromUtf8("yyyy年M月d日"));
    }

    void comments_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("word");
        QTest::newRow("after spaces") << "Word=tamo        ; opens a project"
                                      << "tamo";
        QTest::newRow("after a tab") << "Word=tamo\t;opens a project"
                                     << "tamo";
        QTest::newRow("inside a word") << "Word=ta;mo"
                                       << "ta;mo";
        QTest::newRow("second after a first") << "Word=a;b ; c ; d"
                                              << "a;b";
        QTest::newRow("empty value with comment") << "Word= ; none"
                                                  << "tamo";
        QTest::newRow("comment line") << "; Word=secret"
                                      << "tamo";
        QTest::newRow("indented comment line") << "   ;Word=secret"
                                               << "tamo";
        QTest::newRow("hash line") << "# Word=secret"
                                   << "tamo";
        QTest::newRow("hash inside a value") << "Word=a #b"
                                             << "a #b";
    }
    void comments()
    {
        QFETCH(QString, line);
        QFETCH(QString, word);
        const Workstation w = Workstation::fromText(QStringLiteral("[Access] ; the word\r\n") +
                                                    line + QStringLiteral("\r\n"));
        QCOMPARE(w.accessWord(), word);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QString::fromUtf8("[Dates]\r\nLong=yyyy年M月d日 ; 长日期\r\n");
        QTest::newRow("utf-8") << text.toUtf8();
        QTest::newRow("utf-8 with its mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
        QTest::newRow("gbk") << GbkText::encode(text);
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        TempProgramFolder folder;
        folder.put("cfg/Workstation.ini", bytes);
        QCOMPARE(Workstation::load().longDateFormat(), QString::fromUtf8("yyyy年M月d日"));
    }

    void oversizedFileGivesDefaults()
    {
        TempProgramFolder folder;
        QByteArray bytes = "[Access]\r\nWord=secret\r\n";
        bytes += QByteArray(Workstation::MaxBytes, ' ');
        folder.put("cfg/Workstation.ini", bytes);
        QCOMPARE(Workstation::load().accessWord(), QStringLiteral("tamo"));
        bytes.truncate(Workstation::MaxBytes);
        folder.put("cfg/Workstation.ini", bytes);
        QCOMPARE(Workstation::load().accessWord(), QStringLiteral("secret"));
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
