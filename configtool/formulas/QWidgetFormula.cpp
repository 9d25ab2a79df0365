/*
 * Sets up the formula editor dialog, loads its list and fills its two device palettes. The
 * constructor first fixes the type codes for the controller, then builds the list page and the
 * graphic page, and ends by running the type slot. startLoad frees the old list and reads the new
 * one on a pool thread; slotWatcherFinished then fills the table on the GUI thread. m_bLoading
 * guards the list in between: while it is set, closing is refused and a further load is only noted
 * for later.
 */
#include "QWidgetFormula.h"

#include "CConfig.h"
#include "CElementContainer.h"
#include "CElementScene.h"
#include "CElementTreeWidget.h"
#include "CFormula.h"
#include "CFormulaFieldCheck.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "FormulaCodes.h"
#include "FormulaResources.h"
#include "NoFocusDelegate.h"
#include "QWidgetFormulaForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The function-local static is built on first use and shared by all editors, so a waiter set once
// applies to each of them until resetWaiter empties it.
QWidgetFormula::Waiter &waiter()
{
    static QWidgetFormula::Waiter wait;
    return wait;
}

} // namespace

void QWidgetFormula::setWaiter(Waiter wait)
{
    waiter() = std::move(wait);
}

void QWidgetFormula::resetWaiter()
{
    waiter() = Waiter();
}

// An empty waiter means the real pause through CGlobal; setWaiter can replace it, for instance
// with one that returns at once.
void QWidgetFormula::waitBetweenRecords(int milliseconds)
{
    if (waiter())
        waiter()(milliseconds);
    else
        CGlobal::waitMs(static_cast<unsigned int>(milliseconds));
}

bool QWidgetFormula::ask(const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{tr("Yes"), tr("No")};
    // Yes comes first in the button list and only result 0 counts as consent; whatever else show
    // returns is taken as a refusal.
    return CMessageSink::show(this, message) == 0;
}

