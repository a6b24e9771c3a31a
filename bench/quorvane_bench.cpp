// Measures parts of the program for bench/run.sh. Each mode prints "name: value" lines;
// a mode whose commands fail or leave no output prints "name: not measured (reason)"
// instead of its figures, and exits with 1.
//   startup           starts like the program and exits once the window is exposed
//   probe DIR         every file of DIR probed through the session against bare ffprobe
//                     runs one after another
//   commands DIR OUT  writes the command lines of the files of DIR to OUT/commands.sh
//   worker DIR OUT    the files of DIR through the batch as the window composes it, with
//                     its children's CPU time
//   shell SCRIPT      a shell running SCRIPT, with its children's CPU time
//   program DIR OUT [one|rule] [noframes]  the files of DIR through the whole window,
//                     started with the start button as a user starts it; one child at a
//                     time with "one", else as many as the machine's rule gives; with
//                     "noframes" the list is hidden, so no row asks for its frame
//   capacity          the cores and memory this process sees, and the shares of the
//                     processor a run's children get (one each below 1080p)
//   list DIR N        adds a folder of N files to the window, then probes for a while
//   frames CLIP DIR N  adds N links to one real clip, then measures the rows' frames:
//                     children in the first 5 s, the cost per row on screen, and memory
//                     once every row has had its frame
//   args ENCODER IN OUT  the short preset's argument list for that encoder, a line each
//   footage FILE OUT  one file's encode time with the filters its facts add and
//                     without them, and whether its command differs at all
//   check DIR         the check every finished output gets, on the MP4 files below DIR,
//                     one after another
#include "app_setup.h"
#include "list/batch_session.h"
#include "list/row_frames.h"
#include "main_window.h"
#include "run/run_control.h"
#include "run/start_gate.h"
#include "command/presets.h"
#include "media/media_probe.h"
#include "probe_wait.h"
#include "real_batch.h"
#include "tools/tools.h"
#include "tools/engine_detection.h"
#include "plan/run_plan.h"
#include "plan/space_check.h"
#include "command/transcode_command.h"
#include "run/after_run.h"
#include "run/batch.h"
#include "run/output_check.h"
#include "user_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <functional>
#include <sys/resource.h>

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

int not_measured(const char *name, const QString &reason)
{
    std::printf("%s: not measured (%s)\n", name, reason.toUtf8().constData());
    std::fflush(stdout);
    return 1;
}

