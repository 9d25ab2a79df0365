/*
 * Builds the record query form in code and runs its queries for the series classes. A request
 * flows from showRecords through recordStatement, supplied by the series, into runQuery, which
 * fills a model; countRows repeats the statement as a count, and showModel puts the model behind
 * the one proxy and moves the one table onto the current tab page. A series constructor has to
 * call initLayout, initSearchPanel and placeWidgets itself, the last of which schedules the first
 * query. Records arriving from a panel go through m_recordImport, and the Excel button through
 * exportToFile.
 */
#include "QWidgetQueryBase.h"

#include "CConfig.h"
#include "CMessageSink.h"
#include "CPanelRecordImport.h"
#include "QComboBoxEx.h"
#include "QDelegateCell.h"
#include "QDelegateDevtype.h"
#include "QWriteToExcel.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kToolButtonStyle = QStringLiteral(
    "QToolButton{border:1px solid rgb(250, 250, 250);border-radius:5px;background:rgb(217, 255, 181);}");

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &icon, const QRect &geometry)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(icon));
    b->setGeometry(geometry);
    b->setStyleSheet(kToolButtonStyle);
    return b;
}

} // namespace

// Creates the models and the bare form only; tabs, selector entries and final positions wait for
// the series constructor. The window must be created with new, since closing it deletes it.
QWidgetQueryBase::QWidgetQueryBase(QWidget *parent, const Series &series)
    : QDialog(parent)
    , m_series(series)
    , m_pMainWindow(parent)
    , m_pRecordModel(new QSqlQueryModel(this))
    , m_pRevisionModel(new QSqlQueryModel(this))
    , m_pProxy(new QSortFilterProxyModel(this))
{
    // A closed window goes, and with it its link to the transport: it must
    // not import again on a later answer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Default import, which setRecordImport replaces. The database connection and the folder are
    // looked up at each call, not when the window is built.
    m_recordImport = [] {
        return CPanelRecordImport::importPanelRecords(QSqlDatabase::database(),
                                                      CConfig::instance()->applicationFolder());
    };
    buildForm();
}

QWidgetQueryBase::~QWidgetQueryBase() = default;

