/*
 * Fills the shared query window for one controller series: six tabs, grouped record types and a
 * date range used only when the search button is pressed. typeOfTab maps a tab, and on the last
 * one the selector entry, to a record type; showRecords then asks recordStatement for the query.
 * m_bNoDateRange says whether the dates count: the search button clears it, and building a
 * statement sets it again.
 */
#include "QWidgetQueryOrvx.h"

#include "QComboBoxEx.h"
#include "QDelegateCell.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

QWidgetQueryBase::Series orvxSeries()
{
    QList<int> types;
    for (int type = 1; type <= 15; ++type) {
        // Type 7 has no entry of its own, so the selector holds 14 types after "全部"; typeOfTab
        // undoes the gap and must change with this list.
        if (type != 7)
            types << type;
    }
    return {"QWidgetQueryOrvx",
            {QWidgetQueryOrvx::tr("火警"), QWidgetQueryOrvx::tr("监管"), QWidgetQueryOrvx::tr("故障"),
             QWidgetQueryOrvx::tr("动作点"), QWidgetQueryOrvx::tr("屏蔽"), QWidgetQueryOrvx::tr("全部日志")},
            QStringLiteral("QTabWidget::pane{border:none;}QTabWidget::tab-bar{alignment:left;}"
                           "QTabBar::tab{background:transparent;color:blue;min-width:120px;min-height:40px;}"
                           "QTabBar::tab:hover{background:rgb(255, 255, 255, 100);}"
                           "QTabBar::tab:selected{border-color: white;background:white;color:green;}"),
            14,
            types,
            false,
            QWidgetQueryOrvx::tr("信息总量:"),
            QWidgetQueryOrvx::tr("上传失败！"),
            240,
            5};
}

// The record type groups; the bracketed conditions keep their order.
QString typeCondition(int recordType, QVariantList *values)
{
    // The groups are bracketed because a date range may come before them: without brackets the or
    // would let in records outside the range. They bind nothing; a single type binds one value.
    if (recordType == 1)
        return QStringLiteral("(RecordType = 1 or RecordType =18 or RecordType = 17)");
    if (recordType == QWidgetQueryOrvx::ActionPoints)
        return QStringLiteral("(RecordType =8 or RecordType =6 or RecordType = 7)");
    values->append(recordType);
    return QStringLiteral("RecordType=?");
}

} // namespace

QWidgetQueryOrvx::QWidgetQueryOrvx(QWidget *parent)
    : QWidgetQueryBase(parent, orvxSeries())
{
    // The Orvx form's own places; its search panel reads as the other
    // series' does.
    labCount->setText(QStringLiteral("Qty"));
    btnShow->setGeometry(660, 2, 61, 35);
    label_Title->setText(QStringLiteral("Event Log"));
    grpSearchInfo->setGeometry(50, 200, 741, 281);
    findChild<QWidget *>(QStringLiteral("widget_2"))->setGeometry(0, 0, 741, 28);
    label_8->setGeometry(340, 6, 111, 20);
    label_11->setGeometry(10, 69, 91, 21);
    dateTimeStart->setGeometry(110, 40, 261, 81);
    label_12->setGeometry(374, 70, 81, 21);
    dateTimeStop->setGeometry(460, 40, 271, 81);
    label_9->setGeometry(10, 150, 91, 21);
    cmbInfoType->setGeometry(110, 130, 201, 61);
    btnSearchInfo->setGeometry(50, 210, 281, 61);
    btnCloseInfo->setGeometry(430, 210, 261, 61);
    tableView->setGeometry(0, 40, 801, 481);

    initLayout();
    initSearchPanel();
    btnHidden->hide();
    placeWidgets();
    // Still in time for the first query, which placeWidgets only schedules.
    m_bNoDateRange = true;
}

QString QWidgetQueryOrvx::recordStatement(int recordType, QVariantList *values)
{
    QString statement = QStringLiteral("select ShowTime,RecordType,ShowTime,RecordName,DeviceNumber,"
                                       "DeviceType,Content,controllerid,OperateType from recordinfo ");
    if (m_bNoDateRange) {
        if (recordType >= 1)
            statement += QStringLiteral("where ") + typeCondition(recordType, values);
    } else {
        // Start and end are bound before the type, as the question marks stand. Searching the
        // fault tab gives "... OccurTime <= ? and RecordType=?" with start, end and 3.
        statement += QStringLiteral("where OccurTime >= ? and OccurTime <= ?");
        values->append(startText());
        values->append(endText());
        if (recordType >= 1)
            statement += QStringLiteral(" and ") + typeCondition(recordType, values);
    }
    // A range holds for one statement only; the next one runs without dates unless the search
    // button clears the flag again.
    m_bNoDateRange = true;
    return statement + QStringLiteral(" order by OccurTime desc");
}

QStringList QWidgetQueryOrvx::recordHeaders() const
{
    return {tr("时间"), QString(), QString(), tr("信息类型"), tr("设备编码"), tr("设备类型"), tr("内容"),
            tr("控制器号"), tr("操作类型")};
}

void QWidgetQueryOrvx::finishRecordColumns()
{
    tableView->hideColumn(8);
    for (int column : {0, 3, 4, 6})
        tableView->setItemDelegateForColumn(column, cellDelegate());
}

int QWidgetQueryOrvx::typeOfTab(int index) const
{
    switch (index) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return ActionPoints;
    case 4: return 4;
    case 5: {
        // The selector lists "全部" and the types 1 to 15 without 7.
        const int entry = cmbInfoType->currentIndex();
        // Entries up to 6 equal their type, later ones are one behind: entry 7 is type 8, entry 14
        // is type 15. Entry 0 or no selection means all records.
        return entry <= 0 ? 0 : entry < 7 ? entry : entry + 1;
    }
    default: return -1;
    }
}

void QWidgetQueryOrvx::slotTabLogSelectChanged(int index)
{
    m_bNoDateRange = true;
    const int type = typeOfTab(index);
    if (type >= 0)
        showRecords(type);
}

void QWidgetQueryOrvx::on_btnSearchInfo_clicked()
{
    grpSearchInfo->hide();
    const int type = typeOfTab(tabWidget()->currentIndex());
    // Leaves before the flag is cleared, so no later query inherits the range by accident.
    if (type < 0)
        return;
    m_bNoDateRange = false;
    showRecords(type);
}
