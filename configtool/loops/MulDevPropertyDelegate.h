#pragma once

#include "CRowRuns.h"
#include "ComboPropertyDelegate.h"

#include <QList>
#include <QStringList>

// The common editor of the two option columns of a multi-line panel's
// outputs: output property (column 5) and line check (column 6).  A choice
// goes into every selected cell of the column; the manager then gets, per
// run of adjacent rows, the pair "output property&line check" it splits into
// config3 and config4.
class MulDevPropertyDelegate : public ComboPropertyDelegate
{
    Q_OBJECT

public:
    // The column of the start device type ("NNN-name").
    static constexpr int typeColumn = 4;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

public slots:
    void commitAndCloseEditor(QString text);

protected:
    // What sets one member of the family apart from the other.
    struct Member
    {
        bool lineCheck;     // false: output property list, true: line-check list
        int partnerColumn;
        int group;          // the editor group CGlobal::propertyOptionIndex takes
    };

    MulDevPropertyDelegate(QObject *view, const Member &member);

private:
    QStringList *optionList() const;
    // The pair of option values of one row once the choice is in its cell.
    QString pairOfRow(const QAbstractItemModel *model, int row, const QString &typeCode,
                      int chosen) const;

    Member m_member;
};
