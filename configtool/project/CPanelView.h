#pragma once

#include <QTableView>

class CManager;
class QAbstractItemModel;

// The table view under every definition view: a view takes the manager it
// edits and the model that manager gives it.
class CPanelView : public QTableView
{
    Q_OBJECT

public:
    explicit CPanelView(QWidget *parent = nullptr);

    virtual void setManager(CManager *manager);
    virtual void connectManager(QAbstractItemModel *model);
};
