#pragma once

#include "item_id.h"
#include "list/frame_queue.h"

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QSet>

class EngineState;
class FileListModel;

// The rows from `first` to `last` of a list of `size`, then those a scroll of a screen
// either way would bring, nearest first; empty for (-1, -1).
QList<int> rows_near_the_screen(int first, int last, int size);

// The list's frames: made for the rows on screen and a screenful either side, once
// probed, and kept for the session in memory only, the least recently used let go
// beyond MostBytes (a row that comes back into view is made again).
class RowFrames : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MostBytes = 20 * 1024 * 1024;

    RowFrames(const FileListModel &files, EngineState &engine, QObject *parent = nullptr);

    // The rows now on screen, `last` included; -1 for none.
    void show_rows(int first, int last);
    // Asks again for the rows last shown: after a probe has answered, or a hold ended.
    void refresh() { show_rows(m_first, m_last); }
    // The frame as a PNG; empty when there is none (yet).
    QByteArray frame(ItemId id) const;
    // Whether the row has been found to have no frame to show.
    bool without_frame(ItemId id) const { return m_without.contains(id); }
    void drop(ItemId id);
    void clear();
    void set_held(bool held);
    FrameQueue &queue() { return m_queue; }

signals:
    void frame_changed(ItemId id);

private:
    void on_made(ItemId id, const QByteArray &png);

    const FileListModel &m_files;
    EngineState &m_engine;
    FrameQueue m_queue;
    QCache<ItemId, QByteArray> m_frames;
    QSet<ItemId> m_without; // answered with no frame
    int m_first = 0;
    int m_last = -1;
};
