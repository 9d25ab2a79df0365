#pragma once

#include <QStandardItemModel>

// The item model under the definition tables: the device-type column of a
// table shows the symbol of the type whose number begins the cell's text.
// The kind of the table decides the column: 3 hand-key panels (column 2,
// unless flag is set), 10 zones (none), 23 KorSeries loop devices (column 3),
// every other kind column 4.
class modeDevice : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit modeDevice(int kind, QObject *parent = nullptr, int flag = 0);

    int kind() const { return m_nKind; }
    // The column that carries symbols; -1 for none.
    int symbolColumn() const;
    // The symbol file for a cell text; empty for no symbol.
    QString symbolFile(const QString &cellText) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_nKind;
    int m_nFlag;
};
