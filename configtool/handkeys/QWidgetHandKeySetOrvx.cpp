/*
 * Shows one hand-key panel as numbered rows of keys and LEDs and passes clicks on them to a
 * definition editor. Loading a panel number fetches its records from the project, or makes an
 * empty panel, and turns each record into a caption and a colour. A click stores the row number in
 * m_nCurrent, moves a frame over the row and hands the record to the editor, whose sendOk signal
 * leads back to a redraw. Keys and LEDs share m_nCurrent, so the visible frame tells which kind it
 * belongs to. The clear actions either send texts for the controller or empty the records and save
 * them.
 */
#include "QWidgetHandKeySetOrvx.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CHandKey.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "HandKeyPanel.h"
#include "QProject.h"
#include "QWidgetHandKeyDefineOrvx.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace {

const char *const CaptionStyle = "background-color: rgb(255, 255, 255);\nborder-radius:2px;";
const char *const FrameStyle = "border:3px solid black; border-color: rgb(0, 85, 255); border-radius:2px;";

// Each half is translated by itself and joined with a slash, so "Silence" and "Activation" remain
// separate translation entries.
QString tr2(const char *first, const char *second)
{
    return QWidgetHandKeySetOrvx::tr(first) + QLatin1Char('/') + QWidgetHandKeySetOrvx::tr(second);
}

// Pads to at least two decimal digits: 7 becomes "07", 17 stays "17" and 123 keeps all three.
QString typeText(quint8 deviceType)
{
    return QStringLiteral("%1").arg(deviceType, 2, 10, QLatin1Char('0'));
}

// Both conditions must hold, mode 0 and an action device type; otherwise event type 12 gets the
// start/stop wording in the captions.
bool silenceActivation(const CHandKey &record)
{
    return CConfig::instance()->m_uchMode == 0 && CConfig::isActionDeviceType(record.deviceType);
}

// Replaces only an empty text, so "0" stays "0" in a key caption; ledCaption has its own rule for
// that.
QString orStar(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("*") : text;
}

} // namespace

QWidgetHandKeySetOrvx::QWidgetHandKeySetOrvx(QWidget *parent, uchar panelNo)
    : QWidget(parent)
    , m_pMainWindow(parent)
    , m_uchPanelNo(panelNo)
{
    // Closing the widget deletes it, and the editor, areas and buttons go with it as its children.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Form"));
    m_pDefine = new QWidgetHandKeyDefineOrvx(this);
    connect(m_pDefine, &QWidgetHandKeyDefineOrvx::sendOk, this, &QWidgetHandKeySetOrvx::handleDefineOk);
    m_pDefine->hide();
    // Fills the button tables and creates both areas, which the connections and frames below
    // depend on.
    arrangeWidgets();
    m_pProject = CGlobal::instance()->project();
    m_uchControllerId = CGlobal::instance()->selectedControllerId();

    // Number buttons and captions of one kind share a slot, which tells the rows apart by the
    // sender's object name.
    for (auto *table : {&m_ledButtons, &m_ledLabels})
        for (QPushButton *button : qAsConst(*table))
            connect(button, &QPushButton::clicked, this, &QWidgetHandKeySetOrvx::led_clicked);
    for (auto *table : {&m_keyButtons, &m_keyLabels})
        for (QPushButton *button : qAsConst(*table))
            connect(button, &QPushButton::clicked, this, &QWidgetHandKeySetOrvx::key_clicked);
    // The frame lies over the selected row and would swallow its clicks, so it is itself a button
    // connected to the same slot. As a child of the area it uses the same coordinates as the row
    // buttons, and being made after them it is stacked above them.
    const auto frame = [this](const char *name, QWidget *area, void (QWidgetHandKeySetOrvx::*slot)()) {
        auto *button = new QPushButton(area);
        button->setObjectName(QLatin1String(name));
        button->setStyleSheet(QLatin1String(FrameStyle));
        // An explicit hide keeps the frame out of sight when the parent is shown later.
        button->hide();
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_pCurLed = frame("curLed", m_pLedArea, &QWidgetHandKeySetOrvx::led_clicked);
    m_pCurKey = frame("curKey", m_pKeyArea, &QWidgetHandKeySetOrvx::key_clicked);

    m_pPanelLabel->hide();
    m_pPanelBox->hide();
    m_pPanelBox->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }"));
    m_pPanelBox->setView(new QListView(m_pPanelBox));
    // Links the box to its slot through the object name comboBox_handkey and the slot's own name.
    // Renaming just one of them would break the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    // The first item added to an empty combo box becomes current and emits currentIndexChanged, so
    // this line loads the panel, though the box stays hidden. It must come after the connection by
    // name, and after the project pointer, button tables and frames that the slot uses.
    m_pPanelBox->addItem(QString::number(panelNo));
}