// The outputs written below a folder, where the run mirrors the sources' folders.
qsizetype outputs_under(const QString &out, const QString &pattern)
{
    qsizetype count = 0;
    for (QDirIterator it(out, {pattern}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

QStringList files_in(const QString &dir)
{
    QStringList paths;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        paths << QDir(dir).filePath(name);
    return paths;
}

// Turns the event loop until `done` holds; each turn waits for an event, so nothing spins.
void turn_events_until(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int startup(int argc, char *argv[])
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);
    MainWindow window;
    window.show();
    turn_events_until([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    return 0;
}


int probe(const QString &dir)
{
    const QStringList paths = files_in(dir);
    const QString ffprobe = locate_tools().ffprobe;
    double bare = 1e18, ours = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths) {
            QProcess proc;
            proc.setStandardErrorFile(QProcess::nullDevice());
            proc.start(ffprobe, probe_report_arguments(path));
            proc.waitForFinished(-1);
            if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || proc.readAllStandardOutput().isEmpty())
                return not_measured("probe_ratio", QStringLiteral("ffprobe failed on ") + path);
        }
        bare = std::min(bare, clock.nsecsElapsed() / 1e9);
        BatchSession session;
        clock.restart();
        session.add_paths({dir}, true);
        turn_events_until([&] { return session.pending_probes() == 0; });
        ours = std::min(ours, clock.nsecsElapsed() / 1e9);
        const QList<BatchItem> probed = session.files().items();
        if (probed.size() != paths.size()
            || std::any_of(probed.cbegin(), probed.cend(), [](const BatchItem &item) { return !item.duration(); }))
            return not_measured("probe_ratio", QStringLiteral("the session did not read every file"));
    }
    print("probe_files", paths.size());
    print("probe_parallel", ProbeQueue::parallelism());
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

double cpu_seconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void write_commands(const RunPlan &plan, const QString &out)
{
    QFile script(QDir(out).filePath(QStringLiteral("commands.sh")));
    script.open(QIODevice::WriteOnly);
    // The first command that fails ends the script, and the shell's round with it.
    script.write("set -e\n");
    for (const RunItem &item : plan.items) {
        QStringList line{shell_quote(plan.tools.ffmpeg), QStringLiteral("-progress"), QStringLiteral("pipe:1")};
        for (const QString &arg : item.args + QStringList{item.plannedPath + QStringLiteral(".part")})
            line << shell_quote(arg);
        script.write((line.join(QLatin1Char(' ')) + QStringLiteral(" >/dev/null 2>&1\n")).toUtf8());
    }
}

// The short preset's plan for the files of DIR, written into OUT; none when a file
// cannot be read or the plan cannot be made.
std::optional<RunPlan> plan_for(const QString &dir, const QString &out)
{
    const PlanInputs inputs =
        probed_inputs(files_in(dir), RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, out, false});
    if (inputs.items.isEmpty() || !inputs.engine.encoder.found()
        || std::any_of(inputs.items.cbegin(), inputs.items.cend(), [](const BatchItem &item) { return !item.duration(); }))
        return std::nullopt;
    NativeFileSystem disk;
    RunPlan plan = make_run_plan(inputs, disk, native_path_flavor());
    if (!make_output_folder(disk, plan.root))
        return std::nullopt;
    return plan;
}

int commands(const QString &dir, const QString &out)
{
    const std::optional<RunPlan> plan = plan_for(dir, out);
    if (!plan)
        return not_measured("commands", QStringLiteral("no plan for ") + dir);
    write_commands(*plan, out);
    return 0;
}

int worker(const QString &dir, const QString &out)
{
    // As the window composes it: the list probes the files, the gate plans the run and
    // its questions are answered yes, the run control runs it.
    Batch batch;
    batch.session().add_paths({dir}, true);
    turn_events_until([&] { return batch.session().pending_probes() == 0 && batch.session().engine().known(); });
    QObject::connect(&batch.gate(), &StartGate::preview_requested, [&] { batch.gate().answer_preview(true); });
    QObject::connect(&batch.gate(), &StartGate::space_warning_requested,
                     [&] { batch.gate().answer_space_warning(true); });
    int progressSignals = 0;
    QEventLoop loop;
    QObject::connect(&batch.control().status(), &RunStatus::total_progress_changed, [&] { ++progressSignals; });
    QObject::connect(&batch.control(), &RunControl::run_finished, &loop, &QEventLoop::quit);
    const double cpuBefore = cpu_seconds();
    const double childrenBefore = cpu_seconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    batch.gate().start(RunRequest{PresetChoice{PresetKey::Short, std::nullopt}, out, false});
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qsizetype files = batch.session().files().size();
    if (files == 0 || outputs_under(out, QStringLiteral("*.mp4")) != files)
        return not_measured("worker_wall_s", QStringLiteral("not every file was converted"));
    print("worker_files", int(files));
    print("worker_wall_s", seconds, " s");
    print("worker_own_cpu_s", cpu_seconds() - cpuBefore, " s");
    print("worker_children_cpu_s", cpu_seconds(RUSAGE_CHILDREN) - childrenBefore, " s");
    print("worker_progress_signals", progressSignals);
    print("worker_signals_per_s", progressSignals / seconds);
    return 0;
}

// The command lines of a plan run by a shell, one after another.
int shell(const QString &script)
{
    QElapsedTimer clock;
    clock.start();
    QProcess bash;
    bash.setStandardInputFile(QProcess::nullDevice());
    bash.setStandardOutputFile(QProcess::nullDevice());
    bash.setStandardErrorFile(QProcess::nullDevice());
    bash.start(QStringLiteral("bash"), {script});
    bash.waitForFinished(-1);
    if (bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0)
        return not_measured("shell_wall_s", QStringLiteral("a command of ") + script + QStringLiteral(" failed"));
    print("shell_wall_s", clock.nsecsElapsed() / 1e9, " s");
    print("shell_children_cpu_s", cpu_seconds(RUSAGE_CHILDREN), " s");
    return 0;
}

// Answers every box as a user in a hurry would: confirm, close, open nothing.
class HastyUser : public UserPrompts
{
public:
    QStringList open_files(QWidget *, const QString &, const QString &) override { return {}; }
    QString existing_directory(QWidget *, const QString &) override { return {}; }
    void information(QWidget *, const QString &, const QString &) override {}
    void warning(QWidget *, const QString &, const QString &) override {}
    bool confirm_preview(QWidget *, const QStringList &) override { return true; }
    bool confirm_low_space(QWidget *, const QString &) override { return true; }
    bool completion(QWidget *, const QString &, const QString &) override { return false; }
    void power_countdown(QWidget *, AfterRun &afterRun) override { afterRun.call_off(); }
    bool open_folder(const QString &) override { return true; }
    void error_details(QWidget *, const ItemState &) override {}
    void call_attention(QWidget *, const QString &, const QString &) override {}
};

// The whole program on a folder: the short preset, or a rewrap into Matroska.
int program(int argc, char *argv[], const QString &dir, const QString &out, bool oneAtATime, bool frames, bool copies)
{
    prepare_application_start();
    QApplication app(argc, argv);
    configure_application(app);
    MainWindow window;
    window.set_prompts(std::make_unique<HastyUser>());
    const MachineResources machine = machine_resources();
    // The rule gives one core one child.
    if (oneAtATime)
        window.start_gate()->set_machine([machine] { return MachineResources{1, machine.availableMemory}; });
    // A hidden table shows no rows, and rows not shown are never framed.
    if (!frames)
        window.findChild<QTableView *>(QStringLiteral("fileTable"))->hide();
    int framesMade = 0;
    QObject::connect(&window.session()->frames(), &RowFrames::frame_changed, [&framesMade] { ++framesMade; });
    window.show();
    window.add_paths({dir});
    window.findChild<QLineEdit *>(QStringLiteral("outputFolderEdit"))->setText(out);
    if (copies) {
        window.findChild<QRadioButton *>(QStringLiteral("presetCustom"))->click();
        auto *format = window.findChild<QComboBox *>(QStringLiteral("formatBox"));
        format->setCurrentIndex(format->findData(QVariant::fromValue(Container::Mkv)));
        auto *codec = window.findChild<QComboBox *>(QStringLiteral("codecBox"));
        codec->setCurrentIndex(codec->findData(1)); // keep the codec
    }
    turn_events_until([&] { return window.session()->pending_probes() == 0 && window.session()->engine().known(); });
    QEventLoop loop;
    QObject::connect(window.run_control(), &RunControl::run_finished, &loop, &QEventLoop::quit);
    const double cpuBefore = cpu_seconds();
    const double childrenBefore = cpu_seconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    loop.exec();
    const qsizetype converted = outputs_under(out, copies ? QStringLiteral("*.mkv") : QStringLiteral("*.mp4"));
    if (window.session()->files().isEmpty() || converted != window.session()->files().size())
        return not_measured("program_wall_s", QStringLiteral("not every file was converted"));
    print("program_files", window.session()->files().size());
    print("program_cores", machine.cores);
    print("program_shares", oneAtATime ? 1 : run_capacity(machine).shares);
    print("program_wall_s", clock.nsecsElapsed() / 1e9, " s");
    print("program_own_cpu_s", cpu_seconds() - cpuBefore, " s");
    print("program_children_cpu_s", cpu_seconds(RUSAGE_CHILDREN) - childrenBefore, " s");
    print("program_frames_made", framesMade);
    return 0;
}

// Seconds for one ffmpeg run, when it succeeded and left its output.
std::optional<double> timed_ffmpeg(const QString &ffmpeg, const QStringList &args)
{
    QFile::remove(args.last());
    QProcess proc;
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    proc.start(ffmpeg, args);
    proc.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || QFileInfo(args.last()).size() == 0)
        return std::nullopt;
    return seconds;
}

