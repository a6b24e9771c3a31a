#include "transcode_worker.h"

#include "batch_texts.h"
#include "child_process.h"
#include "file_moves.h"
#include "output_planner.h"
#include "tools.h"
#include "transcode_report.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

constexpr int HoldPollMs = 200;
constexpr int ReadWaitMs = 200;
constexpr int ExitWaitMs = 10 * 1000;
constexpr int TemporaryNameTries = 1000;

// Reserves a temporary name beside `planned` by creating it exclusively: nothing that is
// there, file or link, is ever opened. A name left by an earlier run is skipped.
std::optional<QString> reserve_temporary(const QString &planned, QString *error)
{
    for (int n = 0; n < TemporaryNameTries; ++n) {
        const QString name = n == 0 ? planned + u".part"_s : u"%1.%2.part"_s.arg(planned).arg(n);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        const QFileInfo entry(name);
        if (!entry.exists() && !entry.isSymLink()) {
            *error = file.errorString();
            return std::nullopt;
        }
    }
    *error = planned;
    return std::nullopt;
}

} // namespace

TranscodeWorker::TranscodeWorker(QList<BatchItem> items, QStringList out_paths, ArgsFn args_fn, QObject *parent)
    : QThread(parent)
    , items(std::move(items))
    , out_paths(std::move(out_paths))
    , args_fn(std::move(args_fn))
{
}

TranscodeWorker::~TranscodeWorker() = default;

void TranscodeWorker::pause()
{
    QMutexLocker lock(&_proc_lock);
    // A child that is being cancelled must be able to stop.
    if (_cancel)
        return;
    _pause = true;
    if (_proc)
        _proc->suspend();
}

void TranscodeWorker::resume()
{
    QMutexLocker lock(&_proc_lock);
    if (_cancel)
        return;
    _pause = false;
    if (_proc)
        _proc->resume();
}

void TranscodeWorker::cancel()
{
    QMutexLocker lock(&_proc_lock);
    _cancel = true;
    _pause = false;
    // Ending a suspended child resumes it, so that it can stop.
    if (_proc)
        _proc->terminate();
}

void TranscodeWorker::_publish(std::unique_ptr<ChildControl> child)
{
    QMutexLocker lock(&_proc_lock);
    _proc = std::move(child);
    // A request that came between the last check and the start applies now.
    if (_proc && _cancel)
        _proc->terminate();
    else if (_proc && _pause)
        _proc->suspend();
}

void TranscodeWorker::run()
{
    const int total = int(items.size());
    int done = 0;
    int failed = 0;
    bool cancelled = false;
    try {
        for (int idx = 0; idx < total; ++idx) {
            if (_cancel) {
                cancelled = true;
                break;
            }
            while (_pause && !_cancel)
                msleep(HoldPollMs);
            if (_cancel) {
                cancelled = true;
                break;
            }
            emit sig_current(idx, items[idx].name);

            const Outcome outcome = _transcode(idx);
            // An item whose command could not be built never ran and has no progress.
            if (!outcome.details.command.isEmpty() || outcome.ok)
                emit sig_progress(idx, outcome.ok ? 100.0 : 0.0);
            if (!outcome.ok) {
                emit sig_file_failed(idx, outcome.details);
                ++failed;
            }
            emit sig_file_done(idx, outcome.ok, outcome.msg);
            ++done;
            emit sig_total(done, total);
        }
    } catch (const std::exception &) {
        // Belongs to no single item: the summary still reports the counts so far.
    }
    emit sig_all_done(cancelled, run_summary(done, failed, cancelled));
}

TranscodeWorker::Outcome TranscodeWorker::_transcode(int idx)
{
    const FailureDetails notRun{items[idx].path, {}, WorkerText::NotRun, {}};
    // The command is built before anything is created, so that an item that cannot run
    // leaves nothing behind; it is built again should the reserved name differ.
    const QString planned = out_paths.value(idx);
    const QString firstChoice = planned + u".part"_s;
    QString error;
    std::optional<QStringList> args = args_fn(idx, firstChoice, &error);
    if (!args)
        return {false, WorkerText::ArgsFailed + error, notRun};
    const std::optional<QString> written = reserve_temporary(planned, &error);
    if (!written)
        return {false, WorkerText::Crashed + WorkerText::CannotReserve + error, notRun};
    if (*written != firstChoice)
        args = args_fn(idx, *written, &error);
    if (!args)
        return {false, WorkerText::ArgsFailed + error, notRun};
    const Outcome outcome = _run_ffmpeg(idx, *written, *args);
    return outcome.ok ? _finish_output(idx, *written, outcome.details) : outcome;
}

