#include "status_colors.h"

#include "list/file_list_model.h"

#include <QColor>

QVariant StatusColors::data(const QModelIndex &index, int role) const
{
    if (role != Qt::ForegroundRole)
        return QIdentityProxyModel::data(index, role);
    switch (FileListModel::Tone(QIdentityProxyModel::data(index, FileListModel::ToneRole).toInt())) {
    case FileListModel::Tone::Working:
        return QColor(Qt::blue);
    case FileListModel::Tone::Done:
        return QColor(Qt::darkGreen);
    case FileListModel::Tone::Failed:
        return QColor(Qt::red);
    case FileListModel::Tone::Plain:
        break;
    }
    return {};
}
