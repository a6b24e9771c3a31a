/*
 * Answers the foreground role with a colour chosen from the source model's ToneRole, and passes
 * other roles on unchanged.
 */
#include "status_colors.h"

#include "list/file_list_model.h"

#include <QColor>

QVariant StatusColors::data(const QModelIndex &index, int role) const
{
    if (role != Qt::ForegroundRole)
        return QIdentityProxyModel::data(index, role);
    switch (CellTone(QIdentityProxyModel::data(index, FileListModel::ToneRole).toInt())) {
    case CellTone::Working:
        return QColor(Qt::blue);
    case CellTone::Done:
        return QColor(Qt::darkGreen);
    case CellTone::Failed:
        return QColor(Qt::red);
    case CellTone::Plain:
        break;
    }
    // An empty value leaves the text colour to the view.
    return {};
}
