#pragma once

#include "ClientRecords.h"

#include <QAbstractTableModel>
#include <QList>

// The active device events of one event category, newest first, for one tab
// of the event lists: an occurring event adds a row, its restore event or a
// reset of its controller removes it.
class QDeviceEventModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit QDeviceEventModel(QObject *parent = nullptr);
    QDeviceEventModel(const QList<DeviceEvent> &events, QObject *parent = nullptr);

    static constexpr int ColumnCount = 6;
    // Events of this type are taken by every model (the lists show them with
    // category 8).
    static constexpr int SharedEventType = 18;

    void setEventType(int eventType) { m_nEventType = eventType; }
    int eventType() const { return m_nEventType; }
    int eventCount() const { return m_listEvents.size(); }
    void addEvent(const DeviceEvent &event);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The texts of column 2: the code, or the range "first至last".
    static QString codeText(const DeviceEvent &event);
    // Whether a restore event clears a row of its own controller: a range
    // every row inside it, a pattern every row it matches, otherwise a row of
    // the same device (DeviceEvent::deviceKey).
    static bool restoreClears(const DeviceEvent &restore, const DeviceEvent &event);

public slots:
    // Removes the rows a reset of that source and controller ends
    // (DeviceEvent::isResetBy), every row for 0 and 0.
    void onReset(int source = 0, int controller = 0);

private:
    QString stateText(qint32 eventCode) const;
    QVariant cellText(const DeviceEvent &event, int column) const;
    QList<int> rowsClearedBy(const DeviceEvent &restore) const;
    void removeRowsOneByOne(const QList<int> &rows);

    int m_nEventType = 100;
    QList<DeviceEvent> m_listEvents;
};