int print_args(const QString &encoder, const QString &in, const QString &out)
{
    const EngineCapabilities engine{H264Encoder{encoder, encoder == QLatin1String("h264")}, true};
    const OutputSettings settings = output_settings(PresetChoice{PresetKey::Short, std::nullopt});
    const QStringList args = build_transcode_command(engine, settings, {}, in)->args + QStringList{out};
    for (const QString &arg : args)
        std::printf("%s\n", arg.toUtf8().constData());
    return 0;
}

// One file's command for a preset: "plain" as the preset alone gives it, "fitted" with
// what the probe learned of `local` (the file as this machine names it; `in` is how the
// ffmpeg that runs the command names it).
struct PresetCommand
{
    ProbeResult probed;
    QStringList args;
    qint64 expectedBitRate = 0;
};

// The command of one preset for one file, fitted to its probe or as the preset alone.
std::optional<PresetCommand> preset_command(const QString &encoder, const QString &preset, bool fitted,
                                            const QString &local, const QString &in)
{
    const EngineCapabilities engine{H264Encoder{encoder, encoder == QLatin1String("h264")}, true};
    const PresetKey key = preset == QLatin1String("hd")       ? PresetKey::Hd
                          : preset == QLatin1String("custom") ? PresetKey::Custom
                                                              : PresetKey::Short;
    const OutputSettings settings = output_settings(PresetChoice{key, std::nullopt});
    PresetCommand command;
    if (fitted) {
        const std::optional<ProbeResult> answer = probe_and_wait(local);
        if (!answer)
            return std::nullopt;
        command.probed = *answer;
    }
    const Result<TranscodeCommand> built =
        build_transcode_command(engine, settings, command.probed.streams, in, command.probed.format);
    if (!built)
        return std::nullopt;
    command.args = built->args;
    command.expectedBitRate = built->expectedBitRate;
    return command;
}

