#pragma once

#include "item_state.h"
#include "list/batch_item.h"
#include "media/probe.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

// The files of the list, one row each: name, duration, frame size, file size and a
// status cell made from the item's state. The status cell's colour is given as a tone,
// for the view to paint.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColName, ColDuration, ColResolution, ColSize, ColStatus, ColumnCount };
    // The CellTone of a status cell, as an int.
    static constexpr int ToneRole = Qt::UserRole + 1;

    explicit FileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const BatchItem &item(int row) const { return m_rows[row].item; }
    QList<BatchItem> items() const;
    ItemId id_at(int row) const { return m_rows[row].item.id; }
    // The row that holds the item, or -1 when it is no longer listed.
    int row_of(ItemId id) const;

    // Appends one unprobed row per path, at the end.
    void append(const QStringList &paths);
    // A probe's answer. Nothing, or an answer of neither a duration nor a stream of
    // picture or sound, marks the row unreadable.
    void set_probe_result(int row, const std::optional<ProbeResult> &result);
    // Probed, and still not readable.
    bool unreadable(int row) const { return m_rows[row].probed && !m_rows[row].item.readable(); }
    void set_state(int row, const ItemState &state);
    const ItemState &state(int row) const { return m_rows[row].state; }
    // The status cell's text.
    QString status(int row) const { return status_cell(m_rows[row].state).text; }
    // Converted by the last run, with or without a note.
    bool finished(int row) const { return m_rows[row].state.phase == ItemPhase::Done; }
    // What the last run left of a failed or cancelled row; null when it has none.
    const ItemState *failed_state(int row) const;
    // Every status cell back to waiting, and the failures of an earlier run forgotten.
    void reset_statuses();
    // Removes the rows; the others keep their ids.
    void remove_rows(QList<int> rows);
    void clear();

private:
    struct Row
    {
        BatchItem item;
        bool probed = false; // a probe has answered at least once
        ItemState state;
    };

    QVariant display(const Row &row, int column) const;

    QList<Row> m_rows; // ids ascend with the rows
    ItemId m_nextId = 1;
};
