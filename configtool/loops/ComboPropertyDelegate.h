#pragma once

#include "CRowRuns.h"

#include <QItemDelegate>
#include <QList>
#include <QModelIndexList>

class QTableView;

// What the option-column editors of the device and multi-line output tables
// share: a combo of option texts over the cell, the view's selection a choice
// applies to, and the update it ends in. setModelData hands the update over
// through getEmit/getArg, one emit per run of rows the manager may store as
// (first row, count); once the combo has committed, commitAndReport reports
// each run as sendBeforeUpdate followed by sendUpdate.
class ComboPropertyDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    bool eventFilter(QObject *object, QEvent *event) override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void sendUpdate(QString, int, int, int);
    void sendBeforeUpdate(int, int, int);
    void getEmit(QString, int, int, int);

public slots:
    virtual void getArg(QString text, int row, int count, int column);

protected:
    explicit ComboPropertyDelegate(QObject *view);

    // The selected cells of the view; the edited cell alone when none is selected.
    QModelIndexList selectedCells(const QModelIndex &edited) const;
    // From a slot the editor's combo calls: hands its choice to setModelData.
    void commitSendingCombo();
    void emitUpdate(const QString &text, int row, int count, int column);
    // Commits the sending combo and reports the runs its setModelData handed over.
    void commitAndReport();

    QString m_strPendingText;
    qint32 m_nPendingRow = 0;
    qint32 m_nPendingCount = 0;
    qint32 m_nPendingColumn = 0;
    QList<RowRun> m_listPendingRuns;

private:
    QTableView *m_pView = nullptr;
};
