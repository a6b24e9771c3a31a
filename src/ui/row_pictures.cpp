#include "row_pictures.h"

#include "list/batch_session.h"

#include <QPainter>
#include <QImage>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// The picture in the middle of a clear box of the same size for every row.
QPixmap boxed(const QImage &image, const QSize &box)
{
    QPixmap canvas(box);
    canvas.fill(Qt::transparent);
    if (!image.isNull()) {
        const QImage scaled = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawImage((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled);
    }
    return canvas;
}

} // namespace

RowPictures::RowPictures(BatchSession &session, QObject *parent)
    : StatusColors(parent)
    , m_session(session)
{
    connect(&m_session.frames(), &RowFrames::frame_changed, this, &RowPictures::on_frame_changed);
    set_picture_box(m_box);
}

void RowPictures::set_picture_box(const QSize &box)
{
    m_box = box;
    m_blank = boxed(QImage(), box);
    m_pictures.clear();
}

QVariant RowPictures::data(const QModelIndex &index, int role) const
{
    if (index.column() != FileListModel::ColName || (role != Qt::DecorationRole && role != Qt::ToolTipRole))
        return StatusColors::data(index, role);
    const FileListModel &files = m_session.files();
    const int row = mapToSource(index).row();
    const ItemId id = files.id_at(row);
    const QByteArray png = m_session.frames().frame(id);
    if (role == Qt::ToolTipRole) {
        const QString path = files.item(row).path.toHtmlEscaped();
        if (png.isEmpty())
            return path;
        return u"<img src=\"data:image/png;base64,%1\"><br>%2"_s.arg(QString::fromLatin1(png.toBase64()), path);
    }
    // Boxes of one size keep the names in line; a row without a picture gets an empty one.
    if (png.isEmpty())
        return m_blank;
    if (const QPixmap *picture = m_pictures.object(id))
        return *picture;
    auto *picture = new QPixmap(boxed(QImage::fromData(png, "PNG"), m_box));
    const QPixmap shown = *picture;
    m_pictures.insert(id, picture, qsizetype(m_box.width()) * m_box.height() * 4);
    return shown;
}

void RowPictures::on_frame_changed(ItemId id)
{
    const int row = m_session.files().row_of(id);
    if (row < 0)
        return;
    const QModelIndex cell = mapFromSource(sourceModel()->index(row, FileListModel::ColName));
    emit dataChanged(cell, cell, {Qt::DecorationRole, Qt::ToolTipRole});
}
