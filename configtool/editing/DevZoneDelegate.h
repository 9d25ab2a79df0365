#pragma once

#include "CEditDelegate.h"

#include <QHash>
#include <QStringList>

class QTableView;

// The zone of a device, panel key or alarm-display range, chosen from the
// zones of the project database.  Mode 0 shows "description(number)" and
// reports the bare zone number; mode 3 starts with "全部"; other modes show
// bare numbers after an empty entry.
class DevZoneDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    DevZoneDelegate(QTableView *view, QObject *manager, int mode);

    QStringList entries() const { return m_listZones; }
    int mode() const { return m_nMode; }
    // The value the manager receives for a chosen entry text.
    QString reportValue(const QString &text) const;
    // The entry a chosen or typed text stands for; known false when the
    // text names no zone of the project.
    QString entryOf(const QString &typed, bool *known) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    void loadZones();
    QString firstEntry() const;

    int m_nMode;
    int m_nZoneLimit = 0;
    QStringList m_listZones;
    QHash<QString, QString> m_hashZoneNumbers;
    // The entry of each zone number.
    QHash<QString, QString> m_hashEntries;
};
