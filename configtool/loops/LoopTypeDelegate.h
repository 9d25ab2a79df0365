#pragma once

#include "CManager.h"

#include <QItemDelegate>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QProject;

// The board-kind column of a controller's slot table.  It offers the board
// kinds the series allows in the slot and, when the engineer picks one,
// rewrites the PanelInfo rows of the slot's two loops, the project's slot
// table, and tells the project tree which loop and network-node branches
// come and go.
class LoopTypeDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    LoopTypeDelegate(QObject *parent, int kind, QProject *project);
    ~LoopTypeDelegate() override;

    bool eventFilter(QObject *object, QEvent *event) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The kinds offered in the slot of the position label.
    QStringList choicesFor(const QString &label) const;

signals:
    void sendrefresh();
    void sendBranchType(QVariant var);
    void getEmit(QString value, QString curLoop, QString strOldType);
    void delTreeNode(int ControllerId, eumBranchType branType, int i, int nPanelId, int Type);

public slots:
    void commitAndCloseEditor(QString number);
    void getArg(QString value, QString curLoop, QString strOldType);

private:
    void applySlotKind(const QString &newKind, const QString &rowText);
    void resetLoopRow(int loop, int type);
    void clearSlotRow(int loop, int kind, int value);
    void setSlotRow(int loop, int type, int value);
    QString controllerName() const;
    void addMissingSlotRows(int a, int b);
    bool definedRows(int rowType, const QList<int> &loops, QMap<int, int> *counts) const;
    bool askBeforeLosingSight(const QString &question) const;
    // Whether the card may go: asks when its network node holds definitions.
    bool mayRemoveNetworkCard(int card) const;
    // Whether the loops may leave the tree: asks when they hold defined devices.
    bool mayHideLoops(const QList<int> &loops) const;
    void dropNodeRows(int card) const;
    void dropOrvxNodeRowWithLastCard();
    // The slot cell shows the kind the slot kept.
    void restoreSlotCell(int row);
    bool runUpdate(int type, const QString &name, int loop, int otherType, bool inTransaction) const;

    QString m_strPreviousKind;
    QStringList m_listGeneral;
    QStringList m_listNetworkSlot;
    QStringList m_listExtended;
    int m_nControllerType = 0;
    int m_nSubType = 0;
    int m_nNetworkCardCode = 7;
    QAbstractItemView *m_pView = nullptr;
    QString m_strPendingKind;
    QString m_strPendingRow;
    QProject *m_pProject = nullptr;
    QString m_strModelName;
    quint8 m_uchControllerId = 0;
};
