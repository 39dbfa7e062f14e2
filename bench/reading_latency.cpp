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
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

// How long a weighing takes from the balance's last byte on the line to the parser's accepted
// reading, for each built-in model, as a ratio to the time the frame itself takes on the wire at
// the model's baud rate. The whole is cut in two at the moment the event loop finds the frame's
// last byte readable on the port's descriptor, before the serial port or the serial layer reads
// anything: before it lies the pseudo-terminal's delivery, which the kernel schedules and a loaded
// machine delays by milliseconds whatever the program does; after it the program's own share,
// its reads of the port included, to the parser's accepted reading. Medians and 95th percentiles
// over many readings; the aim is the program's share, in the worst model's median below a
// hundredth of the frame's wire time, and the program ends with 1 when it is missed. The balance
// runs on a pseudo-terminal served from a thread of its own.

namespace {
constexpr int Readings = 200;

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

// Stamps the moment the port's descriptor is reported readable: the notification reaches the
// port's read notifier before the port reads the descriptor and hands the bytes on.
class ArrivalStamp : public QObject
{
public:
    qint64 at = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            at = steadyNow();
        return QObject::eventFilter(watched, event);
    }
};

struct Figure
{
    int readings = 0;
    double wireMs = 0;
    // Milliseconds: the whole, the pseudo-terminal's delivery and the program's share.
    std::vector<double> whole;
    std::vector<double> delivery;
    std::vector<double> program;
    QString problem;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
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
        // When bytes last became readable on the port: the port then reads them, the serial
        // control takes them on the port's readyRead and queues a notification per byte, which
        // the parser takes after. The parser closes the port after a reading; each request opens
        // it again, with a read notifier of its own.
        ArrivalStamp arrival;
        QSerialPort *watched = nullptr;
        bool notifierFound = false;
        auto request = [&] {
            if (!parser.startRequest(state.CurrentBalance))
                return false;
            for (QSerialPort *port : comm.findChildren<QSerialPort *>()) {
                if (!port->isOpen() || port == watched)
                    continue;
                watched = port;
                for (QSocketNotifier *notifier : port->findChildren<QSocketNotifier *>()) {
                    if (notifier->type() == QSocketNotifier::Read) {
                        notifier->installEventFilter(&arrival);
                        notifierFound = true;
                    }
                }
            }
            return true;
        };
        QObject::connect(&comm, &SerialControl::OnComm, &loop, [&] {
            const ReadingParser::Result r = parser.OnComm(state.CurrentBalance);
            if (r.outcome != ReadingParser::Outcome::Accepted)
                return;
            const qint64 now = steadyNow();
            const qint64 written = lastFrame.load();
            figure.whole.push_back((now - written) / 1e6);
            figure.delivery.push_back((arrival.at - written) / 1e6);
            figure.program.push_back((now - arrival.at) / 1e6);
            if (r.formatted != QLatin1String(model == 2 || model == 5 ? "123.450" : "123.45"))
                figure.problem = QStringLiteral("accepted %1").arg(r.formatted);
            if (int(figure.whole.size()) >= Readings || !figure.problem.isEmpty())
                loop.quit();
            else if (!request())
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!request())
            figure.problem = comm.errorDescription();
        else if (!watched || !notifierFound)
            figure.problem = QStringLiteral("no serial port's read notifier to watch");
        else
            loop.exec();
    }
    figure.readings = int(figure.whole.size());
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

    std::printf("Latency from a balance frame's last byte to the accepted reading, as a ratio to "
                "the frame's time on the wire\n(%d readings a model): the whole, the "
                "pseudo-terminal's delivery to the port, and the program's share from the port to "
                "the accepted reading\n\n",
                Readings);
    std::printf("%-3s %-20s %8s | %9s %9s | %9s %9s | %9s %9s %9s\n", "", "model", "wire ms",
                "whole", "", "delivery", "", "program", "", "");
    std::printf("%-3s %-20s %8s | %9s %9s | %9s %9s | %9s %9s %9s\n", "", "", "", "median ms",
                "95th ms", "median ms", "95th ms", "median ms", "95th ms", "ratio");
    double worst = 0;
    double worst95 = 0;
    bool complete = true;
    for (int model = 0; model < 9; ++model) {
        const Figure f = measure(model, dir.path());
        const double program = percentile(f.program, 0.5);
        const double ratio = f.wireMs > 0 ? program / f.wireMs : 0;
        std::printf("%-3d %-20s %8.2f | %9.4f %9.4f | %9.4f %9.4f | %9.4f %9.4f %9.5f", model,
                    qPrintable(BalanceModels::at(model)->routine), f.wireMs,
                    percentile(f.whole, 0.5), percentile(f.whole, 0.95),
                    percentile(f.delivery, 0.5), percentile(f.delivery, 0.95), program,
                    percentile(f.program, 0.95), ratio);
        if (f.readings < Readings || !f.problem.isEmpty()) {
            std::printf("  only %d readings %s", f.readings, qPrintable(f.problem));
            complete = false;
        }
        std::printf("\n");
        worst = std::max(worst, ratio);
        if (f.wireMs > 0)
            worst95 = std::max(worst95, percentile(f.program, 0.95) / f.wireMs);
    }
    const bool met = worst < 0.01;
    std::printf("\nProgram's share, worst model: median %.5f, 95th percentile %.5f of the frame's "
                "wire time (aim: median below 0.01): %s\n",
                worst, worst95, met ? "met" : "MISSED");
    return complete && met ? 0 : 1;
}
