#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A program folder in a temporary directory, installed for the length of a test.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    // Writes raw bytes, making folders as needed.
    void put(const QString &relative, const QByteArray &bytes) const;
    QByteArray bytes(const QString &relative) const;
    bool exists(const QString &relative) const;
    // Every file below the folder, hidden ones too, by its relative path.
    QMap<QString, QByteArray> allFiles() const;

private:
    QTemporaryDir m_dir;
};

// Makes one step of every write that replaces a file fail, for the length of a test, as a failing
// disk would (the tests run as root, where permissions fail nothing).
class FailingWrite
{
public:
    FailingWrite(AtomicFile::Step step, const QString &target, int error);
    ~FailingWrite();
    FailingWrite(const FailingWrite &) = delete;
    FailingWrite &operator=(const FailingWrite &) = delete;
    // How often the step was made to fail.
    int failures() const { return *m_failures; }

private:
    std::shared_ptr<int> m_failures = std::make_shared<int>(0);
};

// GBK lines joined by CR LF, as the program writes its files.
QByteArray gbkLines(const QStringList &lines);
// The bytes of a file below tests/fixtures; the test program stops when it is missing.
QByteArray fixtureBytes(const QString &relative);
// Pins the locale to C for the whole test program.
void pinCLocale();
