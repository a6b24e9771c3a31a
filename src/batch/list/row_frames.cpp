/*
 * Decides which rows need a frame, has the queue make them, and keeps the results in a cache
 * bounded by size. Ids for which no frame can be made are remembered in m_without, so scrolling
 * past them again starts nothing. Every outcome, good or not, is announced by id through
 * frame_changed.
 */
#include "list/row_frames.h"

#include "tools/engine_state.h"
#include "command/frame_command.h"
#include "list/file_list_model.h"

#include <algorithm>

RowFrames::RowFrames(const FileListModel &files, EngineState &engine, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_engine(engine)
    , m_frames(MostBytes)
{
    // As a child, the queue follows this object to another thread; as a member, it is destroyed
    // before the QObject base and so is not deleted twice.
    m_queue.setParent(this);
    connect(&m_queue, &FrameQueue::made, this, &RowFrames::on_made);
}

// Rows 4 to 6 of 9 give 4, 5, 6, 7, 3, 8, 2, 1: the screen first, then one screenful outwards,
// below before above.
QList<int> rows_near_the_screen(int first, int last, int size)
{
    QList<int> rows;
    if (first < 0 || last < first)
        return rows;
    const int screen = last - first + 1;
    for (int row = first; row <= std::min(last, size - 1); ++row)
        rows << row;
    for (int step = 1; step <= screen; ++step) {
        if (last + step < size)
            rows << last + step;
        if (first - step >= 0 && first - step < size)
            rows << first - step;
    }
    return rows;
}

void RowFrames::show_rows(int first, int last)
{
    m_first = first;
    m_last = last;
    // (-1, -1): a hidden or empty table shows no row, so none is about to be shown either.
    if (first < 0 || last < first || m_files.isEmpty()) {
        m_queue.request({});
        return;
    }
    QList<FrameQueue::Job> jobs;
    for (const int row : rows_near_the_screen(first, last, int(m_files.size()))) {
        const BatchItem &item = m_files.item(row);
        if (!item.probe || m_frames.contains(item.id) || m_without.contains(item.id))
            continue;
        const QStringList args =
            frame_arguments(m_engine.capabilities(), item.facts().streams, item.duration(), item.path);
        if (args.isEmpty()) {
            m_without.insert(item.id);
            emit frame_changed(item.id);
        } else
            jobs << FrameQueue::Job{item.id, args,
                                    later_frame_arguments(m_engine.capabilities(), item.facts().streams,
                                                          item.duration(), item.path)};
    }
    // Set before the request, which may start children at once.
    m_queue.set_program(m_engine.tools().ffmpeg);
    m_queue.request(jobs);
}

QByteArray RowFrames::frame(ItemId id) const
{
    const QByteArray *png = m_frames.object(id);
    return png ? *png : QByteArray();
}

void RowFrames::drop(ItemId id)
{
    // The queue goes first, so no late frame can fill the cache again for this id.
    m_queue.drop(id);
    m_frames.remove(id);
    m_without.remove(id);
}

void RowFrames::clear()
{
    m_queue.clear();
    m_frames.clear();
    m_without.clear();
}

void RowFrames::set_held(bool held)
{
    m_queue.set_held(held);
}

void RowFrames::on_made(ItemId id, const QByteArray &png)
{
    if (png.isEmpty())
        m_without.insert(id);
    else {
        // Its own buffer of its own size: the child's output was read into a larger one,
        // which the cache's cost would not count.
        auto *kept = new QByteArray(png.constData(), png.size());
        // The cache owns the buffer from here and may delete it at once if it exceeds the limit,
        // so `kept` must not be used afterwards. An evicted frame is asked for again when
        // show_rows next reaches its row.
        m_frames.insert(id, kept, std::max<qsizetype>(kept->size(), 1));
    }
    emit frame_changed(id);
}
