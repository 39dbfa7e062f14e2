#include "SheetFixture.h"
#include "SheetNumbers.h"
#include "TestSupport.h"

#include <QTest>

using namespace SheetField;

namespace {
using Open = SheetFixture::Open;

QStringList numbered(const QString &prefix, int count)
{
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << prefix + QString::number(n);
    return out;
}

NumberFile::Contents contentsOf(const QString &projectNo, const QStringList &numbers)
{
    NumberFile::Contents c;
    c.projectNo = projectNo;
    c.sampleNumbers = numbers;
    return c;
}

// A sheet opened in a mode: a new project, or a stored one of `samples` groups continued or
// modified, its catalogue entry "P1" at MLIndex 0.
void openIn(SheetFixture &f, Open open, int samples)
{
    f.state.GongChengML = {MLItem{"00001", "P1", "2024/3/5", QString::number(samples), "6个土样",
                                  "含水率", "原始"}};
    f.state.MLIndex = 0;
    if (open == Open::New)
        f.openNew();
    else
        f.openStored(samples, open);
}
} // namespace

// Which sample numbers and which project number a number file takes from a sheet in each mode,
// and where an imported file's numbers go.
class TestSheetNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void exported_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("typedProject");
        QTest::addColumn<QString>("projectNo");
        QTest::addColumn<QStringList>("numbers");
        // A new project's own number, not the entry that MLIndex happens to name.
        QTest::newRow("new: groups before the input group") << int(Open::New) << 0 << "N7"
                                                            << "N7" << QStringList{"", ""};
        // The input group's number, normally empty, is the last line.
        QTest::newRow("continue: five stored and the input group")
                << int(Open::Continue) << 5 << "TYPED"
                << "P1" << (numbered("S", 5) << QString());
        QTest::newRow("modify: every stored group") << int(Open::Modify) << 5 << "TYPED"
                                                    << "P1" << numbered("S", 5);
        // A modified project is stored with at least three groups.
        QTest::newRow("modify: one stored, three stored again")
                << int(Open::Modify) << 1 << ""
                << "P1" << QStringList{"S1", "", ""};
    }

    void exported()
    {
        QFETCH(int, open);
        QFETCH(int, samples);
        QFETCH(QString, typedProject);
        QFETCH(QString, projectNo);
        QFETCH(QStringList, numbers);
        SheetFixture f;
        openIn(f, Open(open), samples);
        f.state.GongChengML.prepend(MLItem{});
        f.state.GongChengML[0].GongChengNo = QStringLiteral("OTHER");
        f.state.MLIndex = open == int(Open::New) ? 0 : 1;
        f.model->editField(GCBHText, typedProject);

        const SheetNumbers::Export e = SheetNumbers::exportOf(*f.model, f.state);
        QCOMPARE(e.projectNo, projectNo);
        QCOMPARE(e.sampleNumbers, numbers);
        QCOMPARE(SheetNumbers::exportCount(*f.model), int(numbers.size()));
    }

    // A new project that has been stored is in continue mode, but the catalogue position still
    // names the project chosen before: the sheet's own project number goes both ways.
    void storedNewProjectKeepsItsOwnNumber()
    {
        SheetFixture f;
        openIn(f, Open::New, 0);
        f.model->editField(GCBHText, QStringLiteral("N7"));
        f.state.IsNewGongCheng = false;
        f.state.IsModify = false;
        QCOMPARE(f.model->mode(), SheetModel::Mode::Continue);
        QCOMPARE(SheetNumbers::projectNo(*f.model, f.state), QStringLiteral("N7"));

        SheetNumbers::import(*f.model, f.state, contentsOf("N8", {}));
        QCOMPARE(f.model->GCBHText(), QStringLiteral("N8"));
        QCOMPARE(f.state.GongChengML.at(0).GongChengNo, QStringLiteral("P1"));
    }

    void openedProjectWithoutEntryUsesItsBox()
    {
        SheetFixture f;
        openIn(f, Open::Continue, 2);
        f.state.MLIndex = 4;
        QCOMPARE(SheetNumbers::projectNo(*f.model, f.state), QStringLiteral("P1"));
        f.state.GongChengML.clear();
        QCOMPARE(SheetNumbers::projectNo(*f.model, f.state), QStringLiteral("P1"));
        f.model->editField(GCBHText, QStringLiteral("Q2"));
        QCOMPARE(SheetNumbers::projectNo(*f.model, f.state), QStringLiteral("Q2"));

        SheetNumbers::import(*f.model, f.state, contentsOf("R3", {}));
        QCOMPARE(f.model->GCBHText(), QStringLiteral("R3"));
    }

    void growth_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("new, 4 numbers: not more than 3 + 1") << int(Open::New) << 0 << 4 << 3;
        QTest::newRow("new, 5 numbers") << int(Open::New) << 0 << 5 << 5;
        QTest::newRow("new, 2 numbers: never shrinks") << int(Open::New) << 0 << 2 << 3;
        QTest::newRow("continue, 7 numbers over 6 groups") << int(Open::Continue) << 5 << 7 << 7;
        QTest::newRow("continue, 6 numbers over 6 groups") << int(Open::Continue) << 5 << 6 << 6;
        QTest::newRow("modify, 6 numbers over 5 groups") << int(Open::Modify) << 5 << 6 << 5;
        QTest::newRow("modify, 7 numbers over 5 groups") << int(Open::Modify) << 5 << 7 << 7;
        QTest::newRow("no numbers") << int(Open::Continue) << 5 << 0 << 6;
    }

    void growth()
    {
        QFETCH(int, open);
        QFETCH(int, samples);
        QFETCH(int, count);
        QFETCH(int, lineCount);
        SheetFixture f;
        openIn(f, Open(open), samples);
        const SheetNumbers::Imported imported =
                SheetNumbers::import(*f.model, f.state, contentsOf("P9", numbered("T", count)));
        QCOMPARE(imported.taken, count);
        QCOMPARE(imported.leftOver, 0);
        QCOMPARE(f.model->LineCount, lineCount);
        QCOMPARE(f.model->scrollMax(), lineCount - 3);
        QCOMPARE(f.model->scrollVisible(), lineCount > 3);
        for (int g = 0; g < count; ++g)
            QCOMPARE(f.model->table().at(g, 0).SampleNo, QStringLiteral("T%1").arg(g + 1));
        // Later groups keep their numbers; nothing but the first row's sample number changes.
        for (int g = count; g < samples; ++g)
            QCOMPARE(f.model->table().at(g, 0).SampleNo, QStringLiteral("S%1").arg(g + 1));
        for (int g = 0; g < samples; ++g) {
            QCOMPARE(f.model->table().at(g, 0).BoxNo, QStringLiteral("B%1").arg(g + 1));
            QCOMPARE(f.model->table().at(g, 0).WetMass, QStringLiteral("%1.00").arg(g + 1));
        }
        QVERIFY(f.model->IsEdited());
        QVERIFY(!f.model->IsFilling());
        QVERIFY(!f.model->IsRebuilding());
    }

    void projectNumberGoesWhereItIsRead()
    {
        SheetFixture fresh;
        openIn(fresh, Open::New, 0);
        SheetNumbers::import(*fresh.model, fresh.state, contentsOf("NEW,1", {}));
        QCOMPARE(fresh.model->GCBHText(), QString::fromUtf8("NEW，1"));
        QCOMPARE(fresh.state.GongChengML.at(0).GongChengNo, QStringLiteral("P1"));

        SheetFixture opened;
        openIn(opened, Open::Continue, 3);
        SheetNumbers::import(*opened.model, opened.state, contentsOf("P8", {}));
        QCOMPARE(opened.state.GongChengML.at(0).GongChengNo, QStringLiteral("P8"));
        QCOMPARE(opened.model->GCBHText(), QStringLiteral("P1"));

        // A file of one line has no project number: it stays as it was.
        NumberFile::Contents oneLine;
        SheetNumbers::import(*opened.model, opened.state, oneLine);
        QCOMPARE(opened.state.GongChengML.at(0).GongChengNo, QStringLiteral("P8"));
    }

    void visibleGroupsRedrawn()
    {
        SheetFixture f;
        openIn(f, Open::Continue, 8);
        f.model->setScrollValue(2);
        QCOMPARE(f.labels(), (QStringList{"00003", "00004", "00005"}));
        SheetNumbers::import(*f.model, f.state, contentsOf("P", numbered("N", 6)));
        QCOMPARE(f.cellText(0), QStringLiteral("N3"));
        QCOMPARE(f.cellText(30), QStringLiteral("N4"));
        QCOMPARE(f.cellText(60), QStringLiteral("N5"));
        QCOMPARE(f.cellText(1), QStringLiteral("B3"));
        QCOMPARE(f.model->LineCount, 9);
    }

    void changesMakeTheSheetChanged_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("changed");
        // The case of the issue: groups 1-3 as they were, group 4 and 5 changed off the screen.
        QTest::newRow("continue, only groups off the screen")
                << int(Open::Continue) << 0 << QStringList{"S1", "S2", "S3", "N4", "N5"} << true;
        QTest::newRow("continue, a group above the screen")
                << int(Open::Continue) << 2 << QStringList{"N1"} << true;
        QTest::newRow("continue, the same numbers")
                << int(Open::Continue) << 0 << numbered("S", 5) << false;
        QTest::newRow("continue, fewer of the same numbers")
                << int(Open::Continue) << 0 << numbered("S", 2) << false;
        QTest::newRow("modify, only groups off the screen")
                << int(Open::Modify) << 0 << QStringList{"S1", "S2", "S3", "S4", "N5"} << true;
        // A number for the input group takes one more group into use, though it is empty.
        QTest::newRow("continue, an empty number for one more group")
                << int(Open::Continue) << 0 << (numbered("S", 5) << QString() << QString()) << true;
        QTest::newRow("new, the same empty numbers")
                << int(Open::New) << 0 << QStringList{"", ""} << false;
    }

    // Closing asks whether to store when an import changed a sample number of any group, also one
    // that is not on the screen.
    void changesMakeTheSheetChanged()
    {
        QFETCH(int, open);
        QFETCH(int, scroll);
        QFETCH(QStringList, numbers);
        QFETCH(bool, changed);
        SheetFixture f;
        openIn(f, Open(open), 5);
        f.model->setScrollValue(scroll);
        f.model->markUnchanged();
        const QString projectNo = open == int(Open::New) ? QString() : QStringLiteral("P1");
        SheetNumbers::import(*f.model, f.state, contentsOf(projectNo, numbers));
        QCOMPARE(f.model->IsDirty(), changed);
        for (int g = 0; g < numbers.size(); ++g)
            QCOMPARE(f.model->table().at(g, 0).SampleNo, numbers.at(g));
    }

    void fieldTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::newRow("comma") << "ZK1,2" << QString::fromUtf8("ZK1，2");
        QTest::newRow("lone CR") << "ZK\r3"
                                 << "ZK3";
        QTest::newRow("NUL") << QString::fromUtf8("Z\0K", 3) << "ZK";
        QTest::newRow("plain") << QString::fromUtf8("土1") << QString::fromUtf8("土1");
    }

    void fieldTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        SheetFixture f;
        openIn(f, Open::New, 0);
        SheetNumbers::import(*f.model, f.state, contentsOf(line, {line}));
        QCOMPARE(f.model->table().at(0, 0).SampleNo, field);
        QCOMPARE(f.model->GCBHText(), field);
    }

    void moreThanAProjectHolds_data()
    {
        QTest::addColumn<int>("open");
        QTest::newRow("new") << int(Open::New);
        QTest::newRow("continue") << int(Open::Continue);
        QTest::newRow("modify") << int(Open::Modify);
    }

    void moreThanAProjectHolds()
    {
        QFETCH(int, open);
        SheetFixture f;
        openIn(f, Open(open), 4);
        // What a file of 3000 numbers reads as: the reader has kept one back already.
        NumberFile::Contents c = contentsOf("P", numbered("N", 2999));
        c.leftOver = 1;
        SheetNumbers::Imported imported = SheetNumbers::import(*f.model, f.state, c);
        QCOMPARE(imported.taken, 2999);
        QCOMPARE(imported.leftOver, 1);
        QCOMPARE(f.model->LineCount, 2999);
        QCOMPARE(f.model->scrollMax(), 2996);
        QCOMPARE(f.model->table().at(2998, 0).SampleNo, QStringLiteral("N2999"));
        QCOMPARE(f.model->table().at(2999, 0).SampleNo, QString());

        // Numbers handed over beyond the maximum are counted, never put into the table.
        SheetFixture g;
        openIn(g, Open(open), 4);
        imported = SheetNumbers::import(*g.model, g.state, contentsOf("P", numbered("M", 3000)));
        QCOMPARE(imported.taken, 2999);
        QCOMPARE(imported.leftOver, 1);
        QCOMPARE(g.model->table().at(2999, 0).SampleNo, QString());
    }

    void editsTakenFirst()
    {
        SheetFixture f;
        openIn(f, Open::Continue, 2);
        f.type(0, QStringLiteral("X"));
        QVERIFY(f.model->IsEdited());
        f.model->takeEdits();
        QVERIFY(!f.model->IsEdited());
        QCOMPARE(f.model->table().at(0, 0).SampleNo, QStringLiteral("S1X"));
        QCOMPARE(SheetNumbers::exportOf(*f.model, f.state).sampleNumbers.first(),
                 QStringLiteral("S1X"));
    }
};

QTEST_GUILESS_MAIN(TestSheetNumbers)
#include "tst_sheetnumbers.moc"
