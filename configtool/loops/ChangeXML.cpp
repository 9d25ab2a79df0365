/*
 * Shows the device types in a table, tracks which rows differ from the stored state and writes
 * those back to the project's XML file or sends selected rows to the controller. The constructor
 * fills the table from CConfig and takes a snapshot of it; saving parses the file again, compares
 * each row with the snapshot, changes the parsed tree, writes it, reloads CConfig and takes a new
 * snapshot. Resetting to defaults changes table cells only, so a save must follow to keep it.
 * Controller type 240 has its own event codes, editable ids, hidden ids and reset button.
 */
#include "ChangeXML.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGuardedXml.h"
#include "CMessageSink.h"
#include "CSysSetFile.h"
#include "DelegateDevTypeZone.h"
#include "DevIcoDelegate.h"
#include "DevNameEditDelegate.h"
#include "ItemSelectionModel.h"
#include "NoEditDelegate.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Orvx-series ids the catalogue keeps for the controller's own use.
bool isHiddenType(int controllerType, int id)
{
    return controllerType == 240 && (id == 94 || id == 95);
}

// The table shows pictures with three characters, while a save writes them through
// twoDigitPicture: "05" is shown as "005", and an empty picture as "000".
QString threeCharacterPicture(const QString &picture)
{
    return picture.rightJustified(3, QLatin1Char('0'));
}

} // namespace

ChangeXML::ChangeXML(QWidget *parent, const QString &projectFolder)
    : QDialog(parent),
      xmlPath(projectFolder + QStringLiteral("/SysSet.xml")),
      m_nControllerType(CConfig::instance()->controllerType())
{
    setObjectName(QStringLiteral("ChangeXML"));
    setWindowTitle(tr("设备类型定义"));

    m_pSaveButton = new QPushButton(tr("保存"), this);
    m_pSaveButton->setObjectName(QStringLiteral("savePushButton"));
    m_pSaveButton->setGeometry(20, 10, 75, 23);
    m_pDownButton = new QPushButton(tr("下载"), this);
    m_pDownButton->setObjectName(QStringLiteral("downButton"));
    m_pDownButton->setGeometry(130, 10, 75, 23);
    if (m_nControllerType == 240) {
        m_pDefButton = new QPushButton(tr("默认设备类型"), this);
        m_pDefButton->setObjectName(QStringLiteral("defButton"));
        m_pDefButton->setGeometry(230, 10, 150, 23);
    }
    m_pTable = new QTableWidget(this);
    m_pTable->setObjectName(QStringLiteral("XMLtableWidget"));
    const int parentHeight = parent ? parent->height() : 790;
    m_pTable->setGeometry(0, 50, 515, qMax(100, parentHeight - 370));

    if (m_nControllerType == 240)
        fillEditableIds();
    // Must exist before loadTable, because setupTable installs it for the picture column.
    m_pIconDelegate = new DevIcoDelegate(m_pTable);
    connect(m_pIconDelegate, &DevIcoDelegate::sendUpdate, this, &ChangeXML::receiveEvent);
    connect(m_pTable, &QWidget::customContextMenuRequested, this, &ChangeXML::show_contextMenu);
    connect(m_pSaveButton, &QPushButton::clicked, this, &ChangeXML::on_savePushButton_clicked);
    connect(m_pDownButton, &QPushButton::clicked, this, &ChangeXML::on_downButton_clicked);
    if (m_pDefButton)
        connect(m_pDefButton, &QPushButton::clicked, this, &ChangeXML::on_defButton_clicked);

    loadTable();
    // The snapshot must follow the fill: rowChanged compares the cells with it row by row.
    rememberStoredTypes();
    if (CConfig::instance()->m_uchMode == 1)
        m_pDownButton->setEnabled(false);
}

ChangeXML::~ChangeXML()
{
    closeProgressDialog();
}

void ChangeXML::fillEditableIds()
{
    editableIds = DevNameEditDelegate::editableIds(m_nControllerType);
}