void QWidgetQueryBase::buildForm()
{
    Q_INIT_RESOURCE(records);
    setObjectName(QLatin1String(m_series.objectName));
    resize(800, 530);
    setWindowTitle(QStringLiteral("Form"));
    setStyleSheet(QStringLiteral("QDialog#%1{background:qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 rgb(230, 238, 255), stop:1 rgb(240, 240, 240));}")
                      .arg(QLatin1String(m_series.objectName)));

    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setGeometry(0, 40, 801, 491);
    label_Title = label(this, "label_Title", QString(), QRect(0, 0, 800, 41));
    label_Title->setAlignment(Qt::AlignCenter);
    label_Title->setStyleSheet(QStringLiteral("font-size:14pt;font-weight:bold;color:white;"
                                              "background:rgb(44, 181, 255);"));
    labCount = label(this, "labCount", QString(), QRect(60, 10, 121, 20));
    labCount->setStyleSheet(QStringLiteral("font:bold 12pt Arial;color:rgb(115, 76, 69);"));
    btnShow = toolButton(this, "btnShow", QStringLiteral(":/ico/Ico/bigSearch.png"), QRect(650, 2, 61, 35));
    btnShow->setIconSize(QSize(30, 30));
    btnHidden = toolButton(this, m_series.controllerType == 240 ? "btnPrint" : "btnUpLoad",
                           QStringLiteral(":/ico/Ico/uploadRecords.png"), QRect(576, 2, 61, 35));
    btnExcel = toolButton(this, "btnExcel",
                          m_series.controllerType == 240 ? QStringLiteral(":/ico/Ico/exportRecords.png")
                                                         : QStringLiteral(":/ico/Ico/3.ico"),
                          QRect(728, 2, 61, 35));

    grpSearchInfo = new QGroupBox(this);
    grpSearchInfo->setObjectName(QStringLiteral("grpSearchInfo"));
    grpSearchInfo->setGeometry(57, 169, 641, 231);
    grpSearchInfo->setStyleSheet(QStringLiteral("QGroupBox#grpSearchInfo{background:rgb(230, 238, 255);"
                                                "border:1px solid grey;}"));
    widget_2 = new QWidget(grpSearchInfo);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setGeometry(0, 0, 641, 28);
    widget_2->setStyleSheet(QStringLiteral("background:rgba(44, 181, 255, 180);"));
    label_8 = label(widget_2, "label_8", tr("查询条件"), QRect(300, 6, 81, 17));
    label_8->setStyleSheet(QStringLiteral("font-size:14pt;background:transparent;"));
    label_11 = label(grpSearchInfo, "label_11", tr("开始时间"), QRect(20, 50, 90, 21));
    label_12 = label(grpSearchInfo, "label_12", tr("结束时间"), QRect(330, 50, 90, 21));
    label_9 = label(grpSearchInfo, "label_9", tr("信息类型"), QRect(20, 110, 90, 21));
    for (QLabel *l : {label_11, label_12, label_9})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto dateEdit = [this](const char *name, const QRect &geometry) {
        auto *edit = new QDateTimeEdit(grpSearchInfo);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setGeometry(geometry);
        QFont font = edit->font();
        font.setPointSize(12);
        edit->setFont(font);
        return edit;
    };
    dateTimeStart = dateEdit("dateTimeStart", QRect(120, 40, 200, 51));
    dateTimeStart->setFocusPolicy(Qt::ClickFocus);
    dateTimeStop = dateEdit("dateTimeStop", QRect(430, 40, 200, 51));
    // The tool's own combo box: its tiles and 确定/关闭 suit a touch screen.
    cmbInfoType = new QComboBoxEx(grpSearchInfo);
    cmbInfoType->setObjectName(QStringLiteral("cmbInfoType"));
    cmbInfoType->setGeometry(120, 100, 201, 51);
    QFont selectorFont = cmbInfoType->font();
    selectorFont.setPointSize(14);
    cmbInfoType->setFont(selectorFont);
    cmbInfoType->setIconSize(QSize(30, 30));
    btnSearchInfo = new QPushButton(tr("查询"), grpSearchInfo);
    btnSearchInfo->setObjectName(QStringLiteral("btnSearchInfo"));
    btnSearchInfo->setGeometry(352, 165, 170, 57);
    btnSearchInfo->setStyleSheet(QStringLiteral("border-radius:10px;background:rgb(200, 230, 200);"));
    btnCloseInfo = new QPushButton(tr("取消"), grpSearchInfo);
    btnCloseInfo->setObjectName(QStringLiteral("btnCloseInfo"));
    btnCloseInfo->setGeometry(159, 166, 158, 57);
    btnCloseInfo->setStyleSheet(QStringLiteral("border-radius:10px;background:rgb(200, 200, 200);"));
    // Joins slots such as on_btnShow_clicked to the child named btnShow, so the named widgets must
    // exist by now. Inside the base constructor the meta-object is still QWidgetQueryBase's: slots
    // declared only in a series class are not matched, while on_btnSearchInfo_clicked, declared
    // here, reaches the series' override when clicked.
    QMetaObject::connectSlotsByName(this);
}

void QWidgetQueryBase::initSearchPanel()
{
    grpSearchInfo->move(40, 20);
    grpSearchInfo->hide();
    const QDate today = QDate::currentDate();
    dateTimeStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    dateTimeStop->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // Index 0 is "全部", the series' types follow in list order and the revision entry comes last.
    // The series classes turn the index back into a type by this order, so an entry inserted
    // elsewhere shifts their results.
    cmbInfoType->insertItem(cmbInfoType->count(), QIcon(), tr("全部"));
    for (int type : m_series.selectorTypes)
        cmbInfoType->insertItem(cmbInfoType->count(), QIcon(), CConfig::instance()->statusText(type, 255));
    if (m_series.revisionEntry)
        cmbInfoType->insertItem(cmbInfoType->count(), QIcon(), tr("调试"));
    label_Title->setText(tr("信息查询"));
    initTable();
}

void QWidgetQueryBase::initTable()
{
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setAlternatingRowColors(true);
    if (m_series.controllerType == 240) {
        tableView->verticalHeader()->setDefaultSectionSize(50);
        tableView->setAutoScroll(false);
    } else {
        // Sorted only once a header is clicked; until then in the statement's order.
        tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // Enabling sorting sorts at once by the current indicator, so the indicator has to be
        // cleared first.
        tableView->setSortingEnabled(true);
        tableView->setAutoScroll(true);
    }
    tableView->hide();
}

void QWidgetQueryBase::initTabs()
{
    m_pTabs = new QTabWidget(this);
    m_pTabs->setStyleSheet(m_series.tabStyle);
    m_pTabs->setTabPosition(QTabWidget::North);
    m_pTabs->setFont(QFont(QStringLiteral("Arial"), m_series.tabFontSize));
    for (const QString &title : m_series.tabTitles)
        m_pTabs->addTab(new QWidget, title);
    m_pTabs->show();
    // Connected after the tabs are in: adding the first tab already emits currentChanged, which
    // would start a query during construction.
    connect(m_pTabs, &QTabWidget::currentChanged, this, &QWidgetQueryBase::slotTabLogSelectChanged);
}

