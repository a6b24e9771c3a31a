#pragma once

#include "batch_item.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ChildControl;

// Builds the ffmpeg argument list of item `idx`, or fails with a message for the user.
using ArgsFn = std::function<std::optional<QStringList>(int idx, QString *error)>;

// Runs one batch on a thread of its own, one ffmpeg child at a time, and reports
// through its signals. pause(), resume() and cancel() may be called from the GUI thread
// at any moment. It never deletes or renames a file.
class TranscodeWorker : public QThread
{
    Q_OBJECT

public:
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

protected:
    void run() override;

private:
    struct Outcome
    {
        bool ok;
        QString msg;
    };

    Outcome _transcode(int idx, const QStringList &args);
    void _publish(std::unique_ptr<ChildControl> child);

    const QList<BatchItem> items;
    const QStringList out_paths;
    const ArgsFn args_fn;
    std::atomic_bool _pause{false};
    std::atomic_bool _cancel{false};
    QMutex _proc_lock;
    std::unique_ptr<ChildControl> _proc;
};
