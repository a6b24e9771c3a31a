#pragma once

#include "list/batch_item.h"
#include "probe.h"
#include "failure_details.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

// The files of the list, one row each: name, duration, frame size, file size and a
// status cell. The status cell's colour is given as a tone, for the view to paint.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColName, ColDuration, ColResolution, ColSize, ColStatus, ColumnCount };
    enum class Tone { Plain, Working, Done, Failed };
    // The Tone of a status cell, as an int.
    static constexpr int ToneRole = Qt::UserRole + 1;
    using ItemId = ::ItemId;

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
    void set_status(int row, const QString &text, Tone tone = Tone::Plain);
    const QString &status(int row) const { return m_rows[row].status; }
    // Converted by the last run, with or without a note.
    bool finished(int row) const { return m_rows[row].tone == Tone::Done; }
    // What the last run left of a failed row; null when it has none.
    void set_failure(int row, const FailureDetails &details);
    const FailureDetails *failure(int row) const;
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
        QString status;
        Tone tone = Tone::Plain;
        std::optional<FailureDetails> failure;
    };

    QVariant display(const Row &row, int column) const;

    QList<Row> m_rows; // ids ascend with the rows
    ItemId m_nextId = 1;
};