QWidgetHandKeySetOrvx::~QWidgetHandKeySetOrvx() = default;

// Lays out count rows in groups of ten, each group a grid of its own: 20 keys make two groups and
// 40 LEDs make four. Buttons and captions are entered in the two tables under numbers from 1, the
// same numbering the records are looked up by.
QWidget *QWidgetHandKeySetOrvx::buildArea(const char *name, const char *buttonName, const char *labelName, int count,
                                          QHash<uchar, QPushButton *> *buttons, QHash<uchar, QPushButton *> *labels)
{
    auto *area = new QWidget(this);
    area->setObjectName(QLatin1String(name));
    // The selector with the object name keeps border and background on the area itself; a plain
    // rule would pass on to the buttons inside.
    area->setStyleSheet(QStringLiteral("#%1\n{\nborder:1px solid black;\nbackground-color: rgb(200, 200, 200);\n"
                                       "border-color: rgb(0, 0, 0);\n}")
                            .arg(QLatin1String(name)));
    auto *columns = new QHBoxLayout(area);
    columns->setSpacing(15);
    columns->setContentsMargins(10, 10, 10, 10);
    // The count also serves as the mark of the kind, which works only while the key and LED counts
    // differ.
    const bool led = count == HandKeyPanel::LedCount;
    QGridLayout *grid = nullptr;
    for (int n = 1; n <= count; ++n) {
        // Number 13 gives (13 - 1) % 10 = 2, the third row of the second grid. Starting at 1 makes
        // this branch run on the first pass, before grid is used.
        if ((n - 1) % 10 == 0) {
            grid = new QGridLayout;
            grid->setHorizontalSpacing(0);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 3);
            columns->addLayout(grid);
        }
        auto *button = new QPushButton(QString::number(n), area);
        // The number at the end of the name is what the click slots read back, so the prefixes
        // passed in must match those they strip.
        button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(buttonName)).arg(n));
        button->setMaximumWidth(40);
        if (led) {
            button->setMinimumWidth(20);
            button->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);\nborder-radius:4px;"));
        }
        auto *caption = new QPushButton(area);
        caption->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(labelName)).arg(n));
        caption->setStyleSheet(QLatin1String(CaptionStyle));
        grid->addWidget(button, (n - 1) % 10, 0);
        grid->addWidget(caption, (n - 1) % 10, 1);
        buttons->insert(static_cast<uchar>(n), button);
        labels->insert(static_cast<uchar>(n), caption);
    }
    return area;
}

