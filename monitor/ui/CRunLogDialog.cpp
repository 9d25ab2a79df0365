/*
 * Searches, prints and exports the run log for the operator. The choice boxes and time edits are
 * turned into a filter, the EventRecord runs it, and the table view shows that record's model;
 * printing and export are first checked against the same model's row count. The print text is made
 * on the GUI thread and laid out by a pool job, while a watcher's signals open and remove a
 * waiting window. The boxes and edits must exist before the layout places them and before the
 * first search reads the times.
 */
#include "CRunLogDialog.h"

#include "CEventConfig.h"
#include "CEventWords.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "EventRecord.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {
// The edits' displayed text is what goes into the filter, so this format shapes the query as well
// as the screen.
const QString EditFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int PrintWaitMs = 500;

// The first item, "全部", adds no condition; the others carry the stored
// word they stand for.
QString choice(const QComboBox *box)
{
    // An empty box has index -1 and so adds no condition either.
    return box->currentIndex() > 0 ? box->currentData().toString() : QString();
}

void addChoice(QComboBox *box, const QString &stored)
{
    // The item shows the interface's word but carries the stored one, so a search matches the
    // filed rows in either language.
    box->addItem(CEventWords::shown(stored), stored);
}

QLabel *rightAligned(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

CRunLogDialog::CRunLogDialog(EventRecord *log, const QStringList &systemNames, QWidget *parent)
    : QDialog(parent)
    , m_pLog(log)
    , m_chooseFile([](QWidget *owner) {
        // Gives an empty string when the operator cancels, which the export takes as nothing to
        // do.
        return QFileDialog::getSaveFileName(owner, tr("导出运行日志"), QDir::currentPath(),
                                            QStringLiteral("xls (*.xls)"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    })
{
    buildChoices(systemNames);
    m_pView = new QTableView(this);
    // The model comes before the widths: a header ignores the width of a column it does not have
    // yet.
    m_pView->setModel(m_pLog->tableModel());
    m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pView->horizontalHeader()->setSectionsMovable(true);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A table model can write edits back to the database; without triggers the log stays read-only
    // in this view.
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->verticalHeader()->setDefaultSectionSize(40);
    // Width 0 keeps the first column out of sight while it remains in the model.
    const QList<int> widths{0, 76, 86, 330, 74, 66, 118};
    for (int column = 0; column < widths.size(); ++column)
        m_pView->setColumnWidth(column, widths.at(column));
    buildLayout();
    resize(860, 600);
    setWindowTitle(tr("运行日志"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Connected before any future is set, so a quick job's start and end are not missed.
    connect(&m_watcher, &QFutureWatcher<void>::started, this, &CRunLogDialog::slotWatcherStarted);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CRunLogDialog::slotWatcherFinished);
    // The first list is limited by the default times alone; the other choices count from the first
    // press of the search button.
    m_pLog->search(m_pLog->filter(m_pStartEdit->text(), m_pEndEdit->text()));
}

int CRunLogDialog::run(EventRecord *log, const QStringList &systemNames, QWidget *parent)
{
    CRunLogDialog dialog(log, systemNames, parent);
    return dialog.exec();
}

CRunLogDialog::~CRunLogDialog()
{
    // The job prints through a pointer to this dialog's printer, so the members may not go before
    // it ends.
    m_watcher.waitForFinished();
    // The waiting window has no parent that would delete it.
    delete m_pWaitWindow;
}

void CRunLogDialog::buildChoices(const QStringList &systemNames)
{
    // Every kind the client files has its choice: the categories' device
    // events, then the controllers' and the client's own rows and the
    // operator's commands that no category names.
    m_pActionBox = new QComboBox(this);
    m_pActionBox->addItem(tr("全部"));
    QStringList kinds;
    const auto &events = CSysConfig::instance().eventConfig().m_mapDeviceEvents;
    // An entry that heads its category has its own code as category: code 5 in category 5 is
    // taken, code 6 in category 5 is not.
    for (const EventTypeInfo &entry : events)
        if (entry.m_nEventCode == entry.m_nCategoryCode)
            kinds << entry.m_strName;
    for (const QString &kind : CEventWords::filedKinds())
        if (!kinds.contains(kind))
            kinds << kind;
    for (const QString &kind : qAsConst(kinds))
        addChoice(m_pActionBox, kind);

    m_pControllerBox = new QComboBox(this);
    m_pControllerBox->addItem(tr("全部"));
    for (const ControllerStatus *controller : CSysConfig::instance().m_hashControllers)
        m_pControllerBox->addItem(controller->m_strControllerId, controller->m_strControllerId);

    m_pSubsystemBox = new QComboBox(this);
    m_pSubsystemBox->addItem(tr("全部"));
    for (const QString &name : systemNames)
        m_pSubsystemBox->addItem(name, name);

    // Opened at 15:00 on the 10th, the range runs from 15:00 on the 9th to 23:59:59 on the 10th,
    // so rows filed later that day are found by a new search.
    m_pStartEdit = new QDateTimeEdit(QDateTime::currentDateTime().addDays(-1), this);
    m_pEndEdit = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(23, 59, 59)), this);
    for (QDateTimeEdit *edit : {m_pStartEdit, m_pEndEdit})
        edit->setDisplayFormat(EditFormat);
}

void CRunLogDialog::buildLayout()
{
    auto *group = new QGroupBox(tr("查询统计"), this);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(20, 20, 20, 20);
    const auto button = [this, group](const QString &text, void (CRunLogDialog::*slot)()) {
        auto *pushButton = new QPushButton(text, group);
        pushButton->setFixedWidth(80);
        connect(pushButton, &QPushButton::clicked, this, slot);
        return pushButton;
    };
    const Qt::Alignment centred = Qt::AlignVCenter;
    grid->addWidget(rightAligned(tr("控制器："), group), 0, 0);
    grid->addWidget(m_pControllerBox, 0, 1, centred);
    grid->addWidget(rightAligned(tr("日志类型："), group), 0, 2);
    grid->addWidget(m_pActionBox, 0, 3, centred);
    grid->addWidget(new QLabel(group), 0, 4);
    grid->addWidget(button(tr("查找"), &CRunLogDialog::onSearchRecord), 0, 5);
    grid->addWidget(rightAligned(tr("起始时间："), group), 1, 0);
    grid->addWidget(m_pStartEdit, 1, 1, centred);
    grid->addWidget(rightAligned(tr("终止时间："), group), 1, 2);
    grid->addWidget(m_pEndEdit, 1, 3, centred);
    grid->addWidget(button(tr("打印"), &CRunLogDialog::onPrintView), 1, 5);
    m_pSubsystemLabel = rightAligned(tr("子系统："), group);
    if (CSysConfig::instance().m_bEnglishUi) {
        // Both already have a parent, so left out of the grid but not hidden they would show over
        // the other widgets.
        m_pSubsystemLabel->hide();
        m_pSubsystemBox->hide();
    } else {
        grid->addWidget(m_pSubsystemLabel, 2, 0);
        grid->addWidget(m_pSubsystemBox, 2, 1, centred);
    }
    grid->addWidget(button(tr("导出"), &CRunLogDialog::onExportData), 2, 5);

    auto *close = new QPushButton(tr("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(group);
    layout->addWidget(m_pView);
    layout->addWidget(close);
}

QString CRunLogDialog::currentFilter() const
{
    const QString subsystem = CSysConfig::instance().m_bEnglishUi ? QString() : choice(m_pSubsystemBox);
    return m_pLog->filter(m_pStartEdit->text(), m_pEndEdit->text(), choice(m_pActionBox), choice(m_pControllerBox),
                          subsystem);
}

void CRunLogDialog::onSearchRecord()
{
    m_pLog->search(currentFilter());
    m_pView->scrollToTop();
}

bool CRunLogDialog::refuseRowCount(const QString &text)
{
    // Counts the rows the last search left in the model, not what choices changed since would
    // give. True means refused, and the operator has been told.
    if (EventRecord::isPrintableCount(m_pLog->tableModel()->rowCount()))
        return false;
    CMessageSink::information(nullptr, tr("提示"), text, tr("OK"));
    return true;
}

void CRunLogDialog::onPrintView()
{
    if (refuseRowCount(tr("打印记录不应该为空或者大于2000")))
        return;
    // The printer is a member, so settings made in one preview last for the next while this dialog
    // is open.
    QPrintPreviewDialog preview(&m_printer, parentWidget());
    preview.setFixedSize(size());
    // The tool bar is the preview's own child, found by type; if there is none, the preview just
    // opens without the extra button.
    if (auto *toolBar = preview.findChild<QToolBar *>()) {
        QAction *close = toolBar->addAction(QIcon(QStringLiteral(":/images/close.png")), tr("关闭"));
        connect(close, &QAction::triggered, &preview, &QDialog::close);
    }
    // The preview asks for its pages again whenever they must be redone, such as after a page
    // setup change, and each request runs the whole job anew.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &CRunLogDialog::printPreview);
    preview.exec();
}

// The table is built here on the GUI thread, which owns the database
// connection; the job on the thread pool only lays out and prints the text.
void CRunLogDialog::printPreview(QPrinter *printer)
{
    const QString html = m_pLog->recordsToHtml();
    // The text is captured by value, the printer as a bare pointer that stays valid because this
    // method does not return before the job ends.
    m_watcher.setFuture(QtConcurrent::run([html, printer] {
        QTextDocument document;
        document.setHtml(html);
        document.print(printer);
    }));
    // The preview needs finished pages on return. The state is looked at between waits, so a job
    // of 600 ms is noticed after about 1000 ms.
    while (m_watcher.isRunning())
        delayMsec(PrintWaitMs);
}

// Modal without a nested event loop: the print wait keeps processing events
// and the job's end removes the window.
void CRunLogDialog::slotWatcherStarted()
{
    delete m_pWaitWindow;
    m_pWaitWindow = new QDialog(nullptr, Qt::FramelessWindowHint);
    auto *label = new QLabel(tr("打印信息准备中..."), m_pWaitWindow);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size:14px;"));
    auto *layout = new QHBoxLayout(m_pWaitWindow);
    layout->addWidget(label);
    m_pWaitWindow->resize(300, 100);
    // Centres the window on the dialog, so its size must be set first: with the dialog's centre at
    // (500, 400) and a 300 x 100 window, whose own centre is (149, 49), it moves to (351, 351).
    m_pWaitWindow->move(frameGeometry().center() - m_pWaitWindow->rect().center());
    m_pWaitWindow->setModal(true);
    m_pWaitWindow->show();
}

void CRunLogDialog::slotWatcherFinished()
{
    delete m_pWaitWindow;
}

void CRunLogDialog::onExportData()
{
    if (refuseRowCount(tr("导出文件记录不应该为空或者大于2000")))
        return;
    const QString chosen = m_chooseFile(this);
    if (chosen.isEmpty())
        return;
    // The name may differ from the one chosen, so the failure message gives the path really tried;
    // a successful export says nothing.
    const QString path = EventRecord::exportFileName(chosen);
    if (!m_pLog->writeExport(path))
        CMessageSink::information(this, tr("提示"), tr("无法写入文件：%1").arg(path), tr("OK"));
}
