/*
 * Declares a delegate that overrides the three editing steps, open, fill and write back, on top of
 * CEditDelegate.
 */
#pragma once

#include "CEditDelegate.h"

// The registration column: shows "已注册"/"未注册", reports "1"/"0".
class IsOnLineDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    // The view is handed to the base class as both of its arguments.
    explicit IsOnLineDelegate(QObject *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