int preset_args(const QString &encoder, const QString &preset, const QString &facts, const QString &local,
                const QString &in, const QString &out)
{
    const std::optional<PresetCommand> command =
        preset_command(encoder, preset, facts == QLatin1String("fitted"), local, in);
    if (!command)
        return 1;
    for (const QString &arg : command->args + QStringList{out})
        std::printf("%s\n", arg.toUtf8().constData());
    return 0;
}

// The bytes the free-space check expects the fitted command to write.
int preset_estimate(const QString &encoder, const QString &preset, const QString &file)
{
    const std::optional<PresetCommand> command = preset_command(encoder, preset, true, file, file);
    if (!command)
        return 1;
    RunItem item;
    item.file.probe = command->probed;
    item.expectedBitRate = command->expectedBitRate;
    std::printf("%lld\n", static_cast<long long>(estimated_output_size(item)));
    return 0;
}

int footage(const QString &file, const QString &out)
{
    const ToolPaths tools = locate_tools();
    const EngineCapabilities engine = detect_engine_and_wait(tools.ffmpeg);
    const std::optional<ProbeResult> probed = probe_and_wait(file);
    if (!probed || !engine.encoder.found())
        return not_measured("footage_with_filters_s", QStringLiteral("could not read ") + file);
    const OutputSettings settings = output_settings(PresetChoice{PresetKey::Short, std::nullopt});
    const QString dst = QDir(out).filePath(QStringLiteral("footage.mp4"));
    const QStringList withFacts = build_transcode_command(engine, settings, probed->streams, file)->args + QStringList{dst};
    const QStringList asBefore = build_transcode_command(engine, settings, {}, file)->args + QStringList{dst};
    print("footage_command_changed", withFacts != asBefore ? 1 : 0);
    if (withFacts == asBefore)
        return 0;
    const std::optional<double> with = timed_ffmpeg(tools.ffmpeg, withFacts);
    const std::optional<double> without = timed_ffmpeg(tools.ffmpeg, asBefore);
    if (!with || !without)
        return not_measured("footage_with_filters_s", QStringLiteral("ffmpeg failed on ") + file);
    print("footage_with_filters_s", *with, " s");
    print("footage_without_filters_s", *without, " s");
    return 0;
}

int capacity()
{
    const MachineResources machine = machine_resources();
    print("capacity_cores", machine.cores);
    print("capacity_available_memory_mb", double(machine.availableMemory) / (1024 * 1024), " MB");
    print("capacity_shares", run_capacity(machine).shares);
    return 0;
}

// The longest wait between two turns of the event loop since start(); the timer keeps
// the loop turning (every `intervalMs`) while it measures.
class EventGaps
{
public:
    EventGaps()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }

    void start(int intervalMs = 0)
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_tick.start(intervalMs);
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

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
    // The folder comes once the window has settled, as from a user: the start-up's own
    // children do not share the machine with the adding.
    turn_events_until([&] { return window.session()->engine().known(); });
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
    EventGaps gaps;
    gaps.start();
    // Counted before quitting, since quitting closes the window and ends its probes.
    int pending = 0;
    QTimer::singleShot(5000, &app, [&] {
        pending = window.session()->pending_probes();
        QCoreApplication::quit();
    });
    app.exec();
    print("list_probed_in_5s", count - pending);
    print("list_longest_event_gap_ms", gaps.longest(), " ms");
    return 0;
}

