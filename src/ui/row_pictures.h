#pragma once

#include "item_id.h"
#include "status_colors.h"

#include <QCache>
#include <QPixmap>

#include <QSize>

class BatchSession;

// Gives each row of the file list its frame, besides its status colours: scaled to the
// row's height as the name cell's picture, and as it was made, with the file's full
// path, as that cell's tooltip. One proxy does both: two chained identity proxies let the
// table's rows be counted twice on insertion (Qt 6.4).
class RowPictures : public StatusColors
{
    Q_OBJECT

public:
    RowPictures(BatchSession &session, QObject *parent = nullptr);

    // The box a row's picture fits in, in device-independent pixels.
    void set_picture_box(const QSize &box);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void on_frame_changed(ItemId id);

    BatchSession &m_session;
    QSize m_box{40, 22};
    QPixmap m_blank;
    QPixmap m_soundOnly;
    QPixmap m_noPicture;
    // Decoded and scaled once; the least recently shown let go beyond 4 MB.
    mutable QCache<ItemId, QPixmap> m_pictures{4 * 1024 * 1024};
};
