#pragma once

#include "TestDataFile.h"
#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

// Test data files of any kind, written as a sheet writes them: each project with its catalogue
// line and six data lines per soil sample.
struct FixtureProject
{
    QString number;
    int samples = 1;
    QString state = QString::fromUtf8("原始");
    QString date = {};          // "2024-03-<position, two digits>" when empty
    QStringList sampleNos = {}; // "S1", "S2" ... when empty
};

inline QByteArray kindDataFile(const QString &testKind, const QList<FixtureProject> &projects)
{
    QStringList catalogue;
    QStringList data;
    int line = 1;
    for (int p = 0; p < projects.size(); ++p) {
        const FixtureProject &project = projects.at(p);
        const QString date =
                !project.date.isEmpty()
                        ? project.date
                        : QStringLiteral("2024-03-%1").arg(p + 1, 2, 10, QLatin1Char('0'));
        catalogue << QString::fromUtf8("%1:%2,%3,%4,%5,1个土样,%6,%7")
                             .arg(TestDataFile::fiveDigits(p + 1), project.number,
                                  TestDataFile::fiveDigits(line), date)
                             .arg(project.samples)
                             .arg(testKind, project.state);
        for (int s = 0; s < project.samples; ++s) {
            for (int row = 1; row <= 6; ++row, ++line) {
                const bool first = row == 1;
                data << QString::fromUtf8("%1:%2,%3,1个土样,%4,%5,,%6,,%7")
                                .arg(TestDataFile::fiveDigits(line),
                                     first ? TestDataFile::fiveDigits(s + 1) : QString(),
                                     !first ? QString()
                                     : project.sampleNos.isEmpty()
                                             ? QStringLiteral("S%1").arg(s + 1)
                                             : project.sampleNos.at(s))
                                .arg(row)
                                .arg(first ? QStringLiteral("H%1").arg(s + 1) : QString(),
                                     first ? QStringLiteral("12.35") : QString(), testKind);
            }
        }
    }
    QStringList lines = {TestDataFile::sheetCatalogueDescription(),
                         TestDataFile::catalogueMarker()};
    lines << catalogue << TestDataFile::sheetDataDescription() << TestDataFile::dataMarker() << data
          << TestDataFile::endMarker();
    return gbkLines(lines);
}

// A file whose catalogue section holds no project, as a deletion of the last project leaves it.
inline QByteArray emptyCatalogueFile()
{
    return gbkLines({TestDataFile::storeCatalogueDescription(), TestDataFile::catalogueMarker(),
                     TestDataFile::storeDataDescription(), TestDataFile::dataMarker(),
                     TestDataFile::endMarker()});
}

inline QByteArray datafileFixture(const QString &name)
{
    return fixtureBytes(QStringLiteral("datafiles/") + name);
}
