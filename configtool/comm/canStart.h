#pragma once

#include <QItemDelegate>
#include <QPointer>
#include <QTableWidget>

// Combo box ("" or "1") for column 4 of a table widget: a choice fills every
// selected cell of that column at once.  Given anything but a table widget
// it edits nothing.
class canStart : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int column = 4;

    explicit canStart(QObject *table);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

public slots:
    void process(QString text);

private:
    QModelIndexList selectedInColumn() const;

    QPointer<QTableWidget> m_table;
};