TranscodeWorker::Outcome TranscodeWorker::_run_ffmpeg(int idx, const QString &output, const QStringList &args)
{
    const QString ffmpeg = get_ffmpeg();
    const QStringList fullArgs = QStringList{u"-progress"_s, u"pipe:1"_s} + args;
    FailureDetails details{items[idx].path, QStringList{ffmpeg} + fullArgs, WorkerText::NotStarted, {}};
    QProcess proc;
    if (!start_hidden(proc, ffmpeg, fullArgs)) {
        details.errorLines = {proc.errorString()};
        return {false, WorkerText::Crashed + proc.errorString(), details};
    }
    _publish(std::make_unique<ChildControl>(proc.processId()));

    ProgressTracker tracker(items[idx].duration.value_or(0.0));
    LineSplitter splitter;
    auto handle = [&](const QStringList &lines) {
        for (const QString &line : lines) {
            if (_cancel)
                return;
            if (const std::optional<double> pct = tracker.feed(line))
                emit sig_progress(idx, *pct);
        }
    };
    // Qt reads standard error into its own buffer during every wait, so the child
    // never stalls on a full standard-error pipe while progress is awaited. A wait that
    // times out (as it does while the child is suspended) is no failure.
    while (!_cancel && proc.state() != QProcess::NotRunning) {
        proc.waitForReadyRead(ReadWaitMs);
        handle(splitter.push(proc.readAllStandardOutput()));
    }
    if (!_cancel) {
        handle(splitter.push(proc.readAllStandardOutput()));
        handle(splitter.finish());
    }
    proc.closeReadChannel(QProcess::StandardOutput);

    // After a cancel the child has 10 seconds to end; one that does not is ended and
    // reaped here, so no ffmpeg keeps running unseen.
    const bool exited = proc.state() == QProcess::NotRunning || proc.waitForFinished(ExitWaitMs);
    if (!exited) {
        proc.kill();
        proc.waitForFinished(-1);
    }
    _publish(nullptr);

    const QByteArray errorOutput = proc.readAllStandardError();
    details.errorLines = last_error_lines(errorOutput, ErrorLinesKept);
    // A child killed by a signal has no exit code of its own; it did not succeed.
    const bool normalExit = exited && proc.exitStatus() == QProcess::NormalExit;
    details.exitStatus = normalExit ? WorkerText::ExitCode.arg(proc.exitCode()) : WorkerText::KilledExit;
    if (!exited)
        return {false, WorkerText::Crashed + WorkerText::NotExited, details};
    if (_cancel)
        return {false, WorkerText::Cancelled, details};
    if (!normalExit || proc.exitCode() != 0) {
        const QString tail = error_tail(QString::fromUtf8(errorOutput));
        return {false, WorkerText::Failed + (tail.isEmpty() ? WorkerText::UnknownError : tail), details};
    }
    // The reserved file exists from the start: only what ffmpeg wrote into it counts.
    if (QFileInfo(output).size() == 0)
        return {false, WorkerText::Failed + WorkerText::NoOutput, details};
    return {true, WorkerText::Done, details};
}

TranscodeWorker::Outcome TranscodeWorker::_finish_output(int idx, const QString &written,
                                                         const FailureDetails &details)
{
    // The planned name, or the next free one if something has taken it meanwhile.
    const PathFlavor flavor = native_path_flavor();
    const QString planned = out_paths.value(idx);
    const QString folder = folder_part(planned, flavor);
    const QString base = output_base_name(items[idx].name);
    const QString container = QFileInfo(planned).suffix();
    QString error;
    QString target = planned;
    for (int n = 1;; ++n) {
        const MoveResult moved = move_without_replacing(written, target, &error);
        if (moved == MoveResult::Moved)
            break;
        if (moved == MoveResult::Failed) {
            return {false, WorkerText::Crashed + WorkerText::CannotRename + error, details};
        }
        target = append_name(folder, numbered_output_name(base, n, container), flavor);
    }
    if (target == planned)
        return {true, WorkerText::Done, {}};
    return {true, WorkerText::DoneAs.arg(file_name_part(target, flavor)), {}};
}