void QWidgetHandKeySetOrvx::arrangeWidgets()
{
    m_pTitle = new QLabel(tr("ZCP"), this);
    m_pTitle->setObjectName(QStringLiteral("label_Title"));
    QFont titleFont = m_pTitle->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    m_pTitle->setFont(titleFont);
    m_pTitle->setMinimumHeight(40);
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setStyleSheet(QStringLiteral("#label_Title\n{\nbackground-color: rgb(99, 198, 255);\n"
                                           "color:rgb(255,255,255);\n}\n"));
    m_pPanelLabel = new QLabel(tr("选择盘号:"), this);
    m_pPanelLabel->setObjectName(QStringLiteral("label_21"));
    m_pPanelLabel->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    m_pPanelBox = new QComboBox(this);
    m_pPanelBox->setObjectName(QStringLiteral("comboBox_handkey"));
    const auto section = [this](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        QFont font = label->font();
        font.setPointSize(14);
        label->setFont(font);
        label->setFixedHeight(20);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
        return label;
    };
    m_pKeyTitle = section(tr("Button"), "labSetTitle_key");
    m_pLedTitle = section(tr("LED"), "labSetTitle_led");
    m_pKeyArea = buildArea("widget_key", "pushButtonKey_", "pbLabelKey_", HandKeyPanel::KeyCount, &m_keyButtons,
                           &m_keyLabels);
    m_pLedArea = buildArea("widget_led", "pushButtonLED_", "pbLabelLED_", HandKeyPanel::LedCount, &m_ledButtons,
                           &m_ledLabels);

    // The panel label and combo box are given no place in this layout, since the constructor hides
    // both.
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(15);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->addWidget(m_pTitle, 0, 0, 1, 2);
    grid->addWidget(m_pKeyTitle, 1, 0);
    grid->addWidget(m_pLedTitle, 1, 1);
    grid->addWidget(m_pKeyArea, 2, 0);
    grid->addWidget(m_pLedArea, 2, 1);
}

QString QWidgetHandKeySetOrvx::title() const
{
    return m_pTitle->text();
}

// Calls the slot directly instead of changing the combo box, so a panel already shown is read
// again too. The editor's lists are refreshed after the new panel is in place.
void QWidgetHandKeySetOrvx::refreshPanel(int panelNo)
{
    on_comboBox_handkey_currentIndexChanged(QString::number(panelNo));
    m_pDefine->refreshCombos();
}

void QWidgetHandKeySetOrvx::on_comboBox_handkey_currentIndexChanged(const QString &text)
{
    // Text that is not a number gives panel 0, and larger numbers wrap to a byte: 257 becomes 1.
    m_uchPanelNo = static_cast<quint8>(text.toInt());
    // Read again at each load, so that the panel comes from the controller selected at that
    // moment.
    m_uchControllerId = CGlobal::instance()->selectedControllerId();
    m_pTitle->setText(tr("ZCP") + QLatin1Char(' ') + QString::number(m_uchPanelNo) + QLatin1Char('#'));
    // An unknown number yields null just as a missing project does, and both lead to the new panel
    // below.
    m_pPanel = m_pProject ? m_pProject->handKeyPanels(m_uchControllerId).value(m_uchPanelNo) : nullptr;
    if (!m_pPanel) {
        auto made = std::make_shared<HandKeyPanel>(m_uchControllerId, m_uchPanelNo);
        if (m_pProject)
            m_pProject->setHandKeyPanel(m_uchPanelNo, made, m_uchControllerId);
        // Set whether or not the project took the panel. The assignment may free the panel made
        // before, so m_pPanel and both record tables must be replaced before an old record is used
        // again.
        m_pUnfiledPanel = made;
        m_pPanel = made.get();
    }
    // Copies the table but not the records: the pointers lead to the same objects, so edits made
    // through them need no copying back.
    m_ledRecords = m_pPanel->leds();
    for (uchar n = 1; n <= HandKeyPanel::LedCount; ++n)
        updateLedView(n, m_ledRecords.value(n));
    m_keyRecords = m_pPanel->keys();
    for (uchar n = 1; n <= HandKeyPanel::KeyCount; ++n)
        updateKeyView(n, m_keyRecords.value(n));
    // The frames marked a row of the panel shown before, so the new one starts with nothing
    // selected.
    m_pCurKey->hide();
    m_pCurLed->hide();
}

// The key type chooses the layout and, for type 3, the event type chooses the first line. Type 3
// with event type 13, zone "2", no device number and device type 7 gives "隔离/释放" above "2-* 07".
// Other event types than 12 and 13 leave the first line empty.
QString QWidgetHandKeySetOrvx::keyCaption(const CHandKey &key)
{
    switch (key.keyType) {
    case 2:
        return QStringLiteral("Sounder\n Z:%1").arg(key.zoneNo);
    case 3: {
        QString operation;
        if (key.keyEventType == 12)
            operation = silenceActivation(key) ? tr2("Silence", "Activation") : tr2("启动", "停动");
        else if (key.keyEventType == 13)
            operation = tr("隔离/释放");
        return operation
            + QStringLiteral("\n%1-%2 %3").arg(orStar(key.zoneNo), orStar(key.deviceNumber), typeText(key.deviceType));
    }
    case 4:
        return QStringLiteral("BROADCAST");
    case 9:
        return tr("联动公式使用");
    default:
        return tr("未定义");
    }
}

