#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern long fuzzAcceptedReadings;

// Runs a fuzz target without libFuzzer: every file of the folders given, then a fixed number of
// inputs from a seeded generator, so that every build tries the target.
int main(int argc, char *argv[])
{
    LLVMFuzzerInitialize(&argc, &argv);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   size_t(bytes.size()));
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "no corpus files found\n");
        return 1;
    }
    // The corpus holds frames that must be accepted; none would mean the checks never ran.
    if (fuzzAcceptedReadings == 0) {
        std::fprintf(stderr, "the corpus gave no accepted reading\n");
        return 1;
    }
    // Random inputs built from frame-like pieces, so that readings are accepted often.
    QRandomGenerator random(20240305);
    const QByteArray pieces[] = {"+", "-",  " ",  "12.35", "12.36", "0.5",  ".", "OL",
                                 "g", "\r", "\n", "\r\n",  "\xff",  "\x1b", "9", "100.000"};
    for (int run = 0; run < 5000; ++run) {
        QByteArray input(4, '\0');
        for (char &c : input)
            c = char(random.bounded(256));
        // Half the inputs use a frame layout the pieces fit.
        if (run % 2 == 0) {
            input[0] = 1;
            input[1] = 7;
            input[2] = 1;
        }
        const int count = random.bounded(60);
        for (int i = 0; i < count; ++i)
            input += pieces[random.bounded(int(std::size(pieces)))];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                               size_t(input.size()));
    }
    std::printf("%d corpus files and 5000 generated inputs passed, %ld readings accepted\n", files,
                fuzzAcceptedReadings);
    return 0;
}
