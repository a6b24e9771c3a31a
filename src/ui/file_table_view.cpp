#include "file_table_view.h"

#include "list/file_list_model.h"

#include <QHeaderView>
#include <QKeyEvent>

FileTableView::FileTableView(QWidget *parent)
    : QTableView(parent)
{
    setTextElideMode(Qt::ElideMiddle);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    // Rows of one height need not be measured one by one: a list of thousands stays quick.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void FileTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    // The sections exist only once there is a model.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(FileListModel::ColName, QHeaderView::Stretch);
    // Columns fit the rows on screen: measuring a thousand rows at every change would
    // cost a list of thousands its quickness, and the texts of a column vary little.
    horizontalHeader()->setResizeContentsPrecision(0);
}

int FileTableView::sizeHintForColumn(int column) const
{
    const int wanted = QTableView::sizeHintForColumn(column);
    return column == FileListModel::ColStatus ? std::min(wanted, viewport()->width() / 3) : wanted;
}

void FileTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Delete)) {
        emit removal_requested();
        return;
    }
    QTableView::keyPressEvent(event);
}
