// Measures parts of the program for bench/run.sh. Each mode prints "name: value" lines.
//   startup           starts like the program and exits once the window is exposed
//   probe DIR         every file of DIR probed through the session against bare ffprobe
//                     runs one after another
//   worker DIR OUT    the files of DIR through TranscodeWorker; writes the same
//                     command lines to OUT/commands.sh for a shell to run
//   list DIR N        adds a folder of N files to the window, then probes for a while
#include "app_setup.h"
#include "batch_session.h"
#include "main_window.h"
#include "presets.h"
#include "media_probe.h"
#include "tools.h"
#include "transcode_worker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void print(const char *name, double value, const char *unit = "")
{
    std::printf("%s: %.3f%s\n", name, value, unit);
    std::fflush(stdout);
}

long resident_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QStringList files_in(const QString &dir)
{
    QStringList paths;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        paths << QDir(dir).filePath(name);
    return paths;
}

int startup(int argc, char *argv[])
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);
    MainWindow window;
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return 0;
}

std::optional<ProbeResult> probe_once(const QString &path)
{
    MediaProbe probe(path);
    std::optional<ProbeResult> answer;
    QEventLoop loop;
    QObject::connect(&probe, &MediaProbe::finished, &loop, [&](const std::optional<ProbeResult> &result) {
        answer = result;
        loop.quit();
    });
    probe.start();
    loop.exec();
    return answer;
}

// Turns the event loop until the session has no probe pending.
void wait_for_probes(const BatchSession &session)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (session.pending_probes() == 0)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

int probe(const QString &dir)
{
    const QStringList paths = files_in(dir);
    const QString ffprobe = get_ffprobe();
    double bare = 1e18, ours = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths) {
            QProcess proc;
            proc.setStandardErrorFile(QProcess::nullDevice());
            proc.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                 QStringLiteral("format=duration:stream=codec_type,width,height,r_frame_rate"),
                                 QStringLiteral("-of"), QStringLiteral("json"), path});
            proc.waitForFinished(-1);
            proc.readAllStandardOutput();
        }
        bare = std::min(bare, clock.nsecsElapsed() / 1e9);
        BatchSession session;
        clock.restart();
        session.add_paths({dir}, true);
        wait_for_probes(session);
        ours = std::min(ours, clock.nsecsElapsed() / 1e9);
    }
    print("probe_files", paths.size());
    print("probe_parallel", BatchSession::probe_parallelism());
    print("probe_bare_ffprobe_s", bare, " s");
    print("probe_session_s", ours, " s");
    print("probe_ratio", ours / bare);
    return 0;
}

QString shell_quote(const QString &arg)
{
    QString quoted = arg;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

int worker(const QString &dir, const QString &out)
{
    QList<BatchItem> items;
    QStringList outputs;
    for (const QString &path : files_in(dir)) {
        BatchItem item;
        item.path = path;
        item.name = QFileInfo(path).fileName();
        item.duration = probe_once(path)->duration;
        items << item;
        outputs << QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral("_转码.mp4"));
    }
    const PresetChoice choice{PresetKey::Short, std::nullopt};
    QFile script(QDir(out).filePath(QStringLiteral("commands.sh")));
    script.open(QIODevice::WriteOnly);
    for (int i = 0; i < items.size(); ++i) {
        QStringList line{shell_quote(get_ffmpeg()), QStringLiteral("-progress"), QStringLiteral("pipe:1")};
        const QStringList args = build_ffmpeg_args(items[i].path, outputs[i], choice).value_or(QStringList());
        for (const QString &arg : args)
            line << shell_quote(arg);
        script.write((line.join(QLatin1Char(' ')) + QStringLiteral(" >/dev/null 2>&1\n")).toUtf8());
    }
    script.close();

    TranscodeWorker worker(items, outputs, [items, choice](int idx, const QString &output, QString *error) {
        return build_ffmpeg_args(items[idx].path, output, choice, error);
    });
    QObject receiver;
    int progressSignals = 0;
    QEventLoop loop;
    QObject::connect(&worker, &TranscodeWorker::sig_progress, &receiver, [&] { ++progressSignals; });
    QObject::connect(&worker, &TranscodeWorker::sig_all_done, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    worker.start();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    worker.wait();
    print("worker_files", items.size());
    print("worker_wall_s", seconds, " s");
    print("worker_progress_signals", progressSignals);
    print("worker_signals_per_s", progressSignals / seconds);
    return 0;
}

int list(int argc, char *argv[], const QString &dir, int count)
{
    QApplication app(argc, argv);
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(dir).filePath(QStringLiteral("clip_%1.mp4").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("x");
    }
    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    const long before = resident_kb();

    QElapsedTimer clock;
    clock.start();
    window.session()->add_paths({dir}, true);
    QCoreApplication::processEvents();
    print("list_rows", window.findChild<QTableView *>()->model()->rowCount());
    print("list_add_s", clock.nsecsElapsed() / 1e9, " s");
    print("list_rss_mb", resident_kb() / 1024.0, " MB");
    print("list_rss_growth_mb", (resident_kb() - before) / 1024.0, " MB");

    // The longest gap between two turns of the event loop while the queue probes.
    QElapsedTimer turns;
    turns.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = turns.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(0);
    // Counted before quitting, since quitting closes the window and ends its probes.
    int pending = 0;
    QTimer::singleShot(5000, &app, [&] {
        pending = window.session()->pending_probes();
        QCoreApplication::quit();
    });
    app.exec();
    print("list_probed_in_5s", count - pending);
    print("list_longest_event_gap_ms", longest, " ms");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("startup"))
        return startup(argc, argv);
    if (mode == QLatin1String("list") && argc > 3)
        return list(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("probe") && argc > 2)
        return probe(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("worker") && argc > 3)
        return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: quorvane_bench startup | probe DIR | worker DIR OUT | list DIR N\n");
    return 2;
}
