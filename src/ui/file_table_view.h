#pragma once

#include <QTableView>

class QTimer;

// The file table: the status column takes what its texts need, but never more than a
// third of the table, so that the names stay readable; a longer status is cut in the
// middle and shown whole in its tooltip. It says which rows are on screen whenever that
// may have changed, once the events of the moment have passed.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FileTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

signals:
    // The user pressed the key that deletes the selection.
    void removal_requested();
    // The rows on screen, `last` included; -1 and -1 for none.
    void rows_shown(int first, int last);

protected:
    int sizeHintForColumn(int column) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void announce_rows_later();

    QTimer *m_rowsTimer = nullptr;
};
