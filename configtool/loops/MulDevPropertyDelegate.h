#pragma once

#include "CRowRuns.h"

#include <QItemDelegate>
#include <QList>
#include <QStringList>

class QTableView;

// The common editor of the two option columns of a multi-line panel's
// outputs: output property (column 5) and line check (column 6).  A choice
// goes into every selected cell of the column; the manager then gets, per
// run of adjacent rows, the pair "output property&line check" it splits into
// config3 and config4.
class MulDevPropertyDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // The column of the start device type ("NNN-name").
    static constexpr int typeColumn = 4;

    bool eventFilter(QObject *object, QEvent *event) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void sendUpdate(QString, int, int, int);
    void sendBeforeUpdate(int, int, int);
    void getEmit(QString, int, int, int);

public slots:
    void commitAndCloseEditor(QString text);
    void getArg(QString text, int row, int count, int column);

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
    void emitUpdate(const QString &text, int row, int count, int column);

    QTableView *m_pView = nullptr;
    Member m_member;
    QString m_strPendingText;
    qint32 m_nPendingRow = 0;
    qint32 m_nPendingCount = 0;
    qint32 m_nPendingColumn = 0;
    QList<RowRun> m_listPendingRuns;
};