QWidgetFormula::QWidgetFormula(QWidget *parent, quint8 type, const QString &text, CLinkageManager *store)
    : QDialog(parent)
{
    initFormulaResources();
    m_nControllerType = CConfig::instance()->controllerType();
    // Controller type 240 numbers its events differently: fault is 3 and start 8 there, against 7
    // and 4 elsewhere, and the second action code is 7 instead of 5. The codes must be set before
    // the name table below, which uses them as keys.
    const bool orvx = m_nControllerType == 240;
    m_uchFault = orvx ? 3 : 7;
    m_uchStart = orvx ? 8 : 4;
    m_uchActionAlt = orvx ? 7 : 5;
    m_strText = text;
    m_hashTypeName.insert(m_uchAlarm, tr("火警"));
    m_hashTypeName.insert(m_uchSupervise, tr("监管"));
    m_hashTypeName.insert(m_uchFault, tr("故障"));
    m_hashTypeName.insert(m_uchAction, tr("动作"));
    m_hashTypeName.insert(m_uchStart, tr("启动"));
    m_hashTypeName.insert(MixedFormula, tr("混合"));

    ui = new QWidgetFormulaForm;
    ui->setupUi(this);
    // The dialog deletes itself when it is closed, so it has to be allocated with new, as create
    // does, and a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    m_pParent = parent;
    m_nControllerId = CGlobal::instance()->selectedControllerId();
    m_pLinkageManager = store;
    // The parent is asked by method name, so this code needs no knowledge of its class. The direct
    // connection makes the call finish before the next line, which reads the result; if the call
    // fails the pointer stays null, and the code below allows for that.
    if (!m_pLinkageManager && parent)
        QMetaObject::invokeMethod(parent, "linkageManager", Qt::DirectConnection,
                                  Q_RETURN_ARG(CLinkageManager *, m_pLinkageManager));
    if (m_pLinkageManager)
        connect(m_pLinkageManager, &CLinkageManager::sendSaveOk, this, &QWidgetFormula::receiveSaveOk);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &QWidgetFormula::slotWatcherFinished);
    connect(&m_watcher, &QFutureWatcher<void>::started, this, &QWidgetFormula::slotWatcherStarted);

    setQueryMode(false);
    ui->radioButton_Mix->setVisible(orvx);
    ui->radioButton_Example->setVisible(m_nControllerType == 250);
    for (QRadioButton *button : {ui->radioButton_Alarm, ui->radioButton_Fault, ui->radioButton_Action,
                                 ui->radioButton_Mix, ui->radioButton_Example})
        connect(button, &QRadioButton::clicked, this, &QWidgetFormula::radioButton_Type_clicked);
    m_pProject = CGlobal::instance()->project();
    ui->widget_save->hide();

    // The window takes the parent's size, or 1024 by 840 without one, and keeps it. At 1024 the
    // save bar starts at x = 514 and ends at 1014, 10 pixels from the edge, and the layout area is
    // 800 high.
    const QSize size = parent ? parent->size() : QSize(1024, 840);
    setFixedSize(size);
    ui->labTitle_4->setFixedWidth(size.width());
    ui->verticalLayoutWidget->setFixedSize(size.width(), size.height() - 40);
    ui->widget_save->setGeometry(size.width() - 510, 0, 500, 41);
    ui->frame_loading->hide();
    m_bPictureMode = false;

    buildPages();
    QMetaObject::connectSlotsByName(this);
    const QList<QPair<QLineEdit *, QString>> texts{{ui->lineEdit_title, CFormulaFieldCheck::titleField()},
                                                   {ui->lineEdit_desc, CFormulaFieldCheck::descriptionField()}};
    for (const auto &text : texts) {
        // textEdited fires only for typing, not for setText, so texts filled in by the program do
        // not pass through keepSendable.
        connect(text.first, &QLineEdit::textEdited, this,
                [this, text](const QString &typed) { keepSendable(text.first, text.second, typed); });
    }

    // The scene and container exist only since buildPages. freeFormulas looks up this pointer in
    // the list, so it starts out as null, with no formula on the canvas.
    m_pContainer->m_pFormula = nullptr;
    m_pScene->clear();
    m_nIndex = -1;
    setReadOnly(false);

    if (type == m_uchAlarm)
        ui->radioButton_Alarm->setChecked(true);
    else if (type == m_uchFault)
        ui->radioButton_Fault->setChecked(true);
    else if (type == m_uchAction)
        ui->radioButton_Action->setChecked(true);
    updateTypeCounts();
    // setChecked does not emit clicked, so the slot is called by hand. A type that matches none of
    // the three codes, such as the 0 passed by create, checks no button here.
    radioButton_Type_clicked();
}

QWidgetFormula *QWidgetFormula::create(QWidget *mainWindow, CLinkageManager *store, CManager *formulaManager)
{
    auto *editor = new QWidgetFormula(mainWindow, 0, QString(), store);
    // The main window is known only as a QWidget, so the connection is made by signature. Looking
    // the slot up first skips windows that lack it, where connect would fail with a runtime
    // warning.
    if (mainWindow && mainWindow->metaObject()->indexOfSlot("receiveEvent(QVariant)") >= 0)
        connect(editor, SIGNAL(sendEvent(QVariant)), mainWindow, SLOT(receiveEvent(QVariant)));
    if (formulaManager)
        connect(formulaManager, &CManager::sendFormulaEvent, editor, &QWidgetFormula::receiveEvent);
    editor->setWindowTitle(tr("联动公式"));
    return editor;
}

QWidgetFormula::~QWidgetFormula()
{
    // Nothing may call into the half-destroyed dialog: its own signals and the watcher's are cut
    // before the wait, so slotWatcherFinished cannot refill the table during teardown.
    disconnect(this, nullptr, nullptr, nullptr);
    // The pool job writes the list; it must be over before the list goes.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
    delete ui;
    freeFormulas();
    delete m_pFormulaBackup;
}

