#include "TestSupport.h"

#include "GbkText.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>

TempProgramFolder::TempProgramFolder()
{
    ProgramFolder::setPath(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    ProgramFolder::setPath(QString());
}

QString TempProgramFolder::file(const QString &relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

void TempProgramFolder::put(const QString &relative, const QByteArray &bytes) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

QByteArray TempProgramFolder::bytes(const QString &relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QMap<QString, QByteArray> TempProgramFolder::allFiles() const
{
    QMap<QString, QByteArray> files;
    QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QDir(path()).relativeFilePath(it.next());
        files.insert(name, bytes(name));
    }
    return files;
}

bool TempProgramFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(file(relative));
}

FailingWrite::FailingWrite(AtomicFile::Step step, const QString &target, int error)
{
    const QString path = QDir::cleanPath(target);
    AtomicFile::setFault(
            [step, path, error, failures = m_failures](AtomicFile::Step now, const QString &file) {
                if (now != step || QDir::cleanPath(file) != path)
                    return 0;
                ++*failures;
                return error;
            });
}

FailingWrite::~FailingWrite()
{
    AtomicFile::setFault({});
}

QByteArray gbkLines(const QStringList &lines)
{
    return GbkText::joinLines(lines);
}

QByteArray fixtureBytes(const QString &relative)
{
    QFile f(QStringLiteral(FIXTURES_DIR "/") + relative);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return f.readAll();
}

void pinCLocale()
{
    QLocale::setDefault(QLocale::c());
}
