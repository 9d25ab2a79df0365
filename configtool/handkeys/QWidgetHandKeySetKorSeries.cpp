/*
 * Shows a hand-key panel's 16 keys and lets the operator assign each one a device type and a range
 * of zones and device numbers. Choosing a panel loads its key records, writes the captions and
 * clicks key 1; selecting a key copies its record into the five range fields. The fields work
 * through two kinds of signal: currentIndexChanged rebuilds the lists that depend on a choice,
 * while activated, which Qt emits for a user's choice alone, writes to the record. Each such edit
 * is put in order, saved and read back into the fields. Slots are bound by object name, so names
 * matter.
 */
#include "QWidgetHandKeySetKorSeries.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CHandKey.h"
#include "HandKeyPanel.h"
#include "QComboBoxEx.h"
#include "QProject.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

const char *const CaptionStyle = "color: rgb(255, 255, 255);\nbackground-color: rgb(0, 0, 0);\nborder-radius:2px;";
const char *const FrameStyle = "border:3px solid black; border-color: rgb(0, 85, 255); border-radius:2px;";
// Also the split between the two columns: keys 1 to 8 stand on the left, 9 to 16 on the right.
const int KeysPerColumn = 8;

// An empty number stands for the whole zone and is shown as a star.
QString orStar(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("*") : text;
}

