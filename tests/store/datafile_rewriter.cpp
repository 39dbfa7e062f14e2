// Rewrites a data file over and over, switching between two contents, until it is killed. Prints
// one character after each completed rewrite.
#include "DataStoreFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    DataStoreFile first;
    DataStoreFile second;
    if (!DataStoreFile::read(QString::fromLocal8Bit(argv[2]), &first) ||
        !DataStoreFile::read(QString::fromLocal8Bit(argv[3]), &second))
        return 3;
    const QByteArray firstBytes = first.format(DataStoreFile::Pads::OneMore);
    for (;;) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 4;
        const bool isFirst = file.readAll() == firstBytes;
        file.close();
        const DataStoreFile &next = isFirst ? second : first;
        if (!next.write(path, isFirst ? DataStoreFile::Pads::Exact : DataStoreFile::Pads::OneMore))
            return 5;
        std::fputc('.', stdout);
        std::fflush(stdout);
    }
}
