#pragma once

#include "CManager.h"
#include "CRowUndo.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QStandardItemModel>

class QSortFilterProxyModel;
class QStandardItemModel;

// The network nodes of one controller: one DeviceInfo row of type 4 per node
// of each network card, shown as a seven-column grid per card, edited with a
// delayed save and undo, downloaded as records 115 and filled from uploads.
class CManagerNetNode : public CManager
{
public:
    explicit CManagerNetNode(int controllerId);
    ~CManagerNetNode() override;

    void loadTree() override;
    void addItem(CEvent event) override;
    void deleteItem(int number) override;
    bool submitModel() override;
    bool undo() override;
    bool acceptRecord(uchar loopId) override;
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int cardNo, int controllerId) override;
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice device) override;

    void DataSubmit() override;
    void receiveData(QVariant device) override;
    void beforeUpdate(int row, int column, int count) override;
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    int controllerId() const { return m_nControllerId; }
    int currentCard() const { return m_nCurrentCard; }
    int rowCount() const { return m_nRowCount; }
    QStandardItemModel *gridModel() const { return m_pGrid; }
    QSqlTableModel *currentModel() const { return m_pModel; }
    QSqlTableModel *registeredModel(int cardNo) const { return m_hashRegistered.value(cardNo); }
    int saveTimerId() const { return quietSaveTimerId(); }

    // Node rows per card: for the grid, and for the rows a new card gets.
    enum RowUse { ShownRows, MadeRows };
    static int nodeRows(int family, int netnodeInPanel, RowUse use);

protected:
    bool takesUpload(const CEvent &event) const override { return event.m_uchKind == BranchNetNode; }

private:
    QString undoScope() const;
    QSqlTableModel *cardModel(int cardNo) const;
    // The rows of a card: the ones its grid reads, else those its add request filed.
    QSqlTableModel *modelOfCard(int cardNo) const;
    QString controllerName() const;
    int rowsFor(RowUse use);
    void makeNodeRows(int cardNo);
    void writeGridRow(int row, const QSqlRecord &record);
    void setDeviceTypeCell(int row, int code);
    static QString zoneCell(const QString &zone);
    static QString zoneDescription(const QString &zone);
    static QString fieldOfColumn(int column);
    static QString defaultDeviceType();

    int m_nControllerId = 0;
    int m_nKind = BranchNetNode;
    QHash<int, QSqlTableModel *> m_hashRegistered;
    // Cards that took uploaded records while another card is on show; saved with the next quiet save.
    QSet<QSqlTableModel *> m_setUploadedCards;
    int m_nCurrentCard = 0;
    CRowUndo m_undo;
    int m_nRowCount = 0;
    QPointer<QStandardItemModel> m_pGrid;
    QPointer<QSortFilterProxyModel> m_pProxy;
};