QString QWidgetHandKeySetOrvx::ledCaption(const CHandKey &led)
{
    switch (led.keyType) {
    case 1: {
        // Indexed by event type minus 4: 4 gives "启动", 8 gives "故障" and 11 the last entry. The
        // range test keeps the index within 0 to 7, and outside it the first line is empty.
        static const char *const states[] = {"启动", "停动", "动作", "动作恢复", "故障", "故障恢复", "监管", "监管恢复"};
        const QString state = led.keyEventType >= 4 && led.keyEventType <= 11 ? tr(states[led.keyEventType - 4])
                                                                               : QString();
        return state + QStringLiteral("\n%1%2 %3").arg(led.zoneNo, led.deviceNumber, typeText(led.deviceType));
    }
    case 2: {
        const QString state = led.keyEventType == 1 ? tr("火警")
            : led.keyEventType == 3                 ? tr("TROUBLE/DISABLE")
                                                    : QString();
        return state + QStringLiteral("\n%1").arg(led.zoneNo);
    }
    case 3: {
        QString operation;
        // The wording differs from that of a key: an LED reports a state, so it shows "Activation"
        // alone, and event type 26 has a text only here.
        if (led.keyEventType == 12)
            operation = silenceActivation(led) ? tr("Activation") : tr2("启动", "停动");
        else if (led.keyEventType == 26)
            operation = tr("Silenced");
        else if (led.keyEventType == 13)
            operation = tr("隔离/释放");
        // Goes by the numeric value, so an empty text, "0", "000" and text that is no number all
        // become a star, while "012" is kept as written.
        const auto star = [](const QString &text) { return text.toInt() == 0 ? QStringLiteral("*") : text; };
        return operation
            + QStringLiteral("\n%1-%2 %3").arg(star(led.zoneNo), star(led.deviceNumber), typeText(led.deviceType));
    }
    case 4:
        return QStringLiteral("BROADCAST");
    case 9:
        return tr("联动公式使用");
    default:
        return tr("未定义");
    }
}

QString QWidgetHandKeySetOrvx::colorStyle(uchar code)
{
    switch (code) {
    case 1:
        return QStringLiteral("background-color: red;");
    case 2:
        return QStringLiteral("background-color: yellow;");
    case 3:
        return QStringLiteral("background-color: rgb(0, 255, 0);");
    case 5:
        return QStringLiteral("background-color: white;");
    // Code 0 of an undefined LED and code 4 of a formula key both end up here as grey.
    default:
        return QStringLiteral("background-color: rgb(220, 220, 220);");
    }
}

// An undefined LED gets 0 before the kind of panel matters. A colour panel then uses the colour
// stored in the record, and other panels go by number: LED 7 is odd and gets 1, red, while LED 8
// gets 2, yellow.
int QWidgetHandKeySetOrvx::ledColorCode(const CHandKey &led, bool colourPanel)
{
    if (led.keyType == 0)
        return 0;
    if (colourPanel)
        return led.lightColor;
    return led.keyNo % 2 == 1 ? 1 : 2;
}

void QWidgetHandKeySetOrvx::updateKeyView(uchar n, CHandKey *key)
{
    QPushButton *button = m_keyButtons.value(n);
    QPushButton *caption = m_keyLabels.value(n);
    if (!key || !button || !caption)
        return;
    // Formula keys are grey and undefined ones white. The empty style for the rest removes a
    // colour left from an earlier state.
    button->setStyleSheet(key->keyType == 9 ? colorStyle(4) : key->keyType == 0 ? colorStyle(5) : QString());
    caption->setText(keyCaption(*key));
    // The number button stays enabled even for a formula key; edit turns such a click away.
    caption->setEnabled(key->keyType != 9);
}

