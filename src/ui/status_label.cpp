/*
 * Keeps the whole status in m_text and shows as much of it as fits. set_status stores the text and
 * the name, and fit, run then and after each resize, decides what QLabel displays.
 */
#include "status_label.h"

#include <QFontMetrics>

namespace {

// `name` elided in the middle of its stem to fit `width`, its extension kept whole.
QString elided_name(const QString &name, const QFontMetrics &metrics, int width)
{
    // "clip.v2.mp4" splits into "clip.v2" and ".mp4"; a name whose only dot comes first, such as
    // ".mp4", counts as having no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    return metrics.elidedText(stem, Qt::ElideMiddle, std::max(0, width - metrics.horizontalAdvance(extension)))
           + extension;
}

} // namespace

void StatusLabel::set_status(const QString &text, const QString &name)
{
    m_text = text;
    // A name the text does not contain is dropped, so fit can rely on finding it.
    m_name = text.contains(name) ? name : QString();
    setToolTip(text);
    updateGeometry();
    fit();
}

QSize StatusLabel::sizeHint() const
{
    // As wide as the whole text: the label takes what room there is, then elides.
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // Measured from m_text, not from the displayed text, so eliding does not make the label ask
    // for less room.
    return {fontMetrics().horizontalAdvance(m_text) + margins, QLabel::sizeHint().height()};
}

QSize StatusLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLabel::fit()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width() - 2 * margin();
    if (m_name.isEmpty() || metrics.horizontalAdvance(m_text) <= width) {
        setText(m_text);
        return;
    }
    const qsizetype at = m_text.indexOf(m_name);
    const QString before = m_text.left(at);
    const QString after = m_text.mid(at + m_name.size());
    // Can be negative in a very narrow label; elided_name then gives the stem no width.
    const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    setText(before + elided_name(m_name, metrics, room) + after);
}
