#pragma once

#include "CEditDelegate.h"

#include <QStringList>

// The option columns of the zone table (sounder, PAS, resound mode): a fixed
// list per kind whose first character is the stored code.
class ZoneDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    // kind 0 sounder (and walk test), 1 PAS, 2 resound; any other: no entries.
    ZoneDelegate(QObject *view, int kind);

    static QStringList optionsOfKind(int kind);
    QStringList entries() const { return m_listOptions; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_listOptions;
};