void QWidgetHandKeySetOrvx::updateLedView(uchar n, CHandKey *led)
{
    QPushButton *button = m_ledButtons.value(n);
    QPushButton *caption = m_ledLabels.value(n);
    if (!led || !button || !caption)
        return;
    const uchar code = static_cast<uchar>(ledColorCode(*led, m_pPanel && m_pPanel->colour));
    // Each colour text ends with a semicolon, which lets the radius be appended as a further rule.
    button->setStyleSheet(colorStyle(code) + QStringLiteral("border-radius:10px;"));
    caption->setText(ledCaption(*led));
    button->setEnabled(led->keyType != 9);
    caption->setEnabled(led->keyType != 9);
}

// Serves the number buttons, the captions and the frame. "pushButtonKey_7" and "pbLabelKey_7" both
// reduce to 7, which is stored and framed. A click on the frame carries no number, so it reopens
// the editor on the m_nCurrent already set.
void QWidgetHandKeySetOrvx::key_clicked()
{
    const QString name = sender() ? sender()->objectName() : QString();
    if (!name.contains(QLatin1String("curKey"))) {
        // Works on a copy because remove changes the string in place.
        m_nCurrent = QString(name).remove(QStringLiteral("pushButtonKey_")).remove(QStringLiteral("pbLabelKey_")).toInt();
        select(static_cast<uchar>(m_nCurrent), false);
    }
    edit(static_cast<uchar>(m_nCurrent), false);
}

// Works as key_clicked does, with the LED names. Since select hides the key frame when it shows
// this one, a click on the LED frame finds an LED number in m_nCurrent.
void QWidgetHandKeySetOrvx::led_clicked()
{
    const QString name = sender() ? sender()->objectName() : QString();
    if (!name.contains(QLatin1String("curLed"))) {
        m_nCurrent = QString(name).remove(QStringLiteral("pushButtonLED_")).remove(QStringLiteral("pbLabelLED_")).toInt();
        select(static_cast<uchar>(m_nCurrent), true);
    }
    edit(static_cast<uchar>(m_nCurrent), true);
}

void QWidgetHandKeySetOrvx::select(uchar n, bool led)
{
    QPushButton *button = (led ? m_ledButtons : m_keyButtons).value(n);
    QPushButton *caption = (led ? m_ledLabels : m_keyLabels).value(n);
    if (!button || !caption)
        return;
    QPushButton *frame = led ? m_pCurLed : m_pCurKey;
    QPushButton *other = led ? m_pCurKey : m_pCurLed;
    // Spans button and caption, which touch because the grid has no horizontal spacing. Widths of
    // 40 and 120 and a caption height of 30 give 164 by 34, and the shift by 2 spreads the extra 4
    // pixels evenly around the row.
    frame->setFixedSize(button->width() + caption->width() + 4, caption->height() + 4);
    frame->move(button->pos() - QPoint(2, 2));
    // isHidden tells the frame's own state even while its parents are not on screen. Swapping both
    // together keeps at most one frame shown.
    if (frame->isHidden()) {
        frame->show();
        other->hide();
    }
}

void QWidgetHandKeySetOrvx::edit(uchar n, bool led)
{
    CHandKey *record = (led ? m_ledRecords : m_keyRecords).value(n);
    // Must come before the areas are disabled: with no editor opened, no sendOk would follow to
    // enable them again.
    if (!record || record->keyType == 9)
        return;
    // With both areas disabled, rows and frames take no clicks, so m_nCurrent and m_pCurrentRecord
    // keep pointing to the same row until handleDefineOk.
    m_pLedArea->setEnabled(false);
    m_pKeyArea->setEnabled(false);
    m_pCurrentRecord = record;
    if (led)
        m_pDefine->setLedDefine(record, m_pPanel && m_pPanel->colour);
    else
        m_pDefine->setKeyDefine(record);
    m_pDefine->move(200, 200);
    m_pDefine->showNormal();
    // Made before the panel areas, the editor would lie beneath them.
    m_pDefine->raise();
}

