/*
 * Holds the listed files as table rows and answers the view's questions about them. Rows arrive
 * unprobed, a probe's answer fills in their facts, and the states set during a run then drive the
 * status cell, whose text and tone are worked out from the state whenever asked. Ids are handed
 * out in ascending order and rows are never reordered, which is what lets an id be found by binary
 * search. Each change to the rows is wrapped in the notifications Qt's views rely on.
 */
#include "list/file_list_model.h"

#include "batch_texts.h"
#include "format.h"
#include "path_rules.h"

#include <algorithm>

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model and one out of range, so the row lookup
    // below cannot run past the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return display(row, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == ColName ? QVariant() : QVariant(int(Qt::AlignCenter));
    case Qt::ToolTipRole:
        // A long status may be cut short in its cell; the tooltip shows it whole, or
        // ffmpeg's own line where the cell gives the plain sentence for it.
        if (index.column() != ColStatus)
            return {};
        if (row.state.phase == ItemPhase::Failed && !failure_sentence(row.state.failure).isEmpty()
            && !row.state.details.tellingLine.isEmpty())
            return row.state.details.tellingLine;
        return status_cell(row.state).text;
    case ToneRole:
        return int(index.column() == ColStatus ? status_cell(row.state).tone : CellTone::Plain);
    default:
        return {};
    }
}

QVariant FileListModel::display(const Row &row, int column) const
{
    const ProbeResult &facts = row.item.facts();
    switch (column) {
    case ColName:
        return row.item.name;
    case ColDuration:
        return row.probed ? format_duration(facts.duration) : SessionText::Reading;
    case ColResolution:
        // The width and height are dereferenced only once both are known to be there; a width of 0
        // counts as missing and gives the dash.
        return facts.width.value_or(0) != 0 && facts.height
                   ? SessionText::FrameSize.arg(*facts.width).arg(*facts.height)
                   : SessionText::Dash;
    case ColSize:
        return row.item.probe ? format_size(facts.size) : format_size(std::nullopt);
    case ColStatus:
        return status_cell(row.state).text;
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{SessionText::ColumnName, SessionText::ColumnDuration,
                                     SessionText::ColumnResolution, SessionText::ColumnSize,
                                     SessionText::ColumnStatus};
    // value() gives an empty string for a section outside the five columns, where operator[] would
    // assert.
    return headers.value(section);
}

QList<BatchItem> FileListModel::items() const
{
    QList<BatchItem> result;
    result.reserve(m_rows.size());
    for (const Row &row : m_rows)
        result << row.item;
    return result;
}

// Relies on the ids ascending with the rows. With ids 1, 3 and 4 left, a search for 2 stops at the
// row of 3, the ids differ, and the answer is -1.
int FileListModel::row_of(ItemId id) const
{
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), id,
                                     [](const Row &row, ItemId wanted) { return row.item.id < wanted; });
    return it != m_rows.cend() && it->item.id == id ? int(it - m_rows.cbegin()) : -1;
}

void FileListModel::append(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const int first = int(m_rows.size());
    // Qt takes the last row as inclusive: two paths added to three rows announce rows 3 to 4. No
    // paths would give a last row before the first, hence the early return above.
    beginInsertRows({}, first, first + int(paths.size()) - 1);
    m_rows.reserve(m_rows.size() + paths.size());
    const PathFlavor flavor = native_path_flavor();
    for (const QString &path : paths) {
        // The counter only moves forward, so a late answer for a removed item can never land on a
        // newer one.
        m_rows << Row{list_item(m_nextId++, path, flavor), false, {}};
    }
    endInsertRows();
}

void FileListModel::set_probe_result(int row, const std::optional<ProbeResult> &result)
{
    Row &entry = m_rows[row];
    entry.probed = true;
    entry.item.probe = result;
    // Only rows not yet readable are probed, and no run holds them: their status is
    // theirs to set.
    entry.state = {};
    entry.state.phase = entry.item.readable() ? ItemPhase::Waiting : ItemPhase::Unreadable;
    emit dataChanged(index(row, ColDuration), index(row, ColStatus));
}

// The state is stored in any case, but the view is told only when the cell's text or tone differs,
// so frequent updates that look the same cost no repaint.
void FileListModel::set_state(int row, const ItemState &state)
{
    Row &entry = m_rows[row];
    const StatusCell before = status_cell(entry.state);
    entry.state = state;
    const StatusCell after = status_cell(entry.state);
    if (before.text == after.text && before.tone == after.tone)
        return;
    const QModelIndex cell = index(row, ColStatus);
    emit dataChanged(cell, cell);
}

// The pointer leads into m_rows and is good only until the rows next change; copy the state to
// keep it longer.
const ItemState *FileListModel::failed_state(int row) const
{
    const ItemState &state = m_rows[row].state;
    return state.phase == ItemPhase::Failed || state.phase == ItemPhase::Cancelled ? &state : nullptr;
}

// Only the states are replaced; the probe's facts stay, so no file has to be read again.
void FileListModel::reset_statuses()
{
    if (m_rows.isEmpty())
        return;
    for (Row &row : m_rows)
        row.state = {};
    emit dataChanged(index(0, ColStatus), index(int(m_rows.size()) - 1, ColStatus));
}

// Takes the rows in any order, with duplicates, but each must exist. Rows 2, 5, 3, 3 become 5, 3,
// 2: row 5 goes first, then 2 to 3 as one block. Going upwards keeps the smaller row numbers still
// to come correct.
void FileListModel::remove_rows(QList<int> rows)
{
    // From the bottom up, a run of neighbouring rows at a time.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        const int last = rows[i];
        int first = last;
        // The increment also moves the outer loop on, which is why that loop has no step of its
        // own.
        while (++i < rows.size() && rows[i] == first - 1)
            first = rows[i];
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }
}

// m_nextId is not reset, so ids stay unique across emptied lists.
void FileListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}