QFont pointFont(const QFont &base, int points, bool bold = false)
{
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

// The order matters: fillLists adds the first panel, which at once runs the panel slot and clicks
// key 1. By then the slots must be connected, m_panels filled and the selection frame created, so
// fillLists comes last.
QWidgetHandKeySetKorSeries::QWidgetHandKeySetKorSeries(QWidget *parent)
    : QWidget(parent)
{
    // The back button's picture lives in this static library's resources.
    Q_INIT_RESOURCE(handkeys);
    // Closing the form destroys it, so a caller must not use its pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setupForm();
    m_pProject = CGlobal::instance()->project();
    if (m_pProject) {
        const QHash<quint8, HandKeyPanel *> panels =
            m_pProject->handKeyPanels(static_cast<quint8>(CGlobal::instance()->selectedControllerId()));
        for (auto it = panels.cbegin(); it != panels.cend(); ++it)
            m_panels.insert(it.key(), it.value());
    }
    // A key and its caption share one slot, which tells them apart by object name.
    for (auto *table : {&m_keyButtons, &m_captionButtons})
        for (QPushButton *button : qAsConst(*table))
            connect(button, &QPushButton::clicked, this, &QWidgetHandKeySetKorSeries::handKey_clicked);
    // The key area has its height from setGeometry, so the layout need not have run yet: (431 - 1
    // - 9) / 8 = 52.6, rounded to 53 pixels per row.
    m_nRowPitch = static_cast<int>(std::lround((m_pKeyArea->height() - 1 - 9) / double(KeysPerColumn)));
    m_pFrame = new QLabel(m_pKeyArea);
    m_pFrame->setObjectName(QStringLiteral("selectionFrame"));
    m_pFrame->resize(170, m_nRowPitch + 2);
    m_pFrame->setStyleSheet(QLatin1String(FrameStyle));
    // The frame is created after the buttons and lies above them; without this it would swallow
    // clicks meant for the selected key.
    m_pFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The result is used unchecked, so the label must keep the name setupForm gives it.
    findChild<QLabel *>(QStringLiteral("label_21"))->hide();
    fillLists();
}

QWidgetHandKeySetKorSeries::~QWidgetHandKeySetKorSeries() = default;

// ---------------------------------------------------------------- form

void QWidgetHandKeySetKorSeries::setupForm()
{
    setObjectName(QStringLiteral("QWidgetHandKeySetKorSeries"));
    resize(800, 530);
    setWindowTitle(tr("Form"));

    m_pTitle = new QLabel(tr("HandKey Define"), this);
    m_pTitle->setObjectName(QStringLiteral("label_Title"));
    m_pTitle->setGeometry(0, 0, 802, 41);
    m_pTitle->setFont(pointFont(font(), 14, true));
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setStyleSheet(QStringLiteral("QFrame\n{\n   background-color: rgb(99, 198, 255);\n"
                                           "   color:rgb(255,255,255);\n}"));

    auto *back = new QPushButton(this);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setGeometry(3, 3, 35, 35);
    back->setIcon(QIcon(QStringLiteral(":/zyn/ico/back.png")));
    back->setStyleSheet(QStringLiteral("border: 1px solid rgb(250, 250, 250);\nborder-radius:5px;\n"
                                       "background-color: rgb(217, 255, 181);"));

    m_pPanelBox = new QComboBox(this);
    m_pPanelBox->setObjectName(QStringLiteral("comboBox_handkey"));
    m_pPanelBox->setGeometry(120, 5, 151, 31);
    m_pPanelBox->setFont(pointFont(font(), 11));
    auto *panelLabel = new QLabel(tr("选择盘号:"), this);
    panelLabel->setObjectName(QStringLiteral("label_21"));
    panelLabel->move(50, 15);

    buildKeyArea();
    buildRangeArea();

    // Created after the range area because it overlaps that area's left edge (x 380 to 421 against
    // 400) and has to be drawn on top of it.
    m_pKeyNumber = new QLabel(QStringLiteral("0"), this);
    m_pKeyNumber->setObjectName(QStringLiteral("label_handkeyNo"));
    m_pKeyNumber->setGeometry(380, 160, 41, 41);
    m_pKeyNumber->setFont(pointFont(font(), 24));
    m_pKeyNumber->setAlignment(Qt::AlignCenter);
    m_pKeyNumber->setStyleSheet(QStringLiteral("color: rgb(99, 198, 255);"));

    // Connects on_<object name>_<signal> slots to the children that exist now, so it must follow
    // their creation and naming. Renaming a child without its slot leaves that slot unconnected.
    QMetaObject::connectSlotsByName(this);
}

void QWidgetHandKeySetKorSeries::buildKeyArea()
{
    m_pKeyArea = new QWidget(this);
    m_pKeyArea->setObjectName(QStringLiteral("widget_handkey"));
    m_pKeyArea->setGeometry(20, 50, 351, 431);
    m_pKeyArea->setStyleSheet(QStringLiteral("#widget_handkey\n{\nborder:1px solid black;\n"
                                             "background-color: rgb(200, 200, 200);\nborder-color: rgb(0, 0, 0);\n}"));
    auto *row = new QHBoxLayout(m_pKeyArea);
    row->setSpacing(10);
    row->setContentsMargins(0, 5, 0, 5);
    for (int column = 0; column < 2; ++column) {
        auto *grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("gridLayout_%1").arg(column + 1));
        grid->setSpacing(4);
        for (int line = 0; line < KeysPerColumn; ++line) {
            const int n = column * KeysPerColumn + line + 1;
            auto *key = new QPushButton(QString::number(n), m_pKeyArea);
            // handKey_clicked reads the key number back from this name and from the caption's name
            // below.
            key->setObjectName(QStringLiteral("pushBtn_%1").arg(n));
            key->setFixedSize(50, 40);
            auto *caption = new QPushButton(m_pKeyArea);
            caption->setObjectName(QStringLiteral("pushBtnLbl_%1").arg(n));
            caption->setMinimumHeight(40);
            caption->setMaximumHeight(40);
            caption->setStyleSheet(QLatin1String(CaptionStyle));
            grid->addWidget(key, line, 0);
            grid->addWidget(caption, line, 1);
            m_keyButtons.insert(n, key);
            m_captionButtons.insert(n, caption);
        }
        row->addLayout(grid);
    }
}

