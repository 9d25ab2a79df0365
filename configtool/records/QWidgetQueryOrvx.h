#pragma once

#include "QWidgetQueryBase.h"

// The record query window of Orvx-series projects: six tabs of record type
// groups; its search applies the date range to the records.
class QWidgetQueryOrvx : public QWidgetQueryBase
{
    Q_OBJECT

public:
    explicit QWidgetQueryOrvx(QWidget *parent);

    // The pseudo type of the action-point group (types 8, 6 and 7).
    static constexpr int ActionPoints = 99;

    bool noDateRange() const { return m_bNoDateRange; }

public slots:
    void on_btnSearchInfo_clicked() override;
    void slotTabLogSelectChanged(int index) override;
    void on_btnPrint_clicked() {}
    void on_btnCancel_clicked() {}

protected:
    QString recordStatement(int recordType, QVariantList *values) override;
    QStringList recordHeaders() const override;
    void finishRecordColumns() override;

private:
    int typeOfTab(int index) const;

    bool m_bNoDateRange = true;
};
