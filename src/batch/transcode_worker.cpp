#include "transcode_worker.h"

#include "child_process.h"
#include "tools.h"
#include "batch_texts.h"
#include "transcode_report.h"

#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

constexpr int HoldPollMs = 200;
constexpr int ReadWaitMs = 200;
constexpr int ExitWaitMs = 10 * 1000;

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
    _pause = true;
    QMutexLocker lock(&_proc_lock);
    if (_proc)
        _proc->suspend();
}

void TranscodeWorker::resume()
{
    _pause = false;
    QMutexLocker lock(&_proc_lock);
    if (_proc)
        _proc->resume();
}

void TranscodeWorker::cancel()
{
    _cancel = true;
    _pause = false;
    QMutexLocker lock(&_proc_lock);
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

            QString error;
            const std::optional<QStringList> args = args_fn(idx, &error);
            bool ok = false;
            if (!args) {
                emit sig_file_done(idx, false, WorkerText::ArgsFailed + error);
            } else {
                const Outcome outcome = _transcode(idx, *args);
                ok = outcome.ok;
                emit sig_progress(idx, ok ? 100.0 : 0.0);
                emit sig_file_done(idx, ok, outcome.msg);
            }
            if (!ok)
                ++failed;
            ++done;
            emit sig_total(done, total);
        }
    } catch (const std::exception &) {
        // Belongs to no single item: the summary still reports the counts so far.
    }
    emit sig_all_done(cancelled, run_summary(done, failed, cancelled));
}

TranscodeWorker::Outcome TranscodeWorker::_transcode(int idx, const QStringList &args)
{
    QProcess proc;
    if (!start_hidden(proc, get_ffmpeg(), QStringList{u"-progress"_s, u"pipe:1"_s} + args))
        return {false, WorkerText::Crashed + proc.errorString()};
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

    if (!exited)
        return {false, WorkerText::Crashed + WorkerText::NotExited};
    if (_cancel)
        return {false, WorkerText::Cancelled};
    // A child killed by a signal has no exit code of its own; it did not succeed.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        const QString tail = error_tail(QString::fromUtf8(proc.readAllStandardError()));
        return {false, WorkerText::Failed + (tail.isEmpty() ? WorkerText::UnknownError : tail)};
    }
    if (!QFileInfo::exists(out_paths.value(idx)))
        return {false, WorkerText::Failed + WorkerText::NoOutput};
    return {true, WorkerText::Done};
}
