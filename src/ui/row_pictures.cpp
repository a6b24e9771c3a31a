#include "row_pictures.h"

#include "list/batch_session.h"
#include "ui_texts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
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

// A quiet symbol in the middle of the same box, in the colour of text that steps back.
QPixmap symbol(const QString &glyph, const QSize &box)
{
    QPixmap canvas = boxed(QImage(), box);
    QPainter painter(&canvas);
    QFont font = painter.font();
    font.setPixelSize(std::max(box.height() * 3 / 4, 1));
    painter.setFont(font);
    painter.setPen(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(QRect(QPoint(0, 0), box), Qt::AlignCenter, glyph);
    return canvas;
}

bool sound_only(const ProbeResult &facts)
{
    return count_streams(facts.streams, StreamFacts::Type::Audio) > 0
           && count_streams(facts.streams, StreamFacts::Type::Video) == 0;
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
    m_soundOnly = symbol(UiText::SoundOnlySymbol, box);
    m_noPicture = symbol(UiText::NoPictureSymbol, box);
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
    // A row found to have no picture says why, quietly: sound alone, or nothing to show.
    const bool without = png.isEmpty() && (m_session.frames().without_frame(id) || files.unreadable(row));
    const bool soundOnly = without && sound_only(files.item(row).facts());
    if (role == Qt::ToolTipRole) {
        const QString path = files.item(row).path.toHtmlEscaped();
        if (without)
            return path + u"<br>"_s + (soundOnly ? UiText::SoundOnly : UiText::NoPicture);
        if (png.isEmpty())
            return path;
        return u"<img src=\"data:image/png;base64,%1\"><br>%2"_s.arg(QString::fromLatin1(png.toBase64()), path);
    }
    // Boxes of one size keep the names in line; a row without a picture yet gets an empty one.
    if (without)
        return soundOnly ? m_soundOnly : m_noPicture;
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
