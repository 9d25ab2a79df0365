#pragma once

#include "CPanelView.h"

#include <QPointer>

// A definition view that shows its manager's rows as they are: the table of
// a tree node kind whose own editing view the tool does not have.
class CPlainDefinitionView : public CPanelView
{
    Q_OBJECT

public:
    explicit CPlainDefinitionView(QWidget *parent = nullptr);

    void setManager(CManager *manager) override;
    void connectManager(QAbstractItemModel *model) override;
    CManager *manager() const;

private:
    QPointer<QObject> m_pManager;
};
