#pragma once

#include <QItemDelegate>
#include <QPair>
#include <QVector>

class QAbstractItemModel;
class QComboBox;
class QItemSelectionModel;
class QTableView;

// What the editing delegates of the definition tables share: an edit is
// written into every selected cell of the edited column and reported to the
// table's definition manager, first sendBeforeUpdate (so the manager keeps
// the old values for undo), then sendUpdate.
//
// The manager applies a report to rows row .. row + count - 1, so each
// sorted, contiguous run of selected rows is reported on its own: a gapped
// selection never touches the rows in its gaps.  A commit that repeats the
// last one of the same editor (the combo box committed on activation, then
// again as it closes) is neither written nor reported a second time.
class CEditDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // A run of selected rows: first row and number of rows.
    using Run = QPair<int, int>;

    explicit CEditDelegate(QObject *view, QObject *parent = nullptr);

    QTableView *tableView() const { return m_pView; }

    // Sorted runs of the rows whose cell in column is selected.
    static QVector<Run> selectedRuns(const QItemSelectionModel *selection, int column);

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void sendUpdate(QString value, int row, int count, int column);
    void sendBeforeUpdate(int row, int column, int count);

public slots:
    // Commits the editor that sent the change signal.
    virtual void commitAndCloseEditor(QString text);

protected:
    // Writes text into the selected cells of the edited column (the edited
    // cell alone when none of them is selected) and reports value per run.
    // False when this editor already committed the same text.
    bool writeAndReport(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index,
                        const QString &text, const QString &value) const;
    QComboBox *makeCombo(QWidget *parent, const QStringList &entries, bool commitOnActivation) const;
    // Makes the entry of exactly this text current; false (current entry
    // kept) when there is none.
    static bool selectEntry(QComboBox *combo, const QString &text);
    static QString padLeft(const QString &text, int width);
    // Tells the engineer why an edit was not taken, once the editor has
    // closed: a box shown from inside the commit runs a loop of its own, in
    // which the editor would be closed and freed under its own signal.  The
    // commit on Return and the one on the focus the box takes say it once.
    void warnLater(const QString &text) const;

private:
    // Whether every cell of the runs shows the text already.
    static bool showAlready(const QAbstractItemModel *model, const QModelIndex &index, const QVector<Run> &runs,
                            const QString &text);

    QTableView *m_pView;
    mutable bool m_bWarningPending = false;
};
