#pragma once

#include "CPanelView.h"

// The read-only table of the project's controllers shown for the project
// node of the tree.
class ProjectView : public CPanelView
{
    Q_OBJECT

public:
    explicit ProjectView(QWidget *parent = nullptr);

    void connectManager(QAbstractItemModel *model) override;
};
