#pragma once

#include "file_list_model.h"
#include "run_spec.h"
#include "sleep_inhibitor.h"
#include "time_left.h"
#include "transcode_worker.h"

#include <QHash>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class MediaProbe;

// The batch behind the window: the file list with its probes, the encoder detection,
// and the one run at a time with its progress. Everything runs on the thread the
// session lives on without blocking it; children and the run's thread work alongside.
class BatchSession : public QObject
{
    Q_OBJECT

public:
    // Shows the preview of a run that goes into a root not confirmed before; true when
    // the user confirms it. `encoder` names the H.264 encoder the run will use.
    using PreviewConfirm = std::function<bool(const RunSpec &spec, const QString &encoder)>;

    explicit BatchSession(QObject *parent = nullptr);
    ~BatchSession() override;

    FileListModel *model() { return &m_files; }
    const FileListModel &files() const { return m_files; }
    QString hint() const { return m_hint; }
    QString status_text() const;
    int total_progress() const { return m_totalProgress; }
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const { return m_timeLeft; }

    bool running() const { return m_worker != nullptr; }
    bool paused() const { return m_paused; }
    bool cancel_requested() const { return m_cancelRequested; }
    // A start waits for the encoder detection to end.
    bool start_pending() const { return m_pendingStart.has_value(); }
    bool encoder_known() const { return m_encoderKnown; }
    // Files queued or being probed.
    int pending_probes() const { return int(m_probeQueue.size() + m_probes.size()); }

    // Adds the video files that the paths name; see collect_new_videos.
    void add_paths(const QStringList &paths, bool isFolder = false);
    // Empties the list and drops every pending probe; refused during a run.
    void clear();
    // Removes the rows and drops their pending probes; refused during a run.
    void remove_rows(const QList<int> &rows);
    // Removes every row that has been read and has no duration.
    void remove_unreadable();
    // Checks the list, plans the outputs, asks for the preview when the root is new, and
    // starts the run. Refusals arrive as notices.
    void start(const RunRequest &request, PreviewConfirm confirm);
    void toggle_pause();
    void cancel();
    // Ends the run and the probes and waits for the run's thread, so that nothing of the
    // batch outlives the window; nothing more is reported.
    void shutdown();

    // How long each probing tool may take; for tests.
    void set_probe_time_limit(int ms) { m_probeLimitMs = ms; }
    // What keeps the machine awake during a run; for tests.
    void set_sleep_inhibitor(std::unique_ptr<SleepInhibitor> inhibitor) { m_inhibitor = std::move(inhibitor); }
    // How many files are probed at once on this machine.
    static int probe_parallelism();

signals:
    void hint_changed(const QString &text);
    void status_text_changed(const QString &text);
    void total_progress_changed(int percent);
    void time_left_changed(const QString &text);
    // running(), paused(), cancel_requested() or start_pending() changed.
    void run_state_changed();
    void notice_raised(const Notice &notice);
    void run_finished(const RunOutcome &outcome);

private:
    struct PendingStart
    {
        RunRequest request;
        PreviewConfirm confirm;
    };

    // File list and probes
    void queue_unprobed();
    void start_probes();
    void on_probe_finished(FileListModel::ItemId id, const std::optional<ProbeResult> &result);
    void drop_probes();
    void drop_probe(FileListModel::ItemId id);
    bool refuse_during_run(const QString &text);
    void set_hint(const QString &text);

    // Run
    void start_encoder_detection();
    void on_encoder_known();
    // Refuses, with a notice, a list that cannot be run as it is.
    bool ready_to_start();
    void begin_run(const RunRequest &request, const PreviewConfirm &confirm);
    std::optional<RunSpec> plan_run(const RunRequest &request);
    bool confirm_root(const RunSpec &spec, const PreviewConfirm &confirm);
    void launch(RunSpec spec);
    int row_of_run_item(int idx) const;
    void on_current(int idx, const QString &name);
    void on_progress(int idx, double pct);
    void on_total(int done, int total);
    void on_file_done(int idx, bool ok, const QString &msg);
    void on_file_failed(int idx, const FailureDetails &details);
    void on_all_done(bool cancelled, const QString &summary);
    void set_status_base(const QString &text);
    void set_total_progress(int percent);
    void update_time_left();
    void notify(Notice::Kind kind, const QString &title, const QString &text);

    FileListModel m_files;
    QString m_hint;
    QList<FileListModel::ItemId> m_probeQueue;
    QHash<FileListModel::ItemId, MediaProbe *> m_probes;
    bool m_startingProbes = false;
    int m_probeLimitMs;

    bool m_encoderKnown = false;
    std::optional<PendingStart> m_pendingStart;
    QString m_confirmedRoot;

    QPointer<TranscodeWorker> m_worker;
    std::unique_ptr<SleepInhibitor> m_inhibitor = std::make_unique<SleepInhibitor>();
    RunSpec m_run;
    bool m_paused = false;
    bool m_cancelRequested = false;
    QString m_statusBase;
    int m_totalProgress = 0;
    RunProgress m_progress;
    EncodingClock m_clock;
    QElapsedTimer m_wall;
    QString m_timeLeft;
};
