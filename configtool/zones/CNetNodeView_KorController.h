#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QPointer>

class QAction;

// The nodes of one network card: shows the network-node manager's grid,
// installs the column editors and links them to the manager, and offers
// increase, decrease and clear over the selected cells in its context menu.
class CNetNodeView_KorController : public CPanelView
{
    Q_OBJECT

public:
    explicit CNetNodeView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;

    // The actions the context menu offers for the current cell and selection.
    QList<QAction *> menuActions() const override;

    QItemDelegate *columnEditor(int column) const;

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();

private:
    int selectionLimit() const;
    // The node table counts from the current cell, in row order: zone cells
    // by the number in their brackets, zone-local numbers with two digits.
    void fillNodes(int mode, CManager *manager, bool zoneColumn);
    void report(const QModelIndex &cell, const QString &text);
    static QString steppedNumber(const QString &text, int width, int step, int lowest);
    static QString zoneOf(const QString &cellText);

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<QItemDelegate> m_pZoneEditor;
    QList<QPointer<QItemDelegate>> m_editors;   // by column 0..6
    QPointer<QAbstractItemDelegate> m_pReadOnly;   // columns 0 and 1
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;
};