// Page 0 holds the command bar and the table, page 1 the splitter with the canvas between the
// palettes. Widgets from the form are moved into these layouts, and Qt's parent ownership frees
// what is created here.
void QWidgetFormula::buildPages()
{
    auto *listLayout = new QVBoxLayout(ui->page);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(ui->widget_oper);
    m_pTableFormula = new QTableWidget(ui->page);
    m_pTableFormula->horizontalHeader()->setStretchLastSection(true);
    if (m_nControllerType == 240) {
        m_pTableFormula->setColumnCount(3);
        m_pTableFormula->setColumnWidth(0, 50);
        m_pTableFormula->setColumnWidth(1, 800);
    } else {
        m_pTableFormula->setColumnCount(4);
        m_pTableFormula->setColumnWidth(0, 50);
        m_pTableFormula->setColumnWidth(1, 150);
        m_pTableFormula->setColumnWidth(2, 300);
    }
    m_pTableFormula->setAlternatingRowColors(true);
    m_pTableFormula->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTableFormula->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableFormula->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTableFormula->setItemDelegate(new NoFocusDelegate);
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted along with the table.
    m_pTableFormula->itemDelegate()->setParent(m_pTableFormula);
    m_pTableFormula->setStyleSheet(QStringLiteral("gridline-color:rgb(0,0,0);"));
    connect(m_pTableFormula, &QTableWidget::cellDoubleClicked, this, &QWidgetFormula::handleCellDoubleClick);
    listLayout->addWidget(m_pTableFormula);

    auto *splitter = new QSplitter(ui->stackedWidget);
    ui->stackedWidget->insertWidget(1, splitter);
    ui->stackedWidget->setCurrentIndex(0);

    m_pTreeIn = makePalette(tr("输入设备列表"), 1, &m_pItemIn);
    m_pTreeOut = makePalette(tr("输出设备列表"), 2, &m_pItemOut);

    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 10);
    m_pContainer = new CElementContainer(middle);
    connect(m_pContainer, &CElementContainer::elementEdit, this, &QWidgetFormula::handleElementEdit);
    m_pScene = new CElementScene(m_pContainer);
    m_pContainer->setScene(m_pScene);
    middleLayout->addWidget(m_pContainer);
    // The browse arrows sit under the canvas at the side of the Out list,
    // never on the list itself.
    ui->widget_navi->setParent(middle);
    // Pins the bar to the size it has now; otherwise the layout would be free to resize it.
    ui->widget_navi->setFixedSize(ui->widget_navi->size());
    middleLayout->addWidget(ui->widget_navi, 0, Qt::AlignRight);
    ui->verticalLayoutWidget_2->setParent(middle);
    ui->verticalLayoutWidget_2->setFixedHeight(150);
    middleLayout->addWidget(ui->verticalLayoutWidget_2);
    // The middle widget is already in the splitter through its parent, and adding it again moves
    // it to the end. The order becomes input, canvas, output, so index 1, the one that stretches,
    // is the canvas.
    splitter->addWidget(m_pTreeIn);
    splitter->addWidget(middle);
    splitter->addWidget(m_pTreeOut);
    splitter->setStretchFactor(1, 1);
}

CElementTreeWidget *QWidgetFormula::makePalette(const QString &text, int side, QTreeWidgetItem **root)
{
    // The root stores 0 in column 0 and its side, 1 for input or 2 for output, in column 1.
    // Entries from addPaletteEntry store the side in column 0 and the device kind in column 1, so
    // a 0 in column 0 marks a root.
    auto *palette = new CElementTreeWidget;
    palette->setDragEnabled(true);
    palette->setHeaderHidden(true);
    palette->setIconSize(QSize(32, 32));
    palette->setIndentation(0);
    palette->setStyleSheet(QStringLiteral("QTreeWidget::item{height:50px}"));
    *root = new QTreeWidgetItem(QStringList{text});
    (*root)->setData(0, Qt::TextAlignmentRole, int(Qt::AlignVCenter));
    (*root)->setData(0, Qt::DecorationRole, QIcon(QStringLiteral(":/pixmap/zoneDevs.png")));
    (*root)->setData(0, Qt::UserRole, 0);
    (*root)->setData(1, Qt::UserRole, side);
    palette->addTopLevelItem(*root);
    palette->collapseAll();
    palette->setFixedWidth(150);
    palette->expandAll();
    return palette;
}

