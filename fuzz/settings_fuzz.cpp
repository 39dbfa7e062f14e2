#include "AnotherFile.h"
#include "ConfigFile.h"
#include "FuzzFolder.h"
#include "GbkText.h"
#include "PxFile.h"
#include "StartupSettings.h"
#include "TongYongBianLiang.h"

#include <cstdint>

// Damaged settings files through the settings readers: the same bytes as cfg/Config.set, as a
// custom model file cfg/Another1.set and as cfg/PX.set. Nothing crashes, every balance read has
// usable values, a file past the size bound is refused and kept, and settings written from a
// reading read again as the same settings.

namespace {

const char *const Target = "settings";

[[noreturn]] void failure(const char *what, const QString &detail = QString())
{
    FuzzFolder::failure(Target, what, detail);
}

void checkBalances(const std::array<BalanceSettings, 3> &balances, qsizetype problems)
{
    if (problems > 3)
        failure("more problems than balances");
    for (const BalanceSettings &b : balances) {
        if (b.PrecisionIndex < -1 || b.PrecisionIndex > 1)
            failure("precision outside the list", QString::number(b.PrecisionIndex));
        const int port = b.ComPort.toInt();
        if (!b.ComPort.isEmpty() && (port < 1 || port > 16))
            failure("port outside the list", b.ComPort);
    }
}

} // namespace

long fuzzAcceptedInputs = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 100000)
        return 0;
    static const FuzzFolder folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = GbkText::splitLines(bytes);

    const ConfigFile config = ConfigFile::fromLines(lines);
    QStringList problems;
    checkBalances(StartupSettings::balancesFrom(config, &problems), problems.size());
    if (problems.isEmpty())
        ++fuzzAcceptedInputs;
    const ConfigFile once = ConfigFile::fromLines(config.toLines());
    if (ConfigFile::fromLines(once.toLines()) != once)
        failure("settings written twice differ");
    if (once.toLines().size() != ConfigFile::LineCount)
        failure("settings written with a wrong line count");

    const AnotherFile model = AnotherFile::fromLines(lines);
    const AnotherFile modelOnce = AnotherFile::fromLines(model.toLines());
    if (AnotherFile::fromLines(modelOnce.toLines()) != modelOnce)
        failure("custom model written twice differs");
    if (model.positions != modelOnce.positions)
        failure("custom model positions changed by writing");

    folder.put(QStringLiteral("cfg/Config.set"), bytes);
    folder.put(QStringLiteral("cfg/PX.set"), bytes);
    folder.put(QStringLiteral("cfg/Another1.set"), bytes);
    const std::array<quint8, 6> unread = TongYongBianLiang().ParallelCountByKind;
    std::array<quint8, 6> counts = unread;
    const bool pxReadable = bytes.size() <= PxFile::MaxBytes;
    if (PxFile::load(&counts) != pxReadable)
        failure("parallel counts file refused against its size bound");
    for (qsizetype i = 0; i < 6; ++i) {
        const quint8 expected =
                pxReadable && i < bytes.size() ? quint8(bytes.at(i)) : unread[size_t(i)];
        if (counts[i] != expected)
            failure("parallel count not the file's byte", QString::number(i));
    }
    const bool readable = bytes.size() <= AnotherFile::MaxBytes;
    AnotherFile stored;
    if (AnotherFile::read(1, &stored) != readable)
        failure("custom model file refused against its size bound");
    if (readable && stored != model)
        failure("custom model file reads otherwise than its lines");

    TongYongBianLiang state;
    const StartupSettings::Result startup = StartupSettings::ReadSetup(state);
    // The start-up's message holds one line per problem.
    const qsizetype startupProblems =
            startup.ok ? 0 : startup.message.count(QStringLiteral("\r\n")) + 1;
    if (!startup.configFound)
        failure("settings file not found");
    const qsizetype oversized =
            qsizetype(bytes.size() > ConfigFile::MaxBytes) + qsizetype(!pxReadable);
    if (oversized > 0 && startupProblems != oversized)
        failure("oversized settings file not reported");
    checkBalances(state.Balances, startupProblems);
    if (state.ParallelCountByKind != counts)
        failure("start-up read other parallel counts");
    if (folder.bytes(QStringLiteral("cfg/Config.set")) != bytes ||
        folder.bytes(QStringLiteral("cfg/PX.set")) != bytes)
        failure("start-up rewrote a settings file");

    // Settings too long to be read again are refused and the old file stays.
    if (GbkText::joinLines(once.toLines()).size() > ConfigFile::MaxBytes) {
        if (once.write() || folder.bytes(QStringLiteral("cfg/Config.set")) != bytes)
            failure("settings past the size bound written");
        return 0;
    }
    // Settings written and read again are settled: writing them once more changes nothing.
    ConfigFile first;
    ConfigFile second;
    if (!once.write() || !ConfigFile::read(&first) || !first.write() || !ConfigFile::read(&second))
        failure("settings not written or not read");
    if (first != second)
        failure("written settings read otherwise");
    return 0;
}
