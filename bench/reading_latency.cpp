#include "BalanceLink.h"
#include "BalanceModels.h"
#include "BalanceSimulator.h"
#include "ProgramFolder.h"
#include "ReadingParser.h"
#include "RecordingParallelPort.h"
#include "SerialControl.h"
#include "TongYongBianLiang.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

// How long a weighing takes from the balance's last byte on the line to the parser's accepted
// reading, for each built-in model: the median over many readings, as a ratio to the time the
// frame itself takes on the wire at the model's baud rate. The balance runs on a pseudo-terminal
// served from a thread of its own.

namespace {
constexpr int Readings = 200;

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

struct Figure
{
    int readings = 0;
    double medianMs = 0;
    double wireMs = 0;
    QString problem;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

Figure measure(int model, const QString &folder)
{
    Figure figure;
    QThread thread;
    thread.start();
    auto *sim = new BalanceSimulator;
    sim->setModel(model);
    sim->setScript(QStringLiteral("123.45"));
    sim->setPeriodMs(5);
    std::atomic<qint64> lastFrame{0};
    QObject::connect(
            sim, &BalanceSimulator::frameWritten, sim,
            [&lastFrame](qint64 ns) { lastFrame.store(ns); }, Qt::DirectConnection);
    sim->moveToThread(&thread);
    bool started = false;
    QString device;
    QString error;
    QMetaObject::invokeMethod(
            sim,
            [&] {
                started = sim->start(&error);
                device = sim->devicePath();
            },
            Qt::BlockingQueuedConnection);
    figure.wireMs = sim->frameWireSeconds() * 1000;

    std::vector<double> latencies;
    if (!started) {
        figure.problem = error;
    } else {
        QFile ini(folder + QStringLiteral("/cfg/Workstation.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Ports]\nCOM1=%1\n").arg(device).toUtf8());
        ini.close();

        TongYongBianLiang &state = TongYongBianLiang::instance();
        state.reset();
        BalanceSettings stored;
        stored.ComPort = QStringLiteral("1");
        state.Balances[0] = BalanceModels::at(model)->appliedTo(stored);
        SerialControl comm;
        RecordingParallelPort parallel;
        BalanceLink::selectBalance(0, state, comm, parallel);
        ReadingParser parser(comm);

        QEventLoop loop;
        QObject::connect(&comm, &SerialControl::OnComm, &loop, [&] {
            const ReadingParser::Result r = parser.OnComm(state.CurrentBalance);
            if (r.outcome != ReadingParser::Outcome::Accepted)
                return;
            const qint64 now = steadyNow();
            latencies.push_back((now - lastFrame.load()) / 1e6);
            if (r.formatted != QLatin1String(model == 2 || model == 5 ? "123.450" : "123.45"))
                figure.problem = QStringLiteral("accepted %1").arg(r.formatted);
            if (int(latencies.size()) >= Readings || !figure.problem.isEmpty())
                loop.quit();
            else if (!parser.startRequest(state.CurrentBalance))
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (parser.startRequest(state.CurrentBalance))
            loop.exec();
        else
            figure.problem = comm.errorDescription();
    }
    figure.readings = int(latencies.size());
    figure.medianMs = median(latencies);
    QMetaObject::invokeMethod(
            sim, [sim] { delete sim; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return figure;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    QDir().mkpath(dir.path() + QStringLiteral("/cfg"));

    std::printf("Latency from a balance frame's last byte to the accepted reading\n");
    std::printf("(median of %d readings, as a ratio to the frame's time on the wire)\n\n",
                Readings);
    std::printf("%-3s %-26s %10s %12s %10s\n", "", "model", "wire ms", "median ms", "ratio");
    double worst = 0;
    bool complete = true;
    for (int model = 0; model < 9; ++model) {
        const Figure f = measure(model, dir.path());
        const double ratio = f.wireMs > 0 ? f.medianMs / f.wireMs : 0;
        std::printf("%-3d %-26s %10.2f %12.4f %10.5f", model,
                    qPrintable(BalanceModels::at(model)->routine), f.wireMs, f.medianMs, ratio);
        if (f.readings < Readings || !f.problem.isEmpty()) {
            std::printf("  only %d readings %s", f.readings, qPrintable(f.problem));
            complete = false;
        }
        std::printf("\n");
        worst = std::max(worst, ratio);
    }
    std::printf("\nworst ratio %.5f (aim: below 0.01)\n", worst);
    return complete ? 0 : 1;
}
