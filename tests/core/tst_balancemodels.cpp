/*
 * Checks the BalanceModels table against fixed expectations for each built-in balance and against
 * what appliedTo makes of stored settings. Each row gives the display name, the routine, the
 * request command as comma-separated character codes, the precision, the serial text and the
 * widths. appliedTo must replace these while keeping the stored port, card channel and Reserved
 * field. Further tests check that model 5 matches model 2, that the custom entry leaves settings
 * untouched, and that positions outside the ten-entry list give null.
 */
#include "BalanceLink.h"
#include "BalanceModels.h"
#include "TestSupport.h"

#include <QTest>

// The model list: the values each built-in balance sets and what they make of a balance.
class TestBalanceModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void builtInModels_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("command"); // the characters sent, as codes
        QTest::addColumn<qint16>("precision");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<QStringList>("baudAndWidths"); // baud rate, sign, number, unit
        // In every row the frame length equals the sum of the sign, number and unit widths: 3 + 7
        // + 3 = 13 here, and 3 + 7 + 4 = 14 for the 1‰ model at 2.
        QTest::newRow("0") << 0 << "美国双杰兄弟"
                           << "USAShuangJie"
                           << "27,112" << qint16(0) << "600,n,8,1" << 13
                           << QStringList{"600", "3", "7", "3"};
        QTest::newRow("1") << 1 << "德国赛多利斯1%"
                           << "German1"
                           << "27,80" << qint16(0) << "1200,o,7,1" << 13
                           << QStringList{"1200", "3", "7", "3"};
        QTest::newRow("2") << 2 << "德国赛多利斯1‰"
                           << "German2"
                           << "27,80" << qint16(1) << "1200,o,7,1" << 14
                           << QStringList{"1200", "3", "7", "4"};
        QTest::newRow("3") << 3 << "沈阳龙腾"
                           << "ShenYang1"
                           << "3" << qint16(0) << "2400,e,7,1" << 16
                           << QStringList{"2400", "6", "7", "3"};
        QTest::newRow("4") << 4 << "沈阳龙腾(2000A)"
                           << "ShenYang2"
                           << "3" << qint16(0) << "2400,n,8,2" << 17
                           << QStringList{"2400", "7", "8", "2"};
        QTest::newRow("5 applies 2, 1‰ included")
                << 5 << "常熟百灵1%"
                << "ChangShu"
                << "27,80" << qint16(1) << "1200,o,7,1" << 14 << QStringList{"1200", "3", "7", "4"};
        // An empty code list is expected here, matching the continuous sending named in the row.
        QTest::newRow("6 sends continuously")
                << 6 << "上海天平厂JA系列"
                << "ShangHai"
                << "" << qint16(0) << "1200,n,8,1" << 17 << QStringList{"1200", "5", "8", "4"};
        QTest::newRow("7") << 7 << "天津西特传感技术有限公司"
                           << "TianJin"
                           << "27,80" << qint16(0) << "1200,o,7,1" << 13
                           << QStringList{"1200", "3", "7", "3"};
        QTest::newRow("8") << 8 << "美国奥豪斯集团ADVENTURER"
                           << "USAHaoSi"
                           << "80,13,10" << qint16(0) << "2400,o,7,2" << 14
                           << QStringList{"2400", "3", "7", "4"};
    }

    void builtInModels()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, routine);
        QFETCH(QString, command);
        QFETCH(qint16, precision);
        QFETCH(QString, serial);
        QFETCH(int, frameLength);
        QFETCH(QStringList, baudAndWidths);

        const BalanceModel *model = BalanceModels::at(position);
        QVERIFY(model);
        QCOMPARE(model->name, name);
        QCOMPARE(model->routine, routine);
        QVERIFY(!model->custom);
        QCOMPARE(model->commandCodes, command);
        QCOMPARE(model->frameLength(), frameLength);
        QCOMPARE((QStringList{model->baudRate, model->signWidth, model->numberWidth,
                              model->unitWidth}),
                 baudAndWidths);

        // The stored values are ones no model sets, so finding them after appliedTo shows they
        // were kept rather than overwritten.
        BalanceSettings stored;
        stored.ComPort = QStringLiteral("2");
        stored.CardChannel = QStringLiteral("12");
        stored.Reserved = QStringLiteral("kept");
        stored.RequestCommand = QStringLiteral("old");
        const BalanceSettings applied = model->appliedTo(stored);
        QCOMPARE(applied.ComPort, stored.ComPort);
        QCOMPARE(applied.CardChannel, stored.CardChannel);
        QCOMPARE(applied.Reserved, stored.Reserved);
        QCOMPARE(applied.PrecisionIndex, precision);
        // The serial text is checked through commSettingsOf, so the parity fields that appliedTo
        // writes must yield the expected letter.
        QCOMPARE(BalanceLink::commSettingsOf(applied), serial);
        QString codes;
        // Rebuilds the comma-separated code list from the command's characters: two characters
        // with codes 27 and 80 give "27,80", and an empty command gives "".
        for (const QChar c : applied.RequestCommand)
            codes += (codes.isEmpty() ? QString() : QStringLiteral(",")) +
                     QString::number(c.unicode());
        QCOMPARE(codes, command);
    }

    void changShuIsGerman2UnderItsOwnName()
    {
        // Model 5 is copied and given model 2's name and routine. Equal appliedTo results then
        // mean the two models set a balance's settings identically.
        BalanceModel changShu = *BalanceModels::at(5);
        const BalanceModel &german2 = *BalanceModels::at(2);
        changShu.name = german2.name;
        changShu.routine = german2.routine;
        QCOMPARE(changShu.appliedTo({}), german2.appliedTo({}));
        QCOMPARE(BalanceModels::at(5)->precision, 1);
    }

    void customModelChangesNothing()
    {
        const BalanceModel *custom = BalanceModels::at(BalanceModels::CustomPosition);
        QVERIFY(custom->custom);
        QCOMPARE(custom->name, QString::fromUtf8("自定义..."));
        QCOMPARE(custom->routine, QStringLiteral("Another"));
        BalanceSettings typed;
        typed.BaudRate = QStringLiteral("4800");
        typed.SignWidth = QStringLiteral("1");
        typed.PrecisionIndex = 1;
        // The custom entry returns its input unchanged, so values typed by hand, precision
        // included, survive.
        QCOMPARE(custom->appliedTo(typed), typed);
    }

    void positionsOutsideTheList()
    {
        QCOMPARE(BalanceModels::at(-1), nullptr);
        QCOMPARE(BalanceModels::at(10), nullptr);
        // -1 and 10 lie just outside the ten positions 0 to 9.
        QCOMPARE(int(BalanceModels::all().size()), 10);
    }
};

QTEST_MAIN(TestBalanceModels)
#include "tst_balancemodels.moc"
