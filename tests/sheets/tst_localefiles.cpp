#include "DailyBackup.h"
#include "NumberFile.h"
#include "PrompterClockFixture.h"
#include "PxFile.h"
#include "SampleSettings.h"
#include "SheetCommands.h"
#include "SheetFixture.h"
#include "TestKinds.h"
#include "TestSupport.h"

#include <QTest>

// The windows run under the Chinese locale; the files never follow a locale. A day's work written
// under another default locale gives the same files, name for name and byte for byte, as under
// the C locale: a stored project with the sheet's date and its save-history copy, the day's
// backups, a number file and the settings files. The dates are written with month and day names
// in cfg/Workstation.ini's formats, which a locale would translate.
class TestLocaleFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_seams.initTestCase(); }

    void cleanupTestCase() { m_seams.cleanupTestCase(); }

    void sameFiles_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Chinese, as the windows run") << QLocale(QLocale::Chinese, QLocale::China);
        QTest::newRow("German: decimal comma") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("Arabic: Arabic-Indic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    }

    void sameFiles()
    {
        QFETCH(QLocale, locale);
        const QMap<QString, QByteArray> plain = dayOfWork(QLocale::c());
        QVERIFY(!QTest::currentTestFailed());
        const QMap<QString, QByteArray> localised = dayOfWork(locale);
        pinCLocale();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(localised.keys(), plain.keys());
        for (auto it = plain.begin(); it != plain.end(); ++it)
            QCOMPARE(localised.value(it.key()), it.value());

        // What the C locale gives, so that a locale has something to change.
        const QString history = QStringLiteral("HSLAutoBak/P1234567 2024 March 5 Tuesday14_7_5.KU");
        QVERIFY2(plain.contains(history), qPrintable(plain.keys().join(QLatin1Char('\n'))));
        const QByteArray data = plain.value(TestKinds::kind(0).dataFile());
        QVERIFY(data.contains("\r\n00001:P1234567,00001,5 Mar 2024 Tue,2,"));
        QVERIFY(data.contains(",1,1,,12345.678,0.5,"));
        QVERIFY(plain.contains(QStringLiteral("Backup/WHSSJ/HS-2024-03-05.bak")));
    }

private:
    // A day's work in a fresh program folder under the locale: the settings written, a new
    // water-content project typed and stored, the day's backups made, the sample numbers exported.
    QMap<QString, QByteArray> dayOfWork(const QLocale &locale)
    {
        QLocale::setDefault(locale);
        TempProgramFolder folder;
        folder.put(QStringLiteral("cfg/Workstation.ini"),
                   "[Dates]\nShort=d MMM yyyy ddd\nLong=' 'yyyy MMMM d dddd\n");
        m_clock.set(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 7)));
        m_prompter.clear();

        if (!consistentConfig().write() || !customOfBalance3().write(3) ||
            !PxFile::save({0, 1, 2, 3, 4, 5})) {
            QTest::qFail("the settings were not written", __FILE__, __LINE__);
            return {};
        }

        SheetFixture sheet(0);
        SheetCommands commands(*sheet.model, sheet.state, Prompter::current(), Clock::current(),
                               {});
        sheet.state.IsNewGongCheng = true;
        sheet.state.IsModify = false;
        sheet.state.GongChengState = QString::fromUtf8("原始");
        sheet.state.AskExitAfterStore = false;
        if (commands.load(SheetModel::todayText(Clock::current())) !=
            SheetCommands::Loading::Loaded) {
            QTest::qFail("the sheet did not load", __FILE__, __LINE__);
            return {};
        }
        sheet.model->editField(SheetField::GCBHText, QStringLiteral("P1234567"));
        sheet.type(0, QStringLiteral("00001"));
        sheet.type(1, QStringLiteral("1"));
        sheet.type(3, QStringLiteral("12345.678"));
        sheet.type(4, QStringLiteral("0.5"));
        m_prompter.answer(Prompter::Answer::Ok);
        m_prompter.answer(Prompter::Answer::Ok);
        if (!commands.store()) {
            QTest::qFail("the project was not stored", __FILE__, __LINE__);
            return {};
        }
        DailyBackup::BackupDataFiles(m_clock.now().date());
        if (!NumberFile::write(folder.file(QStringLiteral("P1234567.BH")), sheet.model->GCBHText(),
                               NumberFile::sampleNumbers(sheet.model->table(), 3))) {
            QTest::qFail("the number file was not written", __FILE__, __LINE__);
            return {};
        }
        if (m_prompter.unexpected() != 0)
            QTest::qFail("a box was not scripted", __FILE__, __LINE__);
        return folder.allFiles();
    }

    PrompterClockFixture m_seams;
    ScriptedPrompter &m_prompter = m_seams.prompter;
    FixedClock &m_clock = m_seams.clock;
};

QTEST_MAIN(TestLocaleFiles)
#include "tst_localefiles.moc"
