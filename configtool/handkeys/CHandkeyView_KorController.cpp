#include "CHandkeyView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CPanelFill.h"
#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "ItemSelectionModel.h"
#include "NoEditDelegate.h"
#include "ZoneLocalNoDelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int kKindHandKey = 3;

} // namespace

CHandkeyView_KorController::CHandkeyView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow), m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CHandkeyView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CHandkeyView_KorController::slotDecrease);
}

void CHandkeyView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, kKindHandKey);
}

void CHandkeyView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    // Editors of an earlier panel go with their links; the zone editor is setManager's.
    for (const QPointer<QObject> &editor : qAsConst(m_editors))
        delete editor.data();
    auto *readOnly = new NoEditDelegate(this);
    auto *type = new DevtypeDelegate(this, kKindHandKey);
    auto *device = new ZoneLocalNoDelegate(this, kKindHandKey);
    m_editors = {readOnly, type, device};
    setItemDelegateForColumn(0, readOnly);
    setItemDelegateForColumn(1, readOnly);
    setItemDelegateForColumn(2, type);
    setItemDelegateForColumn(3, m_pZoneEditor);
    setItemDelegateForColumn(4, device);
    setItemDelegateForColumn(5, m_pZoneEditor);
    setItemDelegateForColumn(6, device);
    const QList<int> widths{50, 50, 200, 220, 100, 220, 100};
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);

    const QPointer<QItemSelectionModel> installed = selectionModel();
    const QPointer<QItemSelectionModel> earlier = m_pSelection;
    m_pSelection = new ItemSelectionModel(model);
    setSelectionModel(m_pSelection);
    for (QItemSelectionModel *gone : {installed.data(), earlier.data()}) {
        if (gone && gone != m_pSelection)
            gone->deleteLater();
    }
    setEditTriggers(QAbstractItemView::DoubleClicked);

    if (!m_pManager)
        return;
    if (m_pMainWindow && m_pMainWindow->metaObject()->indexOfSlot("receiveUnDoEvent(bool)") >= 0)
        connect(m_pManager, SIGNAL(sendUnDoEvent(bool)), m_pMainWindow, SLOT(receiveUnDoEvent(bool)),
                Qt::UniqueConnection);
    for (QObject *editor : {static_cast<QObject *>(type), static_cast<QObject *>(m_pZoneEditor.data()),
                            static_cast<QObject *>(device)}) {
        if (!editor)
            continue;
        connect(editor, SIGNAL(sendUpdate(QString,int,int,int)), m_pManager, SLOT(receiveUpdate(QString,int,int,int)),
                Qt::UniqueConnection);
        connect(editor, SIGNAL(sendBeforeUpdate(int,int,int)), m_pManager, SLOT(beforeUpdate(int,int,int)),
                Qt::UniqueConnection);
    }
}

int CHandkeyView_KorController::selectionLimit() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    query.addBindValue(static_cast<int>(CGlobal::instance()->selectedControllerId()));
    const QString name = query.exec() && query.next() ? query.value(0).toString() : QString();
    return CConfig::instance()->controllerTypeEntry(name).handKeyInPanel;
}

QList<QAction *> CHandkeyView_KorController::menuActions() const
{
    const QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    const int column = currentIndex().column();
    const bool sameColumn = std::all_of(cells.cbegin(), cells.cend(),
                                        [column](const QModelIndex &c) { return c.column() == column; });
    if (column < 3 || column > 6 || cells.size() > selectionLimit() || !sameColumn)
        return {};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr};
}

void CHandkeyView_KorController::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    for (QAction *action : menuActions()) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(event->globalPos());
}

void CHandkeyView_KorController::slotIncrease()
{
    fillSelection(FillIncrease);
}

void CHandkeyView_KorController::slotDecrease()
{
    fillSelection(FillDecrease);
}

void CHandkeyView_KorController::fillSelection(int mode)
{
    CPanelFill::fill(this, m_pManager, mode);
}
