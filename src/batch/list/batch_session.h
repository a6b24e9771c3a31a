#pragma once

#include "tools/engine_state.h"
#include "list/file_list_model.h"
#include "list/probe_queue.h"
#include "list/row_frames.h"
#include "session_types.h"

#include <QObject>

#include <functional>
#include <optional>

// The list behind the window: its files, the probe queue that reads them, their frames,
// the hint line about them, and the engine state that the probes and the start of a run
// share. While a run reads the list it is locked: clearing and removing are
// refused with a notice. Everything runs on the thread the session lives on without
// blocking it; only the probing children work alongside.
class BatchSession : public QObject
{
    Q_OBJECT

public:
    explicit BatchSession(QObject *parent = nullptr);
    ~BatchSession() override;

    FileListModel *model() { return &m_files; }
    const FileListModel &files() const { return m_files; }
    EngineState &engine() { return m_engine; }
    QString hint() const { return m_hint; }
    int pending_probes() const { return m_probes.pending(); }
    RowFrames &frames() { return m_frames; }
    // The rows now on screen, `last` included; -1 for none. Those rows and a screenful
    // around them are read first and get their frames; the rest follow in list order.
    void show_rows(int first, int last);
    bool locked() const { return m_locked; }
    // Locked while a run converts; the frames wait meanwhile.
    void set_locked(bool locked);

    // Adds the video files that the paths name; see collect_new_videos. Names given
    // that could not be read as text are counted with those found in folders.
    void add_paths(const QStringList &paths, bool isFolder = false, int undecodableNames = 0);
    // Empties the list and drops every pending probe; refused while locked.
    void clear();
    // Removes the rows and drops their pending probes; refused while locked.
    void remove_rows(const QList<int> &rows);
    // Removes every row that has been read and is not readable.
    void remove_unreadable();
    // Removes every row the last run converted, so that another start retries only the
    // rest.
    void remove_finished();
    // Drops every pending probe, so that nothing of the list outlives the window.
    void shutdown();

    // How long each probing or frame-making tool may take; for tests.
    void set_tool_time_limit(int ms)
    {
        m_probes.set_time_limit(ms);
        m_frames.queue().set_time_limit(ms);
    }

signals:
    void hint_changed(const QString &text);
    void notice_raised(const Notice &notice);
    // The list was emptied.
    void cleared();

private:
    void queue_unprobed();
    void on_probed(ItemId id, const std::optional<ProbeResult> &result);
    bool refuse_while_locked(const QString &text);
    void remove_rows_where(const std::function<bool(int)> &matches);
    void set_hint(const QString &text);
    void notify(Notice::Kind kind, const QString &title, const QString &text);

    FileListModel m_files;
    ProbeQueue m_probes;
    EngineState m_engine;
    RowFrames m_frames{m_files, m_engine};
    QString m_hint;
    bool m_locked = false;
};
