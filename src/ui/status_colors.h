#pragma once

#include <QIdentityProxyModel>

// Paints the file list's status tones in the colours the window uses: blue while a file
// is converted, dark green when it is done, red when it failed or cannot be read.
class StatusColors : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
