#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

private:
    QTemporaryDir m_dir;
};

// GBK lines joined by CR LF, as the program writes its files.
QByteArray gbkLines(const QStringList &lines);
// The bytes of a file below tests/fixtures; the test program stops when it is missing.
QByteArray fixtureBytes(const QString &relative);
// Pins the locale to C for the whole test program.
void pinCLocale();
