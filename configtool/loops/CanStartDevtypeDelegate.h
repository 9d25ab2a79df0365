#pragma once

#include "CRowRuns.h"

#include <QItemDelegate>
#include <QMap>
#include <QStringList>

class QAbstractItemView;

// The start-device-type column of a multi-line panel's table: offers, with
// their icons, the device types of the settings that an output may start.
class CanStartDevtypeDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit CanStartDevtypeDelegate(QObject *view);
    ~CanStartDevtypeDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QStringList itemTexts() const { return m_listItems; }
    // "NNN-name" of a device type: the id zero-padded to three digits.
    static QString itemText(int id, const QString &name);

signals:
    void sendUpdate(QString strValue, int row0, int row1, int col);
    void sendBeforeUpdate(int row, int col, int count);
    void getEmit(QString value, int firstRow, int count, int column);

public slots:
    void commitAndCloseEditor(QString number);
    void getArg(QString value, int firstRow, int count, int column);

private:
    QStringList m_listItems;
    QMap<QString, QString> m_mapIconPaths;
    QAbstractItemView *m_pView = nullptr;
    QString m_strPendingText;
    int m_nFirstRow = 0;
    int m_nCount = 0;
    int m_nColumn = 0;
    // Runs of the selected rows the last getEmit announced.
    QList<RowRun> m_listPendingRuns;
};
