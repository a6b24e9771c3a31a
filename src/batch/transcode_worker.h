#pragma once

#include "batch_item.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ChildControl;

// Builds the ffmpeg argument list of item `idx` writing to `output`, or fails with a
// message for the user.
using ArgsFn = std::function<std::optional<QStringList>(int idx, const QString &output, QString *error)>;

// What a failed item leaves for the user to read: the source, the command that ran (the
// program and its arguments; empty when none was built), how it ended, and the last
// lines of its standard error.
struct FailureDetails
{
    QString source;
    QStringList command;
    QString exitStatus;
    QStringList errorLines;
};
Q_DECLARE_METATYPE(FailureDetails)

// Runs one batch on a thread of its own, one ffmpeg child at a time, and reports
// through its signals. pause(), resume() and cancel() may be called from the GUI thread
// at any moment; once a cancel has been asked for, pause and resume change nothing.
// Each item is written to a temporary name reserved in its folder and takes its
// planned name only when it is complete, never replacing anything; a failed or
// cancelled item's partial output stays under the temporary name. Nothing is deleted.
class TranscodeWorker : public QThread
{
    Q_OBJECT

public:
    // How many lines of an item's standard error are kept for its details.
    static constexpr int ErrorLinesKept = 50;

    TranscodeWorker(QList<BatchItem> items, QStringList out_paths, ArgsFn args_fn, QObject *parent = nullptr);
    ~TranscodeWorker() override;

    void pause();
    void resume();
    void cancel();

signals:
    void sig_progress(int idx, double pct);
    void sig_total(int done, int total);
    void sig_file_done(int idx, bool ok, const QString &msg);
    void sig_all_done(bool cancelled, const QString &summary);
    void sig_current(int idx, const QString &name);
    // Comes just before sig_file_done of an item that failed.
    void sig_file_failed(int idx, const FailureDetails &details);

protected:
    void run() override;

private:
    struct Outcome
    {
        bool ok;
        QString msg;
        FailureDetails details;
    };

    Outcome _transcode(int idx);
    Outcome _run_ffmpeg(int idx, const QString &output, const QStringList &args);
    Outcome _finish_output(int idx, const QString &written, const FailureDetails &details);
    void _publish(std::unique_ptr<ChildControl> child);

    const QList<BatchItem> items;
    const QStringList out_paths;
    const ArgsFn args_fn;
    std::atomic_bool _pause{false};
    std::atomic_bool _cancel{false};
    QMutex _proc_lock;
    std::unique_ptr<ChildControl> _proc;
};