// Codes depend on the controller type: 7 stands for 反馈 on type 240 and for 故障 on the others.
// Within one type the texts differ, so eventCode can search backwards from text to code.
void ChangeXML::fillEventTypes()
{
    eventTypeTexts.clear();
    const bool orvx = m_nControllerType == 240;
    eventTypeTexts.insert(0, QString());
    eventTypeTexts.insert(1, tr("火警"));
    eventTypeTexts.insert(2, tr("监管"));
    eventTypeTexts.insert(orvx ? 3 : 7, tr("故障"));
    eventTypeTexts.insert(6, tr("动作"));
    eventTypeTexts.insert(orvx ? 8 : 4, tr("启动"));
    eventTypeTexts.insert(orvx ? 7 : 5, tr("反馈"));
}

void ChangeXML::setupTable(int rows)
{
    m_pTable->setColumnCount(4);
    m_pTable->setRowCount(rows);
    m_pTable->verticalHeader()->hide();
    m_pTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTable->setHorizontalHeaderLabels({tr("编号"), tr("名称"), tr("事件类型"), tr("图标")});
    // The table is made parent of the delegates created here, since a view does not take ownership
    // of its delegates.
    m_pTable->setItemDelegateForColumn(IdColumn, new NoEditDelegate(m_pTable));
    m_pTable->setItemDelegateForColumn(NameColumn, new DevNameEditDelegate(m_pTable));
    m_pTable->setItemDelegateForColumn(EventTypeColumn, new DelegateDevTypeZone(m_pTable));
    m_pTable->setItemDelegateForColumn(PictureColumn, m_pIconDelegate);
    // setSelectionModel does not delete the model it replaces, so the old one is fetched first and
    // deleted once the view has let go of it.
    QItemSelectionModel *old = m_pTable->selectionModel();
    m_pTable->setSelectionModel(new ItemSelectionModel(m_pTable->model()));
    delete old;
    m_pTable->setEditTriggers(QAbstractItemView::DoubleClicked);
}

void ChangeXML::loadTable()
{
    fillEventTypes();
    QList<DeviceTypeInfo> types;
    for (const DeviceTypeInfo &type : qAsConst(CConfig::instance()->m_mapDeviceType)) {
        if (!isHiddenType(m_nControllerType, type.id))
            types << type;
    }
    setupTable(types.size());
    for (int row = 0; row < types.size(); ++row) {
        const DeviceTypeInfo &type = types.at(row);
        m_pTable->setItem(row, IdColumn, new QTableWidgetItem(QString::number(type.id)));
        m_pTable->setItem(row, NameColumn, new QTableWidgetItem(type.name));
        // An event code without an entry gives an empty cell, which downloadRecord later sends as
        // 0.
        m_pTable->setItem(row, EventTypeColumn, new QTableWidgetItem(eventTypeTexts.value(type.eventType)));
        // The icon is looked up by the picture as stored, not by the padded text: "05" needs
        // 05.png.
        setPictureCell(row, threeCharacterPicture(type.picture), iconForType(type.picture));
        // Grey marks the types of a 240 controller whose id is not among the editable ones; other
        // controllers have white rows throughout.
        const bool white = m_nControllerType != 240 || editableIds.contains(QString::number(type.id));
        const QColor colour = white ? QColor(Qt::white) : QColor(220, 220, 220);
        for (int column = IdColumn; column <= PictureColumn; ++column)
            m_pTable->item(row, column)->setBackground(colour);
    }
}

QIcon ChangeXML::iconForType(const QString &picture) const
{
    const QString folder = DevIcoDelegate::iconFolder() + QLatin1Char('/');
    const QString path = folder + picture + QStringLiteral(".png");
    if (!picture.isEmpty() && QFileInfo(path).isFile())
        return QIcon(path);
    const QString fallback = folder + QStringLiteral("00.png");
    return QFileInfo(fallback).isFile() ? QIcon(fallback) : QIcon();
}