void QWidgetQueryBase::initLayout()
{
    initTabs();
    auto *layout = new QVBoxLayout(this);
    // Keeps the tabs clear of the 41 pixel title bar. The table is not in the layout; it gets its
    // size in placeWidgets.
    layout->addSpacing(41);
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(m_pTabs, 2);
    layout->addLayout(tabRow);
    layout->addSpacing(12);
}

void QWidgetQueryBase::placeWidgets()
{
    // Sizes follow the main window, or the form itself without one. A main window of 1024 by 768
    // gives a 924 by 648 form, an 894 by 548 table and buttons at x 684, 764 and 844.
    const int w = m_pMainWindow ? m_pMainWindow->width() - 100 : width();
    const int h = m_pMainWindow ? m_pMainWindow->height() - 120 : height();
    setGeometry(0, 0, w, h);
    label_Title->setGeometry(0, 0, w, 41);
    tableView->setGeometry(0, 0, w - 30, h - 100);
    btnHidden->setGeometry(w - 240, 3, 71, 35);
    btnShow->setGeometry(w - 160, 3, 71, 35);
    btnExcel->setGeometry(w - 80, 3, 71, 35);
    // The first query waits for the event loop, by which time the series constructor has finished
    // and its recordStatement and settings are in place. With this as the context object, the
    // timer does nothing if the window is gone.
    QTimer::singleShot(10, this, &QWidgetQueryBase::slotFirstQuery);
}

void QWidgetQueryBase::readDates()
{
    // Taken as the text the editors show, year first and zero-padded, so comparing two such
    // strings also compares the times.
    m_strEnd = dateTimeStop->text();
    m_strStart = dateTimeStart->text();
}

void QWidgetQueryBase::runQuery(QSqlQueryModel *model, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    // Values are bound by position, one for each question mark. They are kept per model because
    // countRows needs them again for its own query; setting a model's query without this step
    // would leave stale values behind.
    m_hashBoundValues.insert(model, values);
    model->setQuery(query);
}

void QWidgetQueryBase::queryRecords(int recordType)
{
    // Read first, because a series' recordStatement may bind startText and endText.
    readDates();
    QVariantList values;
    const QString statement = recordStatement(recordType, &values);
    qDebug().noquote() << "strSQL---" << statement;
    runQuery(m_pRecordModel, statement, values);
    // Headers come after the query: setHeaderData refuses a column the model does not have yet.
    const QStringList headers = recordHeaders();
    for (int i = 0; i < headers.size(); ++i)
        m_pRecordModel->setHeaderData(i, Qt::Horizontal, headers.at(i));
}

// Counts with a query of its own, since the model may have fetched only part of the result. The
// text before the first "from" gives way to count(1): "select RevType,RevLog,RevTime from
// revloginfo ..." becomes "select count(1) from revloginfo ..." with the same bound values.
// Statements therefore need a lower-case from and no column name containing it. Without one, or
// when the query fails, the count is 0.
int QWidgetQueryBase::countRows(QSqlQueryModel *model)
{
    const QString statement = model->query().lastQuery();
    const int from = statement.indexOf(QLatin1String("from"));
    if (from < 0)
        return 0;
    QSqlQuery count(QSqlDatabase::database());
    count.prepare(QStringLiteral("select count(1) ") + statement.mid(from));
    for (const QVariant &value : m_hashBoundValues.value(model))
        count.addBindValue(value);
    if (!count.exec() || !count.next())
        return 0;
    return count.value(0).toInt();
}

void QWidgetQueryBase::showModel(QSqlQueryModel *model)
{
    m_pProxy->setSourceModel(model);
    QWidget *page = m_pTabs->currentWidget();
    // One table serves the tab pages in turn. setParent moves it to the page's origin and hides
    // it, which is why callers show it again afterwards.
    if (page && tableView->parent() != page)
        tableView->setParent(page);
    tableView->setModel(m_pProxy);
}

void QWidgetQueryBase::showRecords(int recordType)
{
    queryRecords(recordType);
    labCount->setText(m_series.countText + QString::number(countRows(m_pRecordModel)));
    showModel(m_pRecordModel);
    // Six columns share the width, so an 894 pixel table gives each 149. Columns 1 and 2, the
    // record type and a time, get width 0 but stay in the model.
    const int sixth = tableView->width() / 6;
    tableView->setColumnWidth(0, sixth);
    tableView->setColumnWidth(1, 0);
    tableView->setColumnWidth(2, 0);
    for (int column = 3; column <= 7; ++column)
        tableView->setColumnWidth(column, sixth);
    finishRecordColumns();
    // Made once and reused; the view does not own its delegates, the window does. Column 5 is
    // DeviceType in both series' statements.
    if (!m_pDevtypeDelegate)
        m_pDevtypeDelegate = new QDelegateDevtype(1, this);
    tableView->setItemDelegateForColumn(5, m_pDevtypeDelegate);
    tableView->raise();
    tableView->show();
}

