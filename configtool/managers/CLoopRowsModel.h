#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QVector>

// The rows of one loop.  Its save writes each edited row through one
// prepared statement per set of changed columns, keyed by the row's id: the
// table model's own submit looks every row up anew in its whole edit cache
// and copies each row's record twice, which makes a save of a long loop
// quadratic.  Rows inserted or removed in the model, and every other path
// (revert, the model's own submit), stay the model's own.
class CLoopRowsModel : public QSqlTableModel
{
public:
    explicit CLoopRowsModel(QObject *parent);

    // Saves a loop model's edits: the fast path for a loop-rows model, the
    // table model's own submit for any other.
    static bool submitRows(QSqlTableModel *model);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool select() override;
    void revertRow(int row) override;
    void clear() override;

    bool submitEdits();

private:
    QSqlQuery &preparedUpdate(QHash<QString, QSqlQuery> *statements, const QVector<int> &changed, int idColumn);

    // The columns set in each row since the last select, one bit each: the
    // edit cache itself can only be asked cell by cell.
    QHash<int, quint64> m_edited;
    // Rows added or removed, or a column the bits cannot hold.
    bool m_bUntracked = false;
};