// Refills iconPaths, which receiveEvent and the default reset look up by picture name, so both
// scan before they read it.
void ChangeXML::scanIcons()
{
    DevIcoDelegate::scanIcons(DevIcoDelegate::iconFolder(), nullptr, &iconPaths);
}

QString ChangeXML::cellText(int row, int column) const
{
    const QTableWidgetItem *item = m_pTable->item(row, column);
    return item ? item->text() : QString();
}

void ChangeXML::setPictureCell(int row, const QString &text, const QIcon &icon)
{
    auto *item = new QTableWidgetItem(icon, text);
    // The background is copied before setItem, which deletes the old item; otherwise a grey row
    // would get an unmarked picture cell.
    if (const QTableWidgetItem *old = m_pTable->item(row, PictureColumn))
        item->setBackground(old->background());
    m_pTable->setItem(row, PictureColumn, item);
}

// storedTypes holds the ids with a name, which a save may update or remove; m_listSavedCells is
// indexed by table row, so rows must not be reordered between two snapshots.
void ChangeXML::rememberStoredTypes()
{
    storedTypes.clear();
    m_listSavedCells.clear();
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        if (!cellText(row, NameColumn).isEmpty())
            storedTypes << cellText(row, IdColumn);
        m_listSavedCells << qMakePair(cellText(row, NameColumn), cellText(row, PictureColumn));
    }
}

// Compares name and picture only. Retyping the old value makes the row unchanged again, and a row
// past the snapshot is compared with two empty texts.
bool ChangeXML::rowChanged(int row) const
{
    return m_listSavedCells.value(row) != qMakePair(cellText(row, NameColumn), cellText(row, PictureColumn));
}

// Puts the chosen text and icon into count rows from row, clipped to the table: row -1 with count
// 3 reaches rows 0 and 1.
void ChangeXML::receiveEvent(QString name, int row, int count, int column)
{
    scanIcons();
    const QString path = iconPaths.value(name);
    const QIcon icon = path.isEmpty() ? QIcon() : QIcon(path);
    for (int r = qMax(0, row); r < row + count && r < m_pTable->rowCount(); ++r) {
        if (column == PictureColumn) {
            setPictureCell(r, name, icon);
        } else {
            m_pTable->setItem(r, column, new QTableWidgetItem(icon, name));
        }
    }
}

void ChangeXML::show_contextMenu(QPoint)
{
}

QString ChangeXML::twoDigitPicture(const QString &picture)
{
    bool ok = false;
    const int number = picture.left(3).toInt(&ok, 10);
    return QString::number(ok ? number : 0).rightJustified(2, QLatin1Char('0'));
}

QString ChangeXML::eventCode(const QString &text) const
{
    for (auto it = eventTypeTexts.cbegin(); it != eventTypeTexts.cend(); ++it) {
        if (it.value() == text)
            return QString::number(it.key());
    }
    return text;
}

// The closing & lets records be strung together in one text. Id 12 named Smoke with event 火警 and
// picture "005" gives 117&1&12&Smoke&1&05&.
QString ChangeXML::downloadRecord(int row) const
{
    const QStringList fields{QStringLiteral("117"), QStringLiteral("1"), cellText(row, IdColumn),
                             cellText(row, NameColumn), eventCode(cellText(row, EventTypeColumn)),
                             twoDigitPicture(cellText(row, PictureColumn))};
    return fields.join(QLatin1Char('&')) + QLatin1Char('&');
}

// ---------------------------------------------------------------- default reset

