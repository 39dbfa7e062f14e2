#include "FuzzFolder.h"
#include "GbkText.h"
#include "NumberFile.h"
#include "SJTable.h"

#include <cstdint>

// Damaged number files through the number file reader: at most the sheet's sample numbers are
// taken and the rest counted, and what is written from a reading reads again with as many
// numbers, whatever the file held.

namespace {

const char *const Target = "number file";

[[noreturn]] void failure(const char *what, const QString &detail = QString())
{
    FuzzFolder::failure(Target, what, detail);
}

} // namespace

long fuzzAcceptedInputs = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    static const FuzzFolder folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const NumberFile::Contents contents = NumberFile::parse(bytes);
    const qsizetype lines = GbkText::splitLines(bytes).size();
    if (contents.sampleNumbers.size() > NumberFile::MaxSamples)
        failure("more sample numbers than a sheet holds");
    if (contents.sampleNumbers.size() + contents.leftOver != std::max<qsizetype>(lines - 3, 0))
        failure("sample numbers lost or made up", QString::number(lines));
    if (contents.projectNo.has_value() != (lines >= 2))
        failure("project number of a file without one");
    if (contents.projectNo)
        ++fuzzAcceptedInputs;

    const QString name = QStringLiteral("numbers.BH");
    folder.put(name, bytes);
    NumberFile::Contents read;
    QString why;
    if (!NumberFile::read(folder.file(name), &read, &why))
        failure("readable file refused", why);
    if (read.sampleNumbers != contents.sampleNumbers || read.projectNo != contents.projectNo ||
        read.leftOver != contents.leftOver)
        failure("reading a file differs from parsing its bytes");

    const QString projectNo = contents.projectNo.value_or(QString());
    if (!NumberFile::write(folder.file(name), projectNo, contents.sampleNumbers, &why))
        failure("write failed", why);
    const QByteArray once = folder.bytes(name);
    if (once != NumberFile::format(projectNo, contents.sampleNumbers))
        failure("written bytes differ from the format");
    const NumberFile::Contents again = NumberFile::parse(once);
    if (again.sampleNumbers.size() != contents.sampleNumbers.size() || again.leftOver != 0 ||
        !again.projectNo)
        failure("written file reads with other numbers");
    if (NumberFile::format(*again.projectNo, again.sampleNumbers) != once)
        failure("second write differs");

    // One table for every input: the numbers go into as many groups as there are numbers.
    static SJTable table;
    NumberFile::apply(contents.sampleNumbers, table);
    if (NumberFile::sampleNumbers(table, int(contents.sampleNumbers.size())) !=
        contents.sampleNumbers)
        failure("numbers put into the sheet differ");
    return 0;
}
