// The file list: adding files and folders, probing them several at a time, clearing.
#include "batch_session.h"

#include "batch_texts.h"
#include "file_intake.h"
#include "media_probe.h"
#include "tools.h"
#include "transcode_worker.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <algorithm>

BatchSession::BatchSession(QObject *parent)
    : QObject(parent)
    , m_hint(SessionText::DefaultHint)
    , m_probeLimitMs(MediaProbe::DefaultTimeLimitMs)
    , m_statusBase(SessionText::Idle)
{
    // The encoder listing may take seconds (a cold start of a large ffmpeg scanned by an
    // antivirus), so it runs beside the event loop.
    start_encoder_detection();
}

BatchSession::~BatchSession()
{
    shutdown();
}

int BatchSession::probe_parallelism()
{
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

void BatchSession::add_paths(const QStringList &paths, bool isFolder)
{
    QSet<QString> known;
    known.reserve(m_files.size());
    for (int row = 0; row < m_files.size(); ++row)
        known.insert(m_files.item(row).path);
    const QStringList added = collect_new_videos(paths, isFolder, known, native_path_flavor());
    if (added.isEmpty())
        return;
    m_files.append(added);
    set_hint(SessionText::AddedHint.arg(added.size()));
    queue_unprobed();
    start_probes();
}

void BatchSession::queue_unprobed()
{
    // Rows still without a duration, those whose earlier probe failed among them; a
    // probe already under way is not started twice.
    m_probeQueue.clear();
    for (int row = 0; row < m_files.size(); ++row) {
        const FileListModel::ItemId id = m_files.id_at(row);
        if (!m_files.item(row).duration && !m_probes.contains(id))
            m_probeQueue << id;
    }
}

void BatchSession::start_probes()
{
    // A probe can end while it is being started (no tool there); the loop then simply
    // goes on, rather than starting the next one from inside the last.
    if (m_startingProbes)
        return;
    m_startingProbes = true;
    const int parallel = probe_parallelism();
    while (m_probes.size() < parallel && !m_probeQueue.isEmpty()) {
        const FileListModel::ItemId id = m_probeQueue.takeFirst();
        const int row = m_files.row_of(id);
        if (row < 0)
            continue;
        auto *probe = new MediaProbe(m_files.item(row).path, this);
        probe->set_time_limit(m_probeLimitMs);
        m_probes.insert(id, probe);
        connect(probe, &MediaProbe::finished, this,
                [this, id](const std::optional<ProbeResult> &result) { on_probe_finished(id, result); });
        probe->start();
    }
    m_startingProbes = false;
    if (m_probes.isEmpty() && m_probeQueue.isEmpty())
        set_hint(SessionText::DefaultHint);
}

void BatchSession::on_probe_finished(FileListModel::ItemId id, const std::optional<ProbeResult> &result)
{
    if (MediaProbe *probe = m_probes.take(id))
        probe->deleteLater();
    if (const int row = m_files.row_of(id); row >= 0)
        m_files.set_probe_result(row, result);
    start_probes();
}

void BatchSession::drop_probes()
{
    const bool pending = pending_probes() > 0;
    m_probeQueue.clear();
    // Deleting a probe kills its child; what it would have answered never arrives.
    qDeleteAll(m_probes);
    m_probes.clear();
    if (pending)
        set_hint(SessionText::DefaultHint);
}

bool BatchSession::refuse_during_run(const QString &text)
{
    if (running())
        notify(Notice::Kind::Warning, SessionText::Notice, text);
    return running();
}

void BatchSession::clear()
{
    if (refuse_during_run(SessionText::CannotClearWhileRunning))
        return;
    m_files.clear();
    drop_probes();
    set_total_progress(0);
    set_status_base(SessionText::Idle);
}

void BatchSession::drop_probe(FileListModel::ItemId id)
{
    m_probeQueue.removeOne(id);
    delete m_probes.take(id);
}

void BatchSession::remove_rows(const QList<int> &rows)
{
    if (rows.isEmpty() || refuse_during_run(SessionText::CannotRemoveWhileRunning))
        return;
    for (const int row : rows)
        drop_probe(m_files.id_at(row));
    m_files.remove_rows(rows);
    // The probes of the rows that are left go on; with none left, the hint says so.
    start_probes();
}

void BatchSession::remove_unreadable()
{
    if (refuse_during_run(SessionText::CannotRemoveWhileRunning))
        return;
    QList<int> rows;
    for (int row = 0; row < m_files.size(); ++row) {
        if (m_files.unreadable(row))
            rows << row;
    }
    remove_rows(rows);
}

void BatchSession::set_hint(const QString &text)
{
    if (m_hint == text)
        return;
    m_hint = text;
    emit hint_changed(m_hint);
}

void BatchSession::notify(Notice::Kind kind, const QString &title, const QString &text)
{
    emit notice_raised(Notice{kind, title, text});
}

void BatchSession::shutdown()
{
    drop_probes();
    m_pendingStart.reset();
    if (!m_worker)
        return;
    // Ends the running ffmpeg and waits for the thread, so neither outlives the window;
    // what the worker still reported is of no use to a window that is going away.
    m_worker->cancel();
    m_worker->wait();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_worker = nullptr;
    m_inhibitor->release();
    m_paused = false;
    m_cancelRequested = false;
}