// Hides the palettes and the copy, new and delete buttons. It needs the palettes, so it cannot be
// called before buildPages.
void QWidgetFormula::setReadOnly(bool readOnly)
{
    m_bReadOnly = readOnly;
    m_pTreeIn->setVisible(!readOnly);
    m_pTreeOut->setVisible(!readOnly);
    ui->btn_copy->setVisible(!readOnly);
    ui->btn_new->setVisible(!readOnly);
    ui->btn_dele->setVisible(!readOnly);
}

void QWidgetFormula::showEvent(QShowEvent *event)
{
    ui->widget_navi->hide();
    QDialog::showEvent(event);
}

void QWidgetFormula::closeEvent(QCloseEvent *event)
{
    // The pool job writes into this object's list, and closing would delete the object under it.
    if (m_bLoading) {
        event->ignore();
        return;
    }
    event->accept();
}

// ---- background load ----------------------------------------------------------

void QWidgetFormula::freeFormulas()
{
    // The canvas and its boxes must not keep pointing at a formula that is
    // gone: a save notice reloads the list while a formula is viewed.
    if (m_pContainer && m_lstFormula.contains(m_pContainer->m_pFormula))
        detachCanvas();
    qDeleteAll(m_lstFormula);
    m_lstFormula.clear();
}

void QWidgetFormula::startLoad()
{
    // The running job owns the list; freeing it now would pull it away
    // under the job, so the new load follows the running one.
    if (m_bLoading) {
        m_bReloadPending = true;
        return;
    }
    freeFormulas();
    // The job reads this copy, so a change of m_uchType on the GUI thread during the load does not
    // affect what is being read.
    m_uchLoadType = m_uchType;
    // Closing is refused from here on, not only from the watcher's started().
    m_bLoading = true;
    setEnabled(false);
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] { loadFormulas(); }));
}

// Runs on the pool thread and writes m_lstFormula without a lock. This holds only because GUI code
// leaves the list alone while m_bLoading is set. It must not touch widgets. Without a store the
// list stays empty.
void QWidgetFormula::loadFormulas()
{
    if (m_pLinkageManager)
        m_lstFormula = m_pLinkageManager->readFormulas(m_uchLoadType);
}

void QWidgetFormula::slotWatcherStarted()
{
    m_bLoading = true;
    ui->frame_loading->raise();
    ui->frame_loading->move((width() - ui->frame_loading->width()) / 2, 200);
    ui->frame_loading->show();
    setEnabled(false);
}

void QWidgetFormula::slotWatcherFinished()
{
    // The flag must be cleared before startLoad is called below, or that call would only set the
    // pending mark again. Several requests made during one job end in a single further load.
    m_bLoading = false;
    ui->frame_loading->hide();
    setEnabled(true);
    fillFormulaTable();
    // A formula viewed on page 1 is shown again from the list just read.
    if (ui->stackedWidget->currentIndex() == 1 && validIndex())
        browseTo(m_nIndex);
    if (m_bReloadPending) {
        m_bReloadPending = false;
        startLoad();
    }
}

// ---- palettes -------------------------------------------------------------------

