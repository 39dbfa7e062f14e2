#include <QCoreApplication>

// Every fuzz target reads files through Qt, which wants an application object; libFuzzer and the
// replay drivers call this once before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
