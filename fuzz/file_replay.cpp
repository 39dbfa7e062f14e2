#include "FileDamage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Inputs the target's reader accepted, counted by the target.
extern long fuzzAcceptedInputs;

namespace {

void run(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           size_t(bytes.size()));
}

} // namespace

// Runs a file fuzz target without libFuzzer: every file of the folders given, then damaged
// copies of them from a seeded generator, for a fixed number of inputs or a few seconds,
// whichever ends first, so that every build tries the target.
int main(int argc, char *argv[])
{
    LLVMFuzzerInitialize(&argc, &argv);
    QList<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            corpus << file.readAll();
            run(corpus.last());
        }
    }
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    // The corpus holds sound files; none accepted would mean the checks never ran.
    if (fuzzAcceptedInputs == 0) {
        std::fprintf(stderr, "the corpus gave no accepted input\n");
        return 1;
    }
    const long fromCorpus = fuzzAcceptedInputs;
    QRandomGenerator random(20261214);
    QElapsedTimer elapsed;
    elapsed.start();
    int generated = 0;
    for (; generated < 4000 && elapsed.elapsed() < 8000; ++generated)
        run(FileDamage::mutate(corpus.at(qsizetype(random.bounded(quint32(corpus.size())))),
                               random));
    std::printf("%lld corpus files and %d damaged copies passed, %ld accepted\n",
                qint64(corpus.size()), generated, fuzzAcceptedInputs - fromCorpus);
    return 0;
}
