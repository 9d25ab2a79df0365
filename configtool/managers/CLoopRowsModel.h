#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QVector>

#include <utility>

// The rows of one loop.  Edits of stored rows are kept by the model itself,
// cell by cell, not in the table model's edit cache: that cache holds two
// copies of the whole record of every edited row, and dropping them after
// the save of a long loop cost more than writing the rows.  The save writes
// each edited row through one prepared statement per set of changed
// columns, keyed by the row's id.  Rows inserted or removed in the model
// hand every kept edit over to the table model, whose own submit then saves
// them all until the rows are read again.
//
// isDirty(), setRecord() and submitAll() of the table model are not virtual
// and see nothing of the kept edits: a caller holding the plain table model
// goes through the static helpers below.
class CLoopRowsModel : public QSqlTableModel
{
public:
    explicit CLoopRowsModel(QObject *parent);

    // Saves a loop model's edits: the fast path for a loop-rows model, the
    // table model's own submit for any other.
    static bool submitRows(QSqlTableModel *model);
    // Whether the model holds edits not yet saved, for any table model.
    static bool hasEdits(const QSqlTableModel *model);
    // Writes the record's fields marked for writing into the row; the table
    // model's setRecord() for any other model.
    static bool setRow(QSqlTableModel *model, int row, const QSqlRecord &record);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool select() override;
    bool selectRow(int row) override;
    void revertRow(int row) override;
    void clear() override;
    void setEditStrategy(EditStrategy strategy) override;

    bool isDirty() const;
    bool isDirty(const QModelIndex &index) const;
    bool setRecordFields(int row, const QSqlRecord &record);
    bool submitEdits();

private:
    // The edited columns of one row and their values, in column order.
    using RowEdits = QVector<std::pair<int, QVariant>>;

    const QVariant *editOf(int row, int column) const;
    bool keepsEdits() const;
    void handOverEdits();
    QSqlQuery &preparedUpdate(QHash<QString, QSqlQuery> *statements, const RowEdits &edits, int idColumn);

    QHash<int, RowEdits> m_edits;
    // Rows were added or removed: every edit is the table model's until the
    // rows are read again.
    bool m_bHandedOver = false;
};
