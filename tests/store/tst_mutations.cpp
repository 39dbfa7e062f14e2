#include "CatalogueReader.h"
#include "DataStoreFile.h"
#include "FileDamage.h"
#include "NumberFile.h"
#include "ProjectLoader.h"
#include "SJTable.h"
#include "ScriptedPrompter.h"
#include "TP.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}

} // namespace

// Damaged files of every shape: no reader crashes or runs away, every refused file stays as it
// was, and every file the data store writes is accepted again.
class TestMutations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinCLocale(); }

    void damagedFiles()
    {
        const QByteArray sources[] = {fixture(QStringLiteral("main.KU")),
                                      fixture(QStringLiteral("expected-unite-A-yes.KU"))};
        const QByteArray temp = fixture(QStringLiteral("temp-A-S2.KU"));
        QRandomGenerator random(1234);
        TempProgramFolder folder;
        const QString data = QStringLiteral("WHSSJ.KU");
        const QString tempName = QStringLiteral("Temp.KU");
        QElapsedTimer elapsed;
        elapsed.start();
        int accepted = 0;
        int refused = 0;
        for (int round = 0; round < 3000 && elapsed.elapsed() < 60000; ++round) {
            const QByteArray bytes = FileDamage::mutate(sources[round % 2], random);
            folder.put(data, bytes);
            folder.put(tempName, round % 3 == 0 ? FileDamage::mutate(temp, random) : temp);
            ScriptedPrompter prompter;
            for (int i = 0; i < 8; ++i)
                prompter.answer(random.bounded(2) ? Prompter::Answer::Yes : Prompter::Answer::No);
            qint32 msgAnswer = 0;
            TP tp(prompter, msgAnswer);
            tp.MainPath = folder.file(data);
            tp.TempPath = folder.file(tempName);
            tp.IsUnCover = random.bounded(2);
            const int p = int(random.bounded(4)) - 1;
            TP::Result outcome;
            switch (round % 4) {
            case 0:
                outcome = tp.DeleteTu(p, int(random.bounded(4)) - 1);
                break;
            case 1:
                outcome = tp.DeleteGongCheng(p);
                break;
            case 2:
                outcome = tp.Unite();
                break;
            default:
                outcome = tp.UniteReplacing(p);
                break;
            }
            if (!outcome.ok) {
                ++refused;
                QVERIFY2(folder.bytes(data) == bytes, qPrintable(QString::number(round)));
                QVERIFY(!outcome.message.isEmpty());
            } else {
                ++accepted;
                DataStoreFile written;
                QString why;
                QVERIFY2(DataStoreFile::read(folder.file(data), &written, &why),
                         qPrintable(QString::number(round) + why));
                QCOMPARE(int(written.catalogue.size()), outcome.catalogueSize);
            }

            folder.put(data, bytes);
            const CatalogueReader::Reading reading =
                    CatalogueReader::ReadFile(folder.file(data), QStringLiteral("k"), data);
            if (reading.status != CatalogueReader::Status::EmptyDeleted)
                QCOMPARE(folder.bytes(data), bytes);
            if (reading.status == CatalogueReader::Status::Read && !reading.entries.isEmpty()) {
                folder.put(data, bytes);
                SJTable table;
                const int index = int(random.bounded(quint32(reading.entries.size())));
                const ProjectLoader::Result loaded = ProjectLoader::ReadFile(
                        folder.file(data), data, reading.entries, index, table);
                QVERIFY(loaded.status == ProjectLoader::Status::Damaged ||
                        (loaded.lineCount >= 1 && loaded.lineCount <= 3000));
                QCOMPARE(folder.bytes(data), bytes);
            }

            const NumberFile::Contents numbers = NumberFile::parse(bytes);
            QVERIFY(numbers.sampleNumbers.size() <= NumberFile::MaxSamples);
        }
        QVERIFY(accepted > 50);
        QVERIFY(refused > 50);
    }
};

QTEST_GUILESS_MAIN(TestMutations)
#include "tst_mutations.moc"