void QWidgetFormula::addPaletteEntry(QTreeWidgetItem *root, int side, int kind, const QString &text, int position)
{
    auto *entry = new QTreeWidgetItem(QStringList{text});
    QPixmap picture = CConfig::instance()->devicePixmap(kind);
    // Scaling a null pixmap makes Qt print a warning, so a kind without a picture keeps an empty
    // icon.
    if (!picture.isNull())
        picture = picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    entry->setIcon(0, QIcon(picture));
    entry->setData(0, Qt::UserRole, side);
    entry->setData(1, Qt::UserRole, kind);
    // A negative position appends the entry in a small Arial font; other positions insert it at
    // that row in the default font.
    if (position < 0) {
        entry->setFont(0, QFont(QStringLiteral("Arial"), 9));
        root->addChild(entry);
    } else {
        root->insertChild(position, entry);
    }
}

void QWidgetFormula::fillPalettes(quint8 type)
{
    // takeChildren hands the entries over to the caller, who must delete them. The two roots stay,
    // as m_pItemIn and m_pItemOut keep pointing to them.
    qDeleteAll(m_pItemIn->takeChildren());
    qDeleteAll(m_pItemOut->takeChildren());
    // Pads the type number: key 7 reads "07" on controller type 240 and "007" on the others.
    const int digits = m_nControllerType == 240 ? 2 : 3;
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        const DeviceTypeInfo &info = it.value();
        if (CConfig::isUndefinedName(info))
            continue;
        const QString text = QStringLiteral("%1 ").arg(it.key(), digits, 10, QLatin1Char('0')) + info.name;
        // A device is an input when its event type equals the wanted one. Alarm also takes
        // supervision devices and key 187, action also takes the second action code (7 on type
        // 240, else 5), and fault, mixed and example formulas take every named device. The mixed
        // and example tests look at the current type, the others at the argument.
        const bool input = info.eventType == type
                           || (type == m_uchAlarm && (info.eventType == m_uchSupervise || it.key() == 187))
                           || (type == m_uchAction && info.eventType == m_uchActionAlt) || type == m_uchFault
                           || m_uchType == MixedFormula || m_uchType == ExampleFormulas;
        // Outputs are the devices that can be started; an action formula on type 240 and a mixed
        // formula offer all named ones. The test is separate from the input test, so a device can
        // stand in both palettes.
        const bool output = info.canStart || (m_uchType == m_uchAction && m_nControllerType == 240)
                            || m_uchType == MixedFormula;
        if (input)
            addPaletteEntry(m_pItemIn, 1, it.key(), text, -1);
        if (output)
            addPaletteEntry(m_pItemOut, 2, it.key(), text, -1);
    }
    if (m_uchType == MixedFormula) {
        // Each entry goes in at row 0 and pushes the earlier ones down, so the palette shows this
        // list in reverse, from Input Point down to Indicator Button, above the devices. The
        // outputs below likewise start with ZCP Led and end with Fire Relay.
        const QList<QPair<int, const char *>> inputs{{IndicatorButton, "Indicator Button"},
                                                     {ZcpButton, "ZCP Button"},
                                                     {Reset, "Reset"},
                                                     {SelfCheck, "SelfCheck"},
                                                     {Timer, "Timer"},
                                                     {InputPoint, "Input Point"}};
        for (const auto &entry : inputs)
            addPaletteEntry(m_pItemIn, 1, entry.first, tr(entry.second), 0);
        const QList<QPair<int, const char *>> outputs{
            {FireRelay, "Fire Relay"}, {Nac2, "NAC2"}, {Nac1, "NAC1"}, {ZcpLed, "ZCP Led"}};
        for (const auto &entry : outputs)
            addPaletteEntry(m_pItemOut, 2, entry.first, tr(entry.second), 0);
    } else if ((m_uchType == m_uchAlarm && CConfig::instance()->controllerType() == 250)
               || m_uchType == ExampleFormulas) {
        // Rows 0 and 1 keep the two entries in reading order above the devices.
        addPaletteEntry(m_pItemIn, 1, FireDevice1, tr("火警设备1"), 0);
        addPaletteEntry(m_pItemIn, 1, FireDevice2, tr("火警设备2"), 1);
    }
}