// `count` names in `dir` for the one clip; the first that could not be made, else empty.
QString link_clips(const QString &clip, const QString &dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        const QString link = QDir(dir).filePath(QStringLiteral("clip_%1.mp4").arg(i, 5, 10, QLatin1Char('0')));
        if (!QFile::exists(link) && !QFile::link(clip, link) && !QFile::copy(clip, link))
            return link;
    }
    return {};
}

// The window shown at a size with a screenful of rows, once it knows its engine: the
// start-up's own children do not share the machine with what is measured.
void show_settled(MainWindow &window)
{
    window.resize(1000, 700);
    window.show();
    turn_events_until([&] { return window.session()->engine().known(); });
}

int frames(int argc, char *argv[], const QString &clip, const QString &dir, int count)
{
    QApplication app(argc, argv);
    if (const QString failed = link_clips(clip, dir, count); !failed.isEmpty())
        return not_measured("frames_rows", QStringLiteral("could not link ") + failed);
    MainWindow window;
    show_settled(window);
    const long before = resident_kb();
    RowFrames &rowFrames = window.session()->frames();
    int made = 0;
    QObject::connect(&rowFrames, &RowFrames::frame_changed, [&made] { ++made; });

    QElapsedTimer clock;
    clock.start();
    window.session()->add_paths({dir}, true);
    QCoreApplication::processEvents();
    print("frames_add_s", clock.nsecsElapsed() / 1e9, " s");
    // The first screen: its rows framed once the probes reach them.
    EventGaps gaps;
    gaps.start();
    auto *table = window.findChild<QTableView *>();
    const int onScreen = table->rowAt(table->viewport()->height() - 1) + 1;
    turn_events_until([&] { return gaps.elapsed() > 5000; });
    const int startedIn5s = made + std::min(rowFrames.queue().pending(), int(FrameQueue::MostAtOnce));
    print("frames_children_in_5s", startedIn5s);
    print("frames_longest_event_gap_ms", gaps.longest(), " ms");
    // From here the loop is only kept turning, for the waits below.
    gaps.start(10);
    turn_events_until([&] { return window.session()->pending_probes() == 0 && rowFrames.queue().pending() == 0; });
    // What the frames add, apart from the rows and their probes.
    const long listed = resident_kb();

    // A screen's frames, timed from a scroll to their arrival, per row.
    const int screens = std::max(1, count / std::max(onScreen, 1));
    QElapsedTimer framing;
    qint64 framingNs = 0;
    int framed = 0;
    for (int screen = 1; screen < screens; ++screen) {
        const int before = made;
        framing.restart();
        table->scrollTo(table->model()->index(std::min(count - 1, (screen + 1) * onScreen - 1), 0),
                        QAbstractItemView::PositionAtBottom);
        // The table says which rows it shows once scrolling pauses for 50 ms.
        QElapsedTimer settle;
        settle.start();
        turn_events_until([&] { return settle.elapsed() > 80 && rowFrames.queue().pending() == 0; });
        framingNs += framing.nsecsElapsed();
        framed += made - before;
    }
    print("frames_rows_framed", made);
    print("frames_cost_per_row_ms", framed > 0 ? framingNs / 1e6 / framed : 0.0, " ms");
    print("frames_rss_list_growth_mb", (listed - before) / 1024.0, " MB");
    print("frames_rss_growth_mb", (resident_kb() - listed) / 1024.0, " MB");
    return 0;
}

} // namespace

