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

// Small damage of the kinds a broken disk, an editor or a half-copied file leaves: bytes
// dropped, changed, repeated or cut off, and pieces of the file formats put in.
QByteArray mutate(QByteArray bytes, QRandomGenerator &random)
{
    static const QByteArray pieces[] = {",",
                                        ":",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        " ",
                                        "0",
                                        "9",
                                        "-1",
                                        "00007",
                                        "1e9",
                                        "7.5",
                                        "\xc4\xbf",
                                        "\xca\xfd",
                                        "\x81",
                                        "[",
                                        "]",
                                        "\x00",
                                        "\xff\xff",
                                        "4294967297",
                                        "\r\n[\xca\xfd\xbe\xdd]\r\n",
                                        "\r\n[\xbd\xe1\xca\xf8]\r\n"};
    const int steps = 1 + int(random.bounded(4));
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size())));
        switch (random.bounded(6)) {
        case 0:
            bytes.remove(at, 1 + qsizetype(random.bounded(8)));
            break;
        case 1:
            bytes.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
            break;
        case 2:
            if (!bytes.isEmpty())
                bytes[at] = char(random.bounded(256));
            break;
        case 3:
            if (!bytes.isEmpty()) {
                const qsizetype from = qsizetype(random.bounded(quint32(bytes.size())));
                bytes.insert(at, bytes.mid(from, 1 + qsizetype(random.bounded(80))));
            }
            break;
        case 4:
            if (bytes.size() > 1)
                bytes[at] = bytes.at(qsizetype(random.bounded(quint32(bytes.size()))));
            break;
        default:
            if (random.bounded(4) == 0)
                bytes.truncate(at);
            break;
        }
    }
    return bytes;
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
        run(mutate(corpus.at(qsizetype(random.bounded(quint32(corpus.size())))), random));
    std::printf("%lld corpus files and %d damaged copies passed, %ld accepted\n",
                qint64(corpus.size()), generated, fuzzAcceptedInputs - fromCorpus);
    return 0;
}
