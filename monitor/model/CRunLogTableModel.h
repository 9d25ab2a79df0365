#pragma once

#include <QSqlTableModel>

// The run log's table as a person reads it: the stored Chinese kind and
// content words are shown in the interface's language; the rows themselves
// (and what the server's remote query reads) keep them as stored.
class CRunLogTableModel : public QSqlTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, ActionColumn, TimeColumn, ContentColumn, ControllerColumn, UserColumn, SubsystemColumn };

    CRunLogTableModel(QObject *parent, const QSqlDatabase &database);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