// A jump far down a long list as soon as it is listed: how long until the rows on
// screen show their duration, then their pictures.
int jump(int argc, char *argv[], const QString &clip, const QString &dir, int count, int row)
{
    QApplication app(argc, argv);
    if (const QString failed = link_clips(clip, dir, count); !failed.isEmpty())
        return not_measured("jump_rows", QStringLiteral("could not link ") + failed);
    MainWindow window;
    show_settled(window);
    BatchSession &session = *window.session();
    auto *table = window.findChild<QTableView *>();
    window.session()->add_paths({dir}, true);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    table->scrollTo(table->model()->index(std::min(count - 1, row), 0), QAbstractItemView::PositionAtTop);
    const int first = table->rowAt(0);
    const int last = table->rowAt(table->viewport()->height() - 1);
    const auto all = [&](auto &&done) {
        for (int r = first; r <= last && r >= 0; ++r) {
            if (!done(r))
                return false;
        }
        return true;
    };
    const FileListModel &files = session.files();
    const auto probed = [&](int r) { return files.item(r).duration().has_value() || files.unreadable(r); };
    const auto framed = [&](int r) {
        const ItemId id = files.id_at(r);
        return !session.frames().frame(id).isEmpty() || session.frames().without_frame(id);
    };
    const qint64 limitMs = 120000;
    turn_events_until([&] { return all(probed) || clock.elapsed() > limitMs; });
    const double probedS = clock.nsecsElapsed() / 1e9;
    turn_events_until([&] { return all(framed) || clock.elapsed() > limitMs; });
    const double framedS = clock.nsecsElapsed() / 1e9;
    int probedAbove = 0;
    for (int r = 0; r < first; ++r)
        probedAbove += probed(r) ? 1 : 0;
    print("jump_rows_on_screen", last - first + 1);
    print("jump_screen_probed_s", probedS, " s");
    print("jump_screen_framed_s", framedS, " s");
    print("jump_rows_above_probed_by_then", probedAbove);
    return 0;
}

int check(const QString &dir, bool copies)
{
    // A copy's check decodes stretches of its picture too.
    CustomOptions copy;
    copy.container = Container::Mkv;
    copy.keep_codec = true;
    const OutputSettings settings =
        copies ? output_settings({PresetKey::Custom, copy}) : output_settings({PresetKey::Hd, std::nullopt});
    QStringList outputs;
    for (QDirIterator it(dir, {copies ? QStringLiteral("*.mkv") : QStringLiteral("*.mp4")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        outputs << it.next();
    if (outputs.isEmpty())
        return not_measured("check_s", QStringLiteral("no outputs in ") + dir);
    QElapsedTimer clock;
    clock.start();
    for (const QString &output : outputs) {
        OutputCheck check(output, locate_tools(), ExpectedOutput{true, 1, std::nullopt}, settings);
        std::optional<OutputVerdict> verdict;
        QObject::connect(&check, &OutputCheck::finished, &check, [&verdict](const OutputVerdict &v) { verdict = v; });
        check.start();
        turn_events_until([&] { return verdict.has_value(); });
        if (verdict->failure)
            return not_measured("check_s", output + QStringLiteral(": ") + failure_sentence({*verdict->failure, {}}));
    }
    print("check_files", outputs.size());
    print("check_s", clock.nsecsElapsed() / 1e9, " s");
    return 0;
}

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("startup"))
        return startup(argc, argv);
    if (mode == QLatin1String("capacity"))
        return capacity();
    if (mode == QLatin1String("program") && argc > 3)
        return program(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("one"),
                       !(argc > 5 && QString::fromLocal8Bit(argv[5]) == QLatin1String("noframes")),
                       argc > 6 && QString::fromLocal8Bit(argv[6]) == QLatin1String("copy"));
    if (mode == QLatin1String("list") && argc > 3)
        return list(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    if (mode == QLatin1String("jump") && argc > 5)
        return jump(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]).toInt(), QString::fromLocal8Bit(argv[5]).toInt());
    if (mode == QLatin1String("frames") && argc > 4)
        return frames(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]).toInt());
    QCoreApplication app(argc, argv);
    if (mode == QLatin1String("probe") && argc > 2)
        return probe(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("preset-args") && argc > 7)
        return preset_args(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                           QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]));
    if (mode == QLatin1String("preset-estimate") && argc > 4)
        return preset_estimate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]));
    if (mode == QLatin1String("args") && argc > 4)
        return print_args(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (mode == QLatin1String("footage") && argc > 3)
        return footage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == QLatin1String("commands") && argc > 3)
        return commands(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == QLatin1String("worker") && argc > 3)
        return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == QLatin1String("check") && argc > 2)
        return check(QString::fromLocal8Bit(argv[2]), argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("copies"));
    if (mode == QLatin1String("shell") && argc > 2)
        return shell(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: quorvane_bench startup | probe DIR | commands DIR OUT | worker DIR OUT | shell SCRIPT | program DIR OUT [one|rule] [noframes] | list DIR N | frames CLIP DIR N | jump CLIP DIR N ROW | footage FILE OUT | check DIR [copies] | args ENCODER IN OUT | preset-args ENCODER PRESET plain|fitted LOCAL IN OUT | preset-estimate ENCODER PRESET FILE\n");
    return 2;
}