QComboBoxEx *QWidgetHandKeySetKorSeries::rangeField(const char *name, int x, int y, int width, const char *labelName,
                                                     const QString &label, int labelX)
{
    auto *field = new QComboBoxEx(m_pRangeArea);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(x, y, width, 51);
    field->setFont(pointFont(font(), 14));
    auto *caption = new QLabel(label, m_pRangeArea);
    caption->setObjectName(QLatin1String(labelName));
    // The caption fills the space from labelX up to 5 pixels before the field: x 110 and labelX 40
    // give a width of 65.
    caption->setGeometry(labelX, y, x - labelX - 5, 51);
    caption->setFont(pointFont(font(), 14));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return field;
}

void QWidgetHandKeySetKorSeries::buildRangeArea()
{
    m_pRangeArea = new QWidget(this);
    m_pRangeArea->setObjectName(QStringLiteral("widget_opt"));
    m_pRangeArea->setGeometry(400, 50, 381, 431);
    m_pRangeArea->setStyleSheet(QStringLiteral("#widget_opt\n{\nborder:4px solid black;\n"
                                               "border-color: rgb(99, 198, 255);\nborder-radius:10px;\n}"));
    m_pDevType = rangeField("comboBox_devType", 110, 30, 251, "label_12", tr("设备类型:"), 0);
    m_pZone = rangeField("comboBox_zoneNum", 110, 120, 91, "label_10", tr("区:"), 40);
    m_pNumber = rangeField("comboBox_devNum", 280, 120, 81, "label_11", tr("编号:"), 200);
    m_pEndZone = rangeField("comboBox_zoneNum_1", 110, 205, 91, "label_14", tr("区:"), 40);
    m_pEndNumber = rangeField("comboBox_devNum_1", 280, 205, 81, "label_13", tr("编号:"), 200);
    auto *arrow = new QLabel(QStringLiteral("↓"), m_pRangeArea);
    arrow->setObjectName(QStringLiteral("label_15"));
    arrow->move(80, 170);
    arrow->setFont(pointFont(font(), 14));
}

void QWidgetHandKeySetKorSeries::fillLists()
{
    // The blank entry at index 0 with data 0 means no device type; the slots rely on it being
    // first.
    m_pDevType->addItem(QString(), 0);
    if (m_pProject) {
        const quint8 controller = static_cast<quint8>(CGlobal::instance()->selectedControllerId());
        for (int type : m_pProject->deviceTypesInZones(controller))
            m_pDevType->addItem(typeText(type) + QLatin1Char(' ') + CConfig::instance()->deviceTypeName(type), type);
    }
    // The types must be listed before this, since adding the first panel loads key 1, whose type
    // is looked up in that list.
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it)
        m_pPanelBox->addItem(QString::number(it.key()));
}

// ---------------------------------------------------------------- panels and keys

QString QWidgetHandKeySetKorSeries::typeText(int deviceType)
{
    // Pads with zeros to the configured width: type 7 at width 3 gives "007".
    return QStringLiteral("%1").arg(deviceType, CGlobal::instance()->deviceTypeWidth, 10, QLatin1Char('0'));
}

// Without translation, zone 1, number 3, type 7 at width 3 gives "Z:1 D:3 007"; a range puts its
// end on a second line in the same form.
QString QWidgetHandKeySetKorSeries::keyCaption(const CHandKey &key)
{
    if (key.keyType != DefinedKey)
        return tr("UNDEFINE");
    const QString type = typeText(key.deviceType);
    // An empty start zone means all zones, as setStart stores it.
    if (key.zoneNo.isEmpty())
        return tr("全部") + QLatin1Char(' ') + type;
    const auto part = [&type](const QString &zone, const QString &number) {
        return tr("Z") + QLatin1Char(':') + zone + QLatin1Char(' ') + tr("D") + QLatin1Char(':') + orStar(number)
               + QLatin1Char(' ') + type;
    };
    QString caption = part(key.zoneNo, key.deviceNumber);
    if (!key.endZoneNo.isEmpty())
        caption += QLatin1Char('\n') + part(key.endZoneNo, key.endDeviceNumber);
    return caption;
}

