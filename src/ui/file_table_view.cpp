#include "file_table_view.h"

#include "list/file_list_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// Scrolling through thousands of rows asks once its steps pause.
constexpr int RowsSettleMs = 50;

} // namespace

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
    m_rowsTimer = new QTimer(this);
    m_rowsTimer->setSingleShot(true);
    m_rowsTimer->setInterval(RowsSettleMs);
    connect(m_rowsTimer, &QTimer::timeout, this, [this] {
        // A hidden table shows nothing. Rows just inserted are placed by a layout that
        // waits for the next paint.
        if (!isVisible()) {
            emit rows_shown(-1, -1);
            return;
        }
        executeDelayedItemsLayout();
        const int first = rowAt(0);
        int last = rowAt(viewport()->height() - 1);
        if (last < 0 && first >= 0)
            last = model()->rowCount() - 1;
        emit rows_shown(first, first < 0 ? -1 : last);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FileTableView::announce_rows_later);
}

void FileTableView::announce_rows_later()
{
    m_rowsTimer->start();
}

void FileTableView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    announce_rows_later();
}

void FileTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    announce_rows_later();
}

void FileTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &FileTableView::announce_rows_later);
    connect(model, &QAbstractItemModel::modelReset, this, &FileTableView::announce_rows_later);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FileTableView::announce_rows_later);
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
