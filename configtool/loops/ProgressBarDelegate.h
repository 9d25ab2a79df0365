#pragma once

#include <QItemDelegate>

// The detector dirtiness column of a loop's device table: a bar from 0 to
// 100 for the device types that report the value, the plain number for the
// others; the column cannot be edited.
class ProgressBarDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int typeColumn = 4;
    static constexpr int dirtinessColumn = 12;

    explicit ProgressBarDelegate(QObject *parent);
    ~ProgressBarDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // The editor stays empty and writes nothing: the value comes from the controller.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    // Whether the cell is drawn as a bar in a project of the controller type.
    static bool drawsBar(int controllerType, const QModelIndex &index);

private:
    int m_nControllerType = 0;
};