// Calls the slot directly, so the panel box keeps its own selection.
void QWidgetHandKeySetKorSeries::showPanel(int panelNo)
{
    on_comboBox_handkey_currentIndexChanged(QString::number(panelNo));
}

void QWidgetHandKeySetKorSeries::on_comboBox_handkey_currentIndexChanged(const QString &text)
{
    m_pTitle->setText(tr("HandKey Define - ") + text);
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is not a number, or a number not in m_panels, leaves no panel; the keys then all
    // read as undefined and edits are ignored.
    m_pPanel = ok ? m_panels.value(static_cast<quint8>(number)) : nullptr;
    m_keys = m_pPanel ? m_pPanel->keys() : QHash<quint8, CHandKey *>();
    for (int n = 1; n <= Keys; ++n)
        writeCaption(n);
    m_nCurrentKey = 1;
    // click() runs handKey_clicked before returning, so the first key is loaded the same way as by
    // a user's click.
    m_keyButtons.value(1)->click();
}

void QWidgetHandKeySetKorSeries::writeCaption(int n)
{
    const CHandKey *key = m_keys.value(static_cast<quint8>(n));
    m_captionButtons.value(n)->setText(key ? keyCaption(*key) : tr("UNDEFINE"));
}

// Null when there is no panel or the panel has no record for the key. A non-null result therefore
// also guarantees m_pPanel, which storeCurrentKey depends on.
CHandKey *QWidgetHandKeySetKorSeries::currentRecord() const
{
    return m_pPanel ? m_keys.value(static_cast<quint8>(m_nCurrentKey)) : nullptr;
}

void QWidgetHandKeySetKorSeries::handKey_clicked()
{
    // The number is what remains of the name: "pushBtnLbl_12" becomes "12". A call without a
    // sender leaves an empty name, which fails the conversion and is ignored.
    QString name = sender() ? sender()->objectName() : QString();
    name.remove(QStringLiteral("pushBtnLbl_"));
    name.remove(QStringLiteral("pushBtn_"));
    bool ok = false;
    const int n = name.toInt(&ok);
    if (ok && n >= 1 && n <= Keys)
        selectKey(n);
}

void QWidgetHandKeySetKorSeries::pickText(QComboBox *box, const QString &text)
{
    // Empty or unlisted text falls back to the first entry; the record itself is not touched.
    const int index = text.isEmpty() ? 0 : box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(qMax(0, index));
}

// Loads the key into the fields without saving: setting an index in code emits
// currentIndexChanged, not activated.
void QWidgetHandKeySetKorSeries::selectKey(int n)
{
    m_nCurrentKey = n;
    m_pKeyNumber->setText(QString::number(n));
    const int line = (n - 1) % KeysPerColumn;
    m_pFrame->move(n <= KeysPerColumn ? 5 : 177, 5 + m_nRowPitch * line);
    const CHandKey *key = currentRecord();
    if (!key || key->keyType != DefinedKey) {
        for (QComboBox *box : {static_cast<QComboBox *>(m_pDevType), static_cast<QComboBox *>(m_pZone),
                               static_cast<QComboBox *>(m_pNumber), static_cast<QComboBox *>(m_pEndZone),
                               static_cast<QComboBox *>(m_pEndNumber)})
            box->setCurrentIndex(0);
        return;
    }
    // Each list is filled from the choice before it, so they are set in order.
    m_pDevType->setCurrentIndex(qMax(0, m_pDevType->findData(int(key->deviceType))));
    pickText(m_pZone, key->zoneNo);
    pickText(m_pNumber, key->deviceNumber);
    pickText(m_pEndZone, key->endZoneNo);
    pickText(m_pEndNumber, key->endDeviceNumber);
}

