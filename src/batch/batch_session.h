#pragma once

#include "file_list_model.h"
#include "probe_queue.h"
#include "run_plan.h"
#include "session_types.h"
#include "sleep_inhibitor.h"
#include "space_check.h"
#include "transcode_run.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>


// The batch behind the window: the file list, its probe queue, what the engine offers,
// and the one run at a time. Everything runs on the thread the session lives on without
// blocking it; only the FFmpeg children work alongside.
class BatchSession : public QObject
{
    Q_OBJECT

public:
    // Shows the preview of a run that goes into a root not confirmed before; true when
    // the user confirms it.
    using PreviewConfirm = std::function<bool(const RunPlan &plan)>;
    // Warns that the outputs may not fit on their disks; true when the user starts anyway.
    using SpaceConfirm = std::function<bool(const QList<SpaceShortfall> &shortfalls)>;

    explicit BatchSession(QObject *parent = nullptr);
    ~BatchSession() override;

    FileListModel *model() { return &m_files; }
    const FileListModel &files() const { return m_files; }
    QString hint() const { return m_hint; }
    QString status_text() const;
    // The file name the status text mentions; empty when it mentions none.
    QString status_name() const { return m_statusName; }
    int total_progress() const { return m_totalProgress; }
    // " · 剩余约 HH:MM:SS" once the run has encoded for a while; empty while unknown.
    QString time_left() const;

    bool running() const { return m_run != nullptr; }
    // As the user left it: a cancel does not change what the pause button says.
    bool paused() const { return m_paused; }
    bool cancel_requested() const;
    // A start waits for the engine's listings to end.
    bool start_pending() const { return m_pendingStart.has_value(); }
    bool engine_known() const { return m_engineKnown; }
    int pending_probes() const { return m_probes.pending(); }

    // Adds the video files that the paths name; see collect_new_videos.
    void add_paths(const QStringList &paths, bool isFolder = false);
    // Empties the list and drops every pending probe; refused during a run.
    void clear();
    // Removes the rows and drops their pending probes; refused during a run.
    void remove_rows(const QList<int> &rows);
    // Removes every row that has been read and has no duration.
    void remove_unreadable();
    // Checks the list, plans the run, asks for the preview when the root is new, warns
    // when the outputs may not fit, and starts it. Refusals arrive as notices. Without
    // `confirmSpace` nothing is checked.
    void start(const RunRequest &request, PreviewConfirm confirm, SpaceConfirm confirmSpace = {});
    void toggle_pause();
    void cancel();
    // Ends the run (its child killed) and the probes at once, so that nothing of the
    // batch outlives the window; nothing more is reported.
    void shutdown();

    // How long each probing tool and each engine listing may take; for tests.
    void set_tool_time_limit(int ms);
    // What keeps the machine awake during a run; for tests.
    void set_sleep_inhibitor(std::unique_ptr<SleepInhibitor> inhibitor) { m_inhibitor = std::move(inhibitor); }
    // Where the free space of the output disks comes from; for tests.
    void set_space_source(std::unique_ptr<SpaceSource> space) { m_space = std::move(space); }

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
        SpaceConfirm confirmSpace;
    };

    void queue_unprobed();
    void on_probed(FileListModel::ItemId id, const std::optional<ProbeResult> &result);
    bool refuse_during_run(const QString &text);
    void set_hint(const QString &text);

    void detect_engine();
    void on_engine_known(const EngineCapabilities &found);
    // Refuses, with a notice, a list that cannot be run as it is.
    bool ready_to_start();
    void begin_run(const PendingStart &start);
    bool confirm_root(const RunPlan &plan, const PreviewConfirm &confirm);
    void launch(RunPlan plan);
    int row_of_run_item(int idx) const;
    void on_item_started(int idx, const QString &name);
    void on_progress(int idx, double pct);
    void on_item_failed(int idx, const FailureDetails &details);
    void on_item_finished(int idx, bool ok, const QString &msg);
    void on_run_finished(bool cancelled, const QString &summary);
    void set_status_base(const QString &text, const QString &name = {});
    void set_total_progress(int percent);
    void notify(Notice::Kind kind, const QString &title, const QString &text);

    FileListModel m_files;
    ProbeQueue m_probes;
    QString m_hint;

    ToolPaths m_tools;
    EngineCapabilities m_engine;
    bool m_engineKnown = false;
    int m_listingLimitMs;
    std::optional<PendingStart> m_pendingStart;
    QString m_confirmedRoot;

    QPointer<TranscodeRun> m_run;
    bool m_paused = false;
    std::unique_ptr<SleepInhibitor> m_inhibitor = std::make_unique<SleepInhibitor>();
    std::unique_ptr<SpaceSource> m_space = std::make_unique<NativeSpaceSource>();
    QString m_statusBase;
    QString m_statusName;
    int m_totalProgress = 0;
};