void ChangeXML::on_defButton_clicked()
{
    scanIcons();
    QDomDocument defaults;
    const QString path = CConfig::instance()->applicationFolder() + QStringLiteral("/SysSet.xml");
    if (!CGuardedXml::load(path, &defaults, CXmlLimits::settings()).ok)
        return;
    const QDomElement section = CSysSetFile::familySection(defaults, m_nControllerType)
                                    .firstChildElement(QStringLiteral("DeviceType"));
    QHash<QString, int> rowOfId;
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        rowOfId.insert(cellText(row, IdColumn), row);
    // Each default goes to the row of its own id: the project's catalogue may
    // list other types, or in another order, than the application's.
    for (QDomElement type = section.firstChildElement(QStringLiteral("Type")); !type.isNull();
         type = type.nextSiblingElement(QStringLiteral("Type"))) {
        const auto found = rowOfId.constFind(type.attribute(QStringLiteral("id")));
        // Hidden ids such as 94 have no row and are passed over, as is any default the project
        // does not list.
        if (found == rowOfId.cend())
            continue;
        const int row = found.value();
        // Goes through the model, so the existing item keeps its background; the picture cell is
        // replaced and copies it.
        m_pTable->model()->setData(m_pTable->model()->index(row, NameColumn),
                                   type.attribute(QStringLiteral("name")), Qt::EditRole);
        const QString picture = type.attribute(QStringLiteral("picture"));
        const QString iconPath = iconPaths.value(picture);
        setPictureCell(row, threeCharacterPicture(picture), iconPath.isEmpty() ? QIcon() : QIcon(iconPath));
    }
}

// ---------------------------------------------------------------- save

bool ChangeXML::openDocument()
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "can not open the file!";
        CMessageSink::information(nullptr, QStringLiteral("title"), QStringLiteral("can not open the file!"),
                                  QStringLiteral("OK"));
        return false;
    }
    QDomDocument parsed;
    // One byte more than the limit is read, so an oversized file still exceeds the limit when it
    // reaches the parser instead of being cut to fit.
    const CGuardedXml::Result result = CGuardedXml::parse(file.read(CXmlLimits::settings().maxBytes + 1), &parsed, CXmlLimits::settings());
    if (!result.ok) {
        CMessageSink::information(nullptr, QStringLiteral("title"),
                                  QStringLiteral("parse file failed at line row and column")
                                      + QString::number(result.errorLine) + QLatin1Char(',')
                                      + QString::number(result.errorColumn),
                                  QStringLiteral("OK"));
        return false;
    }
    if (parsed.isNull()) {
        CMessageSink::information(nullptr, QStringLiteral("title"), QStringLiteral("document is null!"),
                                  QStringLiteral("OK"));
        return false;
    }
    document = parsed;
    return true;
}

QMap<QString, QString> ChangeXML::attributeMap(const QDomElement &element)
{
    return CSysSetFile::attributeMap(element);
}

QDomElement ChangeXML::deviceTypeSection() const
{
    return CSysSetFile::familySection(document, m_nControllerType)
        .firstChildElement(QStringLiteral("DeviceType"));
}

// QDomElement is a handle to a shared node, so setting attributes on the loop's copy changes
// document itself. Attributes other than name and picture, such as EventType, stay as stored.
void ChangeXML::updateType(const QString &id, int row)
{
    for (QDomElement type : CSysSetFile::elementsBelow(deviceTypeSection(), QStringLiteral("Type"))) {
        if (type.attribute(QStringLiteral("id")) != id)
            continue;
        type.setAttribute(QStringLiteral("name"), cellText(row, NameColumn));
        type.setAttribute(QStringLiteral("picture"), twoDigitPicture(cellText(row, PictureColumn)));
    }
}

void ChangeXML::removeType(const QString &id)
{
    for (QDomElement type : CSysSetFile::elementsBelow(deviceTypeSection(), QStringLiteral("Type"))) {
        if (type.attribute(QStringLiteral("id")) == id)
            type.parentNode().removeChild(type);
    }
}

