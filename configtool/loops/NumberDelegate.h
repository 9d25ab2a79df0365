#pragma once

#include "CManager.h"

#include <QHash>
#include <QItemDelegate>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QProject;

// The count column of a controller's panel-group table (direct-control,
// hand-key or bus control, display or broadcast panels, network nodes).  A
// picked count becomes add or remove records for the missing or surplus
// panels; the tree view hands them to the controller's managers, which write
// the rows.  The delegate itself only reads PanelInfo.
class NumberDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    NumberDelegate(QObject *view, int rowKind, QProject *project);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    void setItems(int controllerId, const QString &modelName, int rowKind);
    QStringList choices(int rowKind) const { return m_hashChoices.value(rowKind); }
    void applyCount(const QString &text, const QPersistentModelIndex &index);
    bool isNumberFree(int rowKind, int number) const;
    // The PanelInfo type of the panels a row kind counts; 0 for other kinds.
    static int panelType(int rowKind, int controllerType);

signals:
    void getEmit(QString, QModelIndex);
    void sendBranchType(QVariant);
    void sendrefresh();
    void delTreeNode(int, eumBranchType, int, int, int);

public slots:
    void commitAndCloseEditor(QString text);
    void receiveDevType(QString text);
    void getArg(QString text, QModelIndex index);
    void receiveLoopType(QString text);

private:
    int rowKindOf(const QModelIndex &index) const;
    QString panelWord(int rowKind) const;
    // The numbers of the group's panels in ascending order; false when
    // PanelInfo cannot be read.
    bool panelNumbers(int rowKind, QList<int> *numbers) const;
    void addPanels(const CEvent &base, const QList<int> &numbers, int wanted);
    void removePanels(const CEvent &base, int rowKind, const QList<int> &numbers, int wanted);
    // Defined keys and LEDs of the controller's hand-key panel; -1 when unread.
    int definedHandKeys(int panelNo) const;
    // Whether the panels may go with their definitions (asks when they have any).
    bool mayRemovePanels(int rowKind, const QList<int> &removed) const;

    QAbstractItemView *m_pView = nullptr;
    qint32 m_nRowKind = 0;
    QHash<int, QStringList> m_hashChoices;
    QString m_strPendingText;
    QModelIndex m_pendingIndex;
    QString m_strLoopType;
    QProject *m_pProject = nullptr;
    QString m_strModelName;
    qint32 m_nControllerId = 0;
};
