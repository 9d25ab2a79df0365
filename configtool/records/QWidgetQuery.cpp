/*
 * Fills the shared query window for one controller series: four tabs, a type selector that ends in
 * the revision log, and a record statement chosen by type. A tab change or the search button picks
 * a record type and hands it to showRecords, which calls back recordStatement and recordHeaders.
 * On the last tab the selector's index decides.
 */
#include "QWidgetQuery.h"

#include "QComboBoxEx.h"

#include <QGroupBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

QWidgetQueryBase::Series korSeries()
{
    QList<int> types;
    // Types 1 to 18 follow "全部" at index 0, so a selector index is also its record type: index 7
    // means type 7. The revision entry then lands on 19, so kRevisionEntry must move with this
    // range.
    for (int type = 1; type <= 18; ++type)
        types << type;
    return {"QWidgetQuery",
            {QWidgetQuery::tr("  火 警  "), QWidgetQuery::tr(" 监 管 "), QWidgetQuery::tr(" 故 障 "),
             QWidgetQuery::tr(" 全部 ")},
            QStringLiteral("QTabWidget::pane{border:none;}QTabWidget::tab-bar{alignment:left;}"
                           "QTabBar::tab{background:transparent;color:blue;min-width:100px;min-height:40px;}"
                           "QTabBar::tab:hover{background:rgb(255, 255, 255, 100);}"
                           "QTabBar::tab:selected{border-color: white;background:white;color:green;}"),
            15,
            types,
            true,
            QWidgetQuery::tr("信息总量"),
            QWidgetQuery::tr("下载失败！"),
            250,
            3};
}

// Selector index of the revision log ("调试").
constexpr int kRevisionEntry = 19;

} // namespace

QWidgetQuery::QWidgetQuery(QWidget *parent)
    : QWidgetQueryBase(parent, korSeries())
{
    btnHidden->hide();
    initSearchPanel();
    initLayout();
    placeWidgets();
}

QString QWidgetQuery::recordStatement(int recordType, QVariantList *values)
{
    QString statement = QStringLiteral("select ShowTime,RecordType,OccurTime,RecordName,DeviceNumber,"
                                       "DeviceType,Content,controllerid from recordinfo ");
    // Type 1 takes in type 10 and binds nothing; type 0 adds no condition. The or stands without
    // brackets because only the order clause follows.
    if (recordType == 1) {
        statement += QStringLiteral("where RecordType=1 or RecordType=10");
    } else if (recordType >= 1) {
        statement += QStringLiteral("where RecordType=?");
        values->append(recordType);
    }
    return statement + QStringLiteral(" order by OccurTime desc");
}

QStringList QWidgetQuery::recordHeaders() const
{
    return {tr("时间"), QString(), QString(), tr("信息类型"), tr("设备编码"), tr("设备类型"), tr("内容"),
            tr("控制器号")};
}

void QWidgetQuery::slotTabLogSelectChanged(int index)
{
    switch (index) {
    case 0: showRecords(1); break;
    case 1: showRecords(2); break;
    case 2: showRecords(7); break;
    case 3: on_btnSearchInfo_clicked(); break;
    default: break;
    }
}

void QWidgetQuery::on_btnSearchInfo_clicked()
{
    grpSearchInfo->hide();
    switch (tabWidget()->currentIndex()) {
    case 0: showRecords(1); break;
    case 1: showRecords(2); break;
    case 2: showRecords(7); break;
    case 3:
        if (cmbInfoType->currentIndex() == kRevisionEntry)
            showRevisionLog();
        else
            showRecords(cmbInfoType->currentIndex());
        break;
    default: break;
    }
}