// Reached for ids missing from storedTypes: types whose name was empty at the last snapshot,
// including one removed by an earlier save and now named again.
void ChangeXML::createType(const QString &id, int row)
{
    // A type kept in the file with an empty name is named in place: a second
    // element of the same id would leave two answers to one type.
    for (const QDomElement &type : CSysSetFile::elementsBelow(deviceTypeSection(), QStringLiteral("Type"))) {
        if (type.attribute(QStringLiteral("id")) == id) {
            updateType(id, row);
            return;
        }
    }
    QDomElement section = deviceTypeSection();
    if (section.isNull())
        return;
    QDomElement type = document.createElement(QStringLiteral("Type"));
    type.setAttribute(QStringLiteral("id"), id);
    type.setAttribute(QStringLiteral("name"), cellText(row, NameColumn));
    type.setAttribute(QStringLiteral("canEdit"), QStringLiteral("0"));
    type.setAttribute(QStringLiteral("picture"), twoDigitPicture(cellText(row, PictureColumn)));
    const QString eventText = cellText(row, EventTypeColumn);
    // An empty cell leaves the attribute out instead of writing code 0.
    if (!eventText.isEmpty())
        type.setAttribute(QStringLiteral("EventType"), eventCode(eventText));
    section.appendChild(type);
}

// A changed row that was stored and still has a name is updated, one whose name was cleared is
// removed, and one newly named is created. Unnamed rows that were not stored leave the file alone,
// even with a new picture.
void ChangeXML::on_savePushButton_clicked()
{
    if (!openDocument())
        return;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        if (!rowChanged(row))
            continue;
        const QString id = cellText(row, IdColumn);
        const bool named = !cellText(row, NameColumn).isEmpty();
        const bool stored = storedTypes.contains(id);
        if (stored && named)
            updateType(id, row);
        else if (stored)
            removeType(id);
        else if (named)
            createType(id, row);
    }
    // On failure the snapshot stays old, so the same rows count as changed at the next attempt.
    if (!CSysSetFile::save(xmlPath, document)) {
        qWarning() << "error";
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("保存失败！"), {tr("Yes")}, 0});
        return;
    }
    CConfig *config = CConfig::instance();
    config->loadSysSet(true);
    // Icons of a type may have changed with its picture.
    config->m_hashPixmap.clear();
    config->m_hashImage.clear();
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("保存成功"), {tr("Yes")}, 0});
    // From here on the saved texts are the reference, and a type removed just now counts as not
    // stored.
    rememberStoredTypes();
}

// ---------------------------------------------------------------- download

void ChangeXML::on_downButton_clicked()
{
    const QModelIndexList cells = m_pTable->selectionModel()->selectedIndexes();
    QString text;
    int records = 0;
    int previousRow = -1;
    // Cells of one row that follow each other count once: rows 4, 4, 5 give two records. The start
    // value -1 matches no row.
    for (const QModelIndex &cell : cells) {
        if (cell.row() == previousRow)
            continue;
        previousRow = cell.row();
        text += downloadRecord(cell.row());
        ++records;
    }
    if (records == 0) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("没有选择设备，无法下载！"), {tr("Yes")}, 0});
        return;
    }
    closeProgressDialog();
    progressDialog = new QProgressDialog(QString(), tr("取消"), 0, cells.size());
    progressDialog->setWindowModality(Qt::ApplicationModal);
    progressDialog->setValue(cells.size());
    progressDialog->show();

    CEvent event;
    event.m_uchKind = 19;
    event.m_nCount = records;
    event.m_strText2 = text;
    // If the dialog is deleted meanwhile, its destructor has already closed the progress dialog,
    // so the early return leaves nothing behind.
    QPointer<ChangeXML> self(this);
    // The result is the receiver's answer; with no receiver connected it is false, and the failure
    // text is shown.
    const bool sent = emit sendEvent(QVariant::fromValue(event));
    // The main window waits with the event loop running; the dialog may be gone.
    if (!self)
        return;
    const QString outcome = sent ? tr("下载完毕！") : tr("下载失败：未连接到控制器！");
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), outcome, {tr("Yes")}, 0});
    closeProgressDialog();
}

void ChangeXML::closeProgressDialog()
{
    // The dialog has no parent, so it must be deleted here; the QPointer is null when none exists.
    if (progressDialog) {
        progressDialog->cancel();
        delete progressDialog;
    }
    progressDialog = nullptr;
}
