#pragma once

#include <QIdentityProxyModel>
#include <QSize>

class BatchSession;

// Gives each row of the file list its frame: scaled to the row's height as the name
// cell's picture, and as it was made, with the file's full path, as that cell's tooltip.
class RowPictures : public QIdentityProxyModel
{
    Q_OBJECT

public:
    RowPictures(BatchSession &session, QObject *parent = nullptr);

    // The box a row's picture fits in, in device-independent pixels.
    void set_picture_box(const QSize &box) { m_box = box; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void on_frame_changed(quint64 id);

    BatchSession &m_session;
    QSize m_box{40, 22};
};