void QWidgetHandKeySetOrvx::handleDefineOk(bool ok)
{
    if (ok && m_pCurrentRecord) {
        const uchar n = static_cast<uchar>(m_nCurrent);
        // The number alone is ambiguous, as there is both a key 7 and an LED 7, so the record's
        // type decides: 1 is an LED.
        if (m_pCurrentRecord->type == 1)
            updateLedView(n, m_pCurrentRecord);
        else
            updateKeyView(n, m_pCurrentRecord);
    }
    // Done for a cancelled edit too, since edit disabled the areas in either case.
    m_pLedArea->setEnabled(true);
    m_pKeyArea->setEnabled(true);
}

void QWidgetHandKeySetOrvx::slotZCPAction(uchar action)
{
    switch (action) {
    case 0:
        // Redraws just the defined LEDs and leaves undefined ones and all keys as they are.
        for (uchar n = 1; n <= HandKeyPanel::LedCount; ++n) {
            CHandKey *led = m_ledRecords.value(n);
            if (led && led->keyType != 0)
                updateLedView(n, led);
        }
        break;
    case 1:
        clearControllerPanel();
        break;
    case 2:
        clearPanel();
        break;
    default:
        break;
    }
}

// Each pass adds a trailing plus and chop removes the last one: for 2, "1 un+2 un+" becomes "1
// un+2 un". A count of 0 returns an empty text.
QString QWidgetHandKeySetOrvx::clearText(int count)
{
    QString text;
    for (int n = 1; n <= count; ++n)
        text += QStringLiteral("%1 un+").arg(n);
    text.chop(1);
    return text;
}

// Only sends events; the project's records and the picture stay unchanged.
void QWidgetHandKeySetOrvx::clearControllerPanel()
{
    if (!m_pPanel
        || !CMessageSink::question(this, tr("提示"), tr("控制器当前手动盘设置将全部清除，是否要继续?"), tr("Yes"),
                                   tr("No"), false))
        return;
    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    event.m_uchControllerId = CGlobal::instance()->selectedControllerId();
    event.m_uchAddress = m_pPanel->panelNo;
    event.m_uchKind = BranchHandKey;
    event.m_nCount = 1;
    // Keys first: the download job ends after the LED record.
    event.m_uchFirst = 2;
    event.m_strText2 = clearText(HandKeyPanel::KeyCount);
    // The variant holds a copy, so the same event object can be altered below for the LEDs without
    // touching what was sent here.
    emit sendEvent(QVariant::fromValue(event));
    event.m_uchFirst = 1;
    event.m_strText2 = clearText(HandKeyPanel::LedCount);
    emit sendEvent(QVariant::fromValue(event));
}

// Empties the records in the project and sends nothing to the controller.
void QWidgetHandKeySetOrvx::clearPanel()
{
    if (!m_pPanel
        || !CMessageSink::question(this, tr("提示"), tr("当前手动盘设置将全部清除，是否要继续?"), tr("Yes"), tr("No"),
                                   false))
        return;
    QList<CHandKey *> cleared;
    const auto clearEach = [&cleared](const QHash<uchar, CHandKey *> &records, int count,
                                      const std::function<void(uchar, CHandKey *)> &draw) {
        // Skipping records that are already undefined leaves in cleared just those that were
        // emptied, so an empty panel causes no save.
        for (uchar n = 1; n <= count; ++n) {
            CHandKey *record = records.value(n);
            if (!record || record->keyType == 0)
                continue;
            // A key or LED a formula still uses keeps its mark: only the
            // formula store may release it.
            const bool formula = record->keyType == 9;
            record->clear();
            if (formula)
                record->keyType = 9;
            // Drawn after the mark is back, so a formula row keeps its caption and stays disabled.
            draw(n, record);
            cleared << record;
        }
    };
    clearEach(m_ledRecords, HandKeyPanel::LedCount, [this](uchar n, CHandKey *r) { updateLedView(n, r); });
    clearEach(m_keyRecords, HandKeyPanel::KeyCount, [this](uchar n, CHandKey *r) { updateKeyView(n, r); });
    // Saves keys and LEDs in one call. By then the records and the picture are already cleared,
    // and a failed save only brings up the message.
    if (!cleared.isEmpty() && !m_pPanel->saveKeys(cleared))
        CMessageSink::information(this, tr("提示"), tr("手动盘设置保存失败"), tr("确定"));
}
