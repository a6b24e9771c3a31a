#pragma once

#include <QLabel>

// The run's status line. When it does not fit, only the file name it mentions gives
// way, elided in its middle; the words around it, the name's extension and a note such
// as "（已暂停）" stay whole. The whole text is in the tooltip.
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // `text` mentions `name` once, or `name` is empty.
    void set_status(const QString &text, const QString &name);
    QString full_text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_text;
    QString m_name;
};
