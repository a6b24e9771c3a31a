/*
 * Makes a cell that belongs to no table yet; without a colour its foreground stays unset.
 */
#include "status_item.h"

#include <QTableWidgetItem>

QTableWidgetItem *make_status_item(const QString &text, std::optional<QColor> color)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (color)
        item->setForeground(*color);
    return item;
}