// Covers the five range fields; the key buttons and panel box stay usable, so keys can still be
// viewed while locked.
void QWidgetHandKeySetKorSeries::lockEditing(bool locked)
{
    for (QWidget *field : {static_cast<QWidget *>(m_pDevType), static_cast<QWidget *>(m_pZone),
                           static_cast<QWidget *>(m_pNumber), static_cast<QWidget *>(m_pEndZone),
                           static_cast<QWidget *>(m_pEndNumber)})
        field->setEnabled(!locked);
}

void QWidgetHandKeySetKorSeries::on_btnBack_clicked()
{
    close();
}

// ---------------------------------------------------------------- choices

QString QWidgetHandKeySetKorSeries::allText() const
{
    // Used both as the list entry and in comparisons with it, so both must come from here to match
    // in any language.
    return tr("all");
}

int QWidgetHandKeySetKorSeries::chosenDeviceType() const
{
    return m_pDevType->currentData().toInt();
}

// The caller must have checked currentRecord(), as setStart and setEnd use it without a test.
void QWidgetHandKeySetKorSeries::setStart(const QString &number)
{
    CHandKey *key = currentRecord();
    const QString zone = m_pZone->currentText();
    key->zoneNo = zone == allText() ? QString() : zone;
    key->deviceNumber = number;
}

void QWidgetHandKeySetKorSeries::setEnd(const QString &number)
{
    CHandKey *key = currentRecord();
    // The end list has a blank entry instead of "all", so its text is stored unchanged; blank
    // means no end.
    key->endZoneNo = m_pEndZone->currentText();
    key->endDeviceNumber = number;
}

void QWidgetHandKeySetKorSeries::storeCurrentKey()
{
    CHandKey *key = currentRecord();
    // Ordering comes before saving, so the stored record and the caption both hold the corrected
    // range.
    normaliseRange(*key);
    m_pPanel->saveKey(*key);
    writeCaption(m_nCurrentKey);
    // The order may have changed the range: the fields show what was stored,
    // so the next choice does not mix it with the fields' older values.
    selectKey(m_nCurrentKey);
}

void QWidgetHandKeySetKorSeries::on_comboBox_devType_activated(int index)
{
    CHandKey *key = currentRecord();
    if (!key)
        return;
    // The blank type wipes the whole definition; the record stays and is saved as undefined.
    if (index < 1) {
        key->keyType = 0;
        key->deviceType = 0;
        key->zoneNo.clear();
        key->deviceNumber.clear();
        key->endZoneNo.clear();
        key->endDeviceNumber.clear();
    } else {
        key->keyType = DefinedKey;
        key->deviceType = static_cast<quint8>(m_pDevType->itemData(index).toInt());
        // When the type has changed, currentIndexChanged has already run: the zone list stands at
        // "all" and the end list is empty, so the new definition starts as all zones.
        setStart(QString());
        setEnd(QString());
    }
    storeCurrentKey();
}

void QWidgetHandKeySetKorSeries::on_comboBox_zoneNum_activated(const QString &)
{
    if (!currentRecord())
        return;
    // A number belongs to its zone, so a new zone starts again with the whole zone.
    setStart(QString());
    storeCurrentKey();
}

void QWidgetHandKeySetKorSeries::on_comboBox_devNum_activated(const QString &text)
{
    if (!currentRecord())
        return;
    setStart(text);
    storeCurrentKey();
}

void QWidgetHandKeySetKorSeries::on_comboBox_zoneNum_1_activated(const QString &)
{
    if (!currentRecord())
        return;
    // Saving may fill the number in again: with start number 5, choosing an end zone gives end
    // number 5 as well.
    setEnd(QString());
    storeCurrentKey();
}

void QWidgetHandKeySetKorSeries::on_comboBox_devNum_1_activated(const QString &text)
{
    if (!currentRecord())
        return;
    setEnd(text);
    storeCurrentKey();
}

// ---------------------------------------------------------------- dependent lists