void QWidgetQueryBase::queryRevisionLog()
{
    readDates();
    runQuery(m_pRevisionModel,
             QStringLiteral("select RevType,RevLog,RevTime from revloginfo where RevTime >= ? and "
                            "RevTime <= ? order by RevTime desc"),
             {m_strStart, m_strEnd});
    labCount->setText(m_series.countText + QString::number(countRows(m_pRevisionModel)));
    const QStringList headers{tr("类型"), tr("信息"), tr("时间")};
    for (int i = 0; i < headers.size(); ++i)
        m_pRevisionModel->setHeaderData(i, Qt::Horizontal, headers.at(i));
}

void QWidgetQueryBase::showRevisionLog()
{
    queryRevisionLog();
    showModel(m_pRevisionModel);
    // Set anew after showModel: records and log share this table, and showRecords squeezes columns
    // 1 and 2 to nothing, which here hold the log text and its time.
    tableView->setColumnWidth(0, 115);
    tableView->setColumnWidth(1, 550);
    tableView->setColumnWidth(2, 130);
    tableView->raise();
    tableView->show();
}

QDelegateCell *QWidgetQueryBase::cellDelegate()
{
    if (!m_pCellDelegate)
        m_pCellDelegate = new QDelegateCell(this);
    return m_pCellDelegate;
}

void QWidgetQueryBase::on_btnShow_clicked()
{
    grpSearchInfo->raise();
    grpSearchInfo->show();
    const int tab = m_pTabs->currentIndex();
    // The selector only counts on the tab that reads it; the other tabs have a fixed type. Without
    // a current tab it is offered too.
    const bool offersSelector = tab < 0 || tab == m_series.selectorTabIndex;
    cmbInfoType->setVisible(offersSelector);
    label_9->setVisible(offersSelector);
}

void QWidgetQueryBase::on_btnCloseInfo_clicked()
{
    grpSearchInfo->hide();
}

void QWidgetQueryBase::slotFirstQuery()
{
    showRecords(1);
}

void QWidgetQueryBase::getRecordInfo(QStringList list)
{
    // Only a list of five entries starts the import; another size, an unset import function or a
    // failed import ends in the series' failure message. The checks run left to right, so an empty
    // function is not called.
    if (list.size() == 5 && m_recordImport && m_recordImport()) {
        showRecords(1);
        return;
    }
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("错误");
    message.text = m_series.failureText;
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(this, message);
}

void QWidgetQueryBase::on_btnExcel_clicked()
{
    // Asked before the file dialog, so nobody picks a file name for an empty table; exportToFile
    // then only shows the message.
    if (!hasRecords()) {
        exportToFile(QString());
        return;
    }
    const QString fileName = QWriteToExcel::workbookFileName(QFileDialog::getSaveFileName(
        this, QStringLiteral("Save File"), QStringLiteral("."), QStringLiteral("Microsoft Office 2007 (*.xlsx)")));
    if (fileName.isEmpty())
        return;
    exportToFile(fileName);
}

bool QWidgetQueryBase::hasRecords() const
{
    // Looks for one row of the whole table; the tab, type and dates on screen play no part.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select 1 from RecordInfo limit 1"))) {
        qWarning().noquote() << "records to export not read:" << query.lastError().text();
        return true; // the export itself tells what went wrong
    }
    return query.next();
}

// Checks for records itself, because a caller may come without the button's check. The writer gets
// the file name and the controller type, not the current tab or date range.
bool QWidgetQueryBase::exportToFile(const QString &fileName)
{
    // An empty list makes no workbook: "exported" would claim records went out.
    if (!hasRecords()) {
        CMessageSink::information(this, tr("信息提示"), tr("没有可导出的记录！"), tr("确定"));
        return false;
    }
    // The writer stays with the main window, as its progress dialog does.
    QObject *owner = m_pMainWindow ? static_cast<QObject *>(m_pMainWindow.data()) : this;
    auto *writer = new QWriteToExcel(owner, QSqlDatabase::database());
    const bool written = writer->exportRecords(fileName, m_series.controllerType);
    CMessageSink::information(this, tr("信息提示"), written ? tr("导出成功！") : tr("导出失败！"), tr("确定"));
    return written;
}
