#pragma once

#include "CManager.h"
#include "CPanelView.h"

#include <QItemDelegate>
#include <QItemSelectionModel>
#include <QPointer>
#include <QVariant>

class QAction;

// The nodes of one network card: shows the network-node manager's grid,
// installs the column editors and links them to the manager, and offers
// increase, decrease and clear over the selected cells in its context menu.
class CNetNodeView_KorController : public CPanelView
{
    Q_OBJECT

public:
    enum FillMode { FillIncrease = 0, FillDecrease = 1, FillClear = 2 };

    explicit CNetNodeView_KorController(QWidget *mainWindow = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;

    // The actions the context menu offers for the current cell and selection;
    // nullptr stands for a separator.
    QList<QAction *> menuActions() const;
    // Rewrites the selected cells and hands each one to the manager.
    void fillSelection(int mode, CManager *manager, QWidget *view, int kind, bool zoneColumn);

    QItemDelegate *columnEditor(int column) const;

signals:
    void sendUpdate(QString text, int first, int count, int column);
    void sendEvent(QVariant event);
    void sendBeforeUpdate(int row, int column, int count);

public slots:
    void slotIncrease();
    void slotDecrease();
    void slotClear();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int selectionLimit() const;
    void report(const QModelIndex &cell, const QString &text);
    static QString steppedNumber(const QString &text, int width, int step, int lowest);
    static QString zoneOf(const QString &cellText);

    QWidget *m_pMainWindow = nullptr;
    QPointer<CManager> m_pManager;
    QPointer<QItemDelegate> m_pZoneEditor;
    QList<QPointer<QItemDelegate>> m_editors;   // by column 0..6
    QPointer<QAbstractItemDelegate> m_pReadOnly;   // columns 0 and 1
    QPointer<QItemSelectionModel> m_pSelection;
    QAction *m_pIncrease = nullptr;
    QAction *m_pDecrease = nullptr;
    QAction *m_pClear = nullptr;
};
