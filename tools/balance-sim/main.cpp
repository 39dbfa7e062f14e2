#include "BalanceModels.h"
#include "BalanceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

namespace {
int quitPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

// Stdin ends the simulator when it closes, but only where something can close it: a pipe, a
// socket or a terminal. /dev/null or a file would end it at once.
bool stdinCanClose()
{
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(STDIN_FILENO);
}

// Ends the event loop on a termination signal or when stdin closes.
void watchForTheEnd(QCoreApplication &app)
{
    if (::pipe(quitPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        std::signal(SIGHUP, onSignal);
        auto *quit = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    if (stdinCanClose()) {
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [input] {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                input->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }
}
} // namespace
#else
namespace {
void watchForTheEnd(QCoreApplication &) {}
} // namespace
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
            "A balance on a pseudo-terminal. Prints the device path on the first line of its "
            "output and serves it until it is killed or its input closes."));
    cli.addHelpOption();
    QString models;
    for (int i = 0; i < 9; ++i)
        models += QStringLiteral("%1 %2; ").arg(i).arg(BalanceModels::at(i)->routine);
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Built-in model 0..8: ") + models, "n", "0");
    const QCommandLineOption values(QStringLiteral("values"),
                                    QStringLiteral("Script items separated by ';': 12.35, -3.5, "
                                                   "raw:12.350, OL, frame:<text>, "
                                                   "garbage:<text>, partial:<value>:<count>, "
                                                   "silent."),
                                    "script", "12.35");
    const QCommandLineOption scriptFile(QStringLiteral("script"),
                                        QStringLiteral("Script file, one item a line."), "file");
    const QCommandLineOption continuous(
            QStringLiteral("continuous"),
            QStringLiteral("Send frames without being asked, whatever the model."));
    const QCommandLineOption oneByte(QStringLiteral("one-byte"),
                                     QStringLiteral("Write one byte at a time."));
    const QCommandLineOption byteInterval(QStringLiteral("byte-interval"),
                                          QStringLiteral("Milliseconds between single bytes."),
                                          "ms", "2");
    const QCommandLineOption wirePace(
            QStringLiteral("wire-pace"),
            QStringLiteral("Write single bytes at the pace of the model's baud rate."));
    const QCommandLineOption period(QStringLiteral("period"),
                                    QStringLiteral("Milliseconds between continuous frames."), "ms",
                                    "100");
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("Fall silent after the script instead of "
                                                 "repeating it."));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Also make this path a link to the device."),
                                  "path");
    cli.addOptions({model, values, scriptFile, continuous, oneByte, byteInterval, wirePace, period,
                    once, link});
    cli.process(app);

    BalanceSimulator sim;
    if (!sim.setModel(cli.value(model).toInt())) {
        std::fprintf(stderr, "balance-sim: no built-in model %s (0..8)\n",
                     qPrintable(cli.value(model)));
        return 2;
    }
    QString script = cli.value(values);
    if (cli.isSet(scriptFile)) {
        QFile file(cli.value(scriptFile));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "balance-sim: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        script = QString::fromUtf8(file.readAll());
    }
    QString error;
    if (!sim.setScript(script, &error)) {
        std::fprintf(stderr, "balance-sim: %s\n", qPrintable(error));
        return 2;
    }
    sim.setContinuous(cli.isSet(continuous));
    sim.setDelivery(cli.isSet(oneByte) ? BalanceSimulator::Delivery::OneByte
                                       : BalanceSimulator::Delivery::Burst);
    sim.setByteIntervalMs(cli.value(byteInterval).toInt());
    sim.setWirePace(cli.isSet(wirePace));
    sim.setPeriodMs(qMax(1, cli.value(period).toInt()));
    sim.setRepeat(!cli.isSet(once));
    if (!sim.start(&error)) {
        std::fprintf(stderr, "balance-sim: %s\n", qPrintable(error));
        return 1;
    }

    const QString linkPath = cli.value(link);
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(sim.devicePath(), linkPath)) {
            std::fprintf(stderr, "balance-sim: cannot link %s\n", qPrintable(linkPath));
            return 1;
        }
    }

    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);

    watchForTheEnd(app);
    const int code = app.exec();
    sim.stop();
    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    return code;
}
