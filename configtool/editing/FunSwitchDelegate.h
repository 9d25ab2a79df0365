#pragma once

#include <QItemDelegate>
#include <QStringList>

class QTableView;

// A line-check switch ("00-检线关闭"/"01-检线开启") written into the selected
// cells of its column whose rows share the edited row's column 8; the first
// two rows are locked while their column 12 holds 1.
class FunSwitchDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit FunSwitchDelegate(QObject *parent = nullptr);

    QStringList options() const { return m_listOptions; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void sendUpdate(QString value);

public slots:
    void commitAndCloseEditor(QString text);

private:
    static bool isLocked(const QModelIndex &index);

    QTableView *m_pView;
    QStringList m_listOptions;
};