void QWidgetHandKeySetKorSeries::on_comboBox_devType_currentIndexChanged(int index)
{
    m_pZone->clear();
    if (index < 1 || !m_pProject)
        return;
    // As the first item, it becomes current at once and runs the zone slot, which empties the end
    // zone list. That makes the end list get rebuilt for the new type.
    m_pZone->addItem(allText());
    const QMap<QString, QString> zones = m_pProject->zonesWithDeviceType(m_pDevType->itemData(index).toInt());
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        m_pZone->addItem(it.key());
        // The map's value is shown as the entry's tooltip.
        m_pZone->setItemData(m_pZone->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

void QWidgetHandKeySetKorSeries::on_comboBox_zoneNum_currentIndexChanged(const QString &text)
{
    m_pNumber->clear();
    if (chosenDeviceType() == 0 || !m_pProject)
        return;
    // The blank entry stands for the whole zone.
    m_pNumber->addItem(QString());
    // All zones together have neither single numbers nor an end, so the end list is emptied.
    if (text == allText()) {
        m_pEndZone->clear();
        return;
    }
    const QMap<QString, QString> numbers = m_pProject->zoneLocalNumbers(chosenDeviceType(), text);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        m_pNumber->addItem(it.key());
        m_pNumber->setItemData(m_pNumber->count() - 1, it.value(), Qt::ToolTipRole);
    }
    // Filled only when empty, so moving from one start zone to another keeps the chosen end zone.
    // The copy starts at index 1 to leave out "all".
    if (m_pEndZone->count() == 0) {
        m_pEndZone->addItem(QString());
        for (int i = 1; i < m_pZone->count(); ++i)
            m_pEndZone->addItem(m_pZone->itemText(i));
    }
}

void QWidgetHandKeySetKorSeries::on_comboBox_zoneNum_1_currentIndexChanged(const QString &text)
{
    m_pEndNumber->clear();
    if (chosenDeviceType() == 0 || !m_pProject)
        return;
    m_pEndNumber->addItem(QString());
    // Without an end zone the number list keeps just its blank entry.
    if (text.isEmpty())
        return;
    const QMap<QString, QString> numbers = m_pProject->zoneLocalNumbers(chosenDeviceType(), text);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        m_pEndNumber->addItem(it.key());
        m_pEndNumber->setItemData(m_pEndNumber->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

// No list depends on the start number; storing it is done by the activated slot.
void QWidgetHandKeySetKorSeries::on_comboBox_devNum_currentIndexChanged(const QString &) {}

// ---------------------------------------------------------------- range order

void QWidgetHandKeySetKorSeries::normaliseRange(CHandKey &key)
{
    // References into the record, so the swaps and clears below change the key itself.
    QString &z1 = key.zoneNo;
    QString &d1 = key.deviceNumber;
    QString &z2 = key.endZoneNo;
    QString &d2 = key.endDeviceNumber;
    // No end zone means a single device, a whole zone or all zones, with nothing to order.
    if (z2.isEmpty())
        return;
    // A range has numbers at both ends or at neither, and the start decides: a missing end number
    // is copied from it, and an end number without a start number is dropped.
    if (!d1.isEmpty() && d2.isEmpty())
        d2 = d1;
    else if (d1.isEmpty() && !d2.isEmpty())
        d2.clear();
    if (d1.isEmpty()) {
        // Compared as numbers, because as text "10" would sort before "9".
        if (z1.toInt() > z2.toInt())
            std::swap(z1, z2);
        return;
    }
    if (z1 == z2) {
        // Within one zone, 8 to 3 becomes 3 to 8; 5 to 5 is one device, so its end is cleared.
        if (d1.toInt() > d2.toInt()) {
            std::swap(d1, d2);
        } else if (d1.toInt() == d2.toInt()) {
            z2.clear();
            d2.clear();
        }
        return;
    }
    // Each number moves with its zone: zone 3 number 1 to zone 1 number 8 becomes zone 1 number 8
    // to zone 3 number 1.
    if (z1.toInt() > z2.toInt()) {
        std::swap(z1, z2);
        std::swap(d1, d2);
    }
}
