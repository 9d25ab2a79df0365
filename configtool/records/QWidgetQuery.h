#pragma once

#include "QWidgetQueryBase.h"

// The record query window of KorSeries projects: fire, supervisory and fault
// tabs, and a tab of any type (or the revision log) from the selector.
class QWidgetQuery : public QWidgetQueryBase
{
    Q_OBJECT

public:
    explicit QWidgetQuery(QWidget *parent);

public slots:
    void on_btnSearchInfo_clicked() override;
    void slotTabLogSelectChanged(int index) override;
    void on_btnUpLoad_clicked() {}

protected:
    QString recordStatement(int recordType, QVariantList *values) override;
    QStringList recordHeaders() const override;
};
