#pragma once

#include <QTableView>

// The file table: the status column takes what its texts need, but never more than a
// third of the table, so that the names stay readable; a longer status is cut in the
// middle and shown whole in its tooltip.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FileTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

signals:
    // The user pressed the key that deletes the selection.
    void removal_requested();

protected:
    int sizeHintForColumn(int column) const override;
    void keyPressEvent(QKeyEvent *event) override;
};
