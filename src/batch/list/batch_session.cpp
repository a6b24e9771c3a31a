/*
 * Keeps the probe queue and the frames in step with the list of files. Paths enter through
 * add_paths, which appends the new ones and queues them for probing; each result comes back by id
 * to on_probed, which looks up the row afresh. While the session is locked, clearing and removing
 * are refused with a warning. Hints and notices leave as signals.
 */
#include "list/batch_session.h"

#include "batch_texts.h"
#include "list/file_intake.h"

#include <QSet>

BatchSession::BatchSession(QObject *parent)
    : QObject(parent)
    , m_hint(SessionText::DefaultHint)
{
    // As children they follow the session when it moves to another thread. Being members, they are
    // destroyed before the QObject base and leave its child list then, so it does not delete them
    // again.
    m_files.setParent(this);
    m_probes.setParent(this);
    m_engine.setParent(this);
    m_frames.setParent(this);
    connect(&m_probes, &ProbeQueue::probed, this, &BatchSession::on_probed);
    connect(&m_probes, &ProbeQueue::drained, this, [this] { set_hint(SessionText::DefaultHint); });
}

BatchSession::~BatchSession()
{
    shutdown();
}

void BatchSession::shutdown()
{
    m_probes.clear();
    m_frames.clear();
}

void BatchSession::set_locked(bool locked)
{
    m_locked = locked;
    m_frames.set_held(locked);
}

namespace {

// The first few names, then how many there are in all.
QString skipped_names(const QStringList &names)
{
    // Five names give the first three and the total 5; three or fewer are listed without a total.
    constexpr int Shown = 3;
    const QString shown = names.mid(0, Shown).join(SessionText::NameSeparator);
    return SessionText::SkippedList.arg(names.size() > Shown ? SessionText::SkippedMore.arg(shown).arg(names.size())
                                                             : shown);
}

} // namespace

void BatchSession::add_paths(const QStringList &paths, bool isFolder, int undecodableNames)
{
    QSet<QString> known;
    known.reserve(m_files.size());
    for (int row = 0; row < m_files.size(); ++row)
        known.insert(path_identity(m_files.item(row).path, native_path_flavor()));
    const Intake intake = collect_new_videos(paths, isFolder, known, native_path_flavor());
    if (!intake.added.isEmpty()) {
        m_files.append(intake.added);
        // Set before the queueing, since draining the queue puts the default hint back.
        set_hint(SessionText::AddedHint.arg(intake.added.size()));
        queue_unprobed();
    }
    // Said once the good files are listed and being read: the window's box is modal, and
    // the list should not wait behind it.
    QStringList skipped;
    if (!intake.notVideos.isEmpty())
        skipped << SessionText::SkippedTypes.arg(intake.notVideos.size()) << skipped_names(intake.notVideos);
    if (const int unreadable = intake.unreadableNames + undecodableNames; unreadable > 0)
        skipped << SessionText::SkippedNames.arg(unreadable);
    if (!skipped.isEmpty())
        notify(Notice::Kind::Information, SessionText::Notice, skipped.join(u'\n'));
}

void BatchSession::show_rows(int first, int last)
{
    QList<ItemId> keys;
    for (const int row : rows_near_the_screen(first, last, int(m_files.size())))
        keys << m_files.id_at(row);
    // Both row numbers and ids are used here: the queue goes by id, which stays valid when rows
    // shift.
    m_probes.put_first(keys);
    m_frames.show_rows(first, last);
}

void BatchSession::queue_unprobed()
{
    // Tools copied beside the program since the last look are found now.
    m_probes.set_tools(m_engine.tools());
    // Rows not yet readable, those whose earlier probe failed among them.
    for (int row = 0; row < m_files.size(); ++row) {
        // A row still waiting for its first answer is not readable either, so its id may be passed
        // again.
        if (!m_files.item(row).readable())
            m_probes.enqueue(m_files.id_at(row), m_files.item(row).path);
    }
}

void BatchSession::on_probed(ItemId id, const std::optional<ProbeResult> &result)
{
    // The row may have been removed while its probe ran; the late result is then dropped.
    if (const int row = m_files.row_of(id); row >= 0) {
        m_files.set_probe_result(row, result);
        m_frames.refresh();
    }
}

// Returns whether the caller must stop, having already told the user why.
bool BatchSession::refuse_while_locked(const QString &text)
{
    if (m_locked)
        notify(Notice::Kind::Warning, SessionText::Notice, text);
    return m_locked;
}

void BatchSession::clear()
{
    if (refuse_while_locked(SessionText::CannotClearWhileRunning))
        return;
    m_files.clear();
    m_probes.clear();
    m_frames.clear();
    emit cleared();
}

void BatchSession::remove_rows(const QList<int> &rows)
{
    if (rows.isEmpty() || refuse_while_locked(SessionText::CannotRemoveWhileRunning))
        return;
    // The ids are read before the rows go, because removal shifts the row numbers that follow.
    for (const int row : rows) {
        m_probes.drop(m_files.id_at(row));
        m_frames.drop(m_files.id_at(row));
    }
    m_files.remove_rows(rows);
}

void BatchSession::remove_unreadable()
{
    remove_rows_where([this](int row) { return m_files.unreadable(row); });
}

void BatchSession::remove_finished()
{
    remove_rows_where([this](int row) { return m_files.finished(row); });
}

void BatchSession::remove_rows_where(const std::function<bool(int)> &matches)
{
    // Asked before the search, so the warning appears even when no row matches. remove_rows asks
    // again, but is reached only when unlocked, so the user is not warned twice.
    if (refuse_while_locked(SessionText::CannotRemoveWhileRunning))
        return;
    QList<int> rows;
    for (int row = 0; row < m_files.size(); ++row) {
        if (matches(row))
            rows << row;
    }
    remove_rows(rows);
}

void BatchSession::set_hint(const QString &text)
{
    // Unchanged text emits no signal.
    if (m_hint == text)
        return;
    m_hint = text;
    emit hint_changed(m_hint);
}

void BatchSession::notify(Notice::Kind kind, const QString &title, const QString &text)
{
    emit notice_raised(Notice{kind, title, text});
}
