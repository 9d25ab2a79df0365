/*
 * Builds the remote-control form, checks what was typed and turns it into two signals: the command
 * record and the entry for the run log. The constructor lays out the widgets and fills both boxes
 * before slots are connected by name. A change of command refills the device types; OK builds the
 * records only once checkInput passes, then closes the dialog. The widgets themselves hold the
 * input, so each step reads it from them again.
 */
#include "qdlgSetPanel.h"

#include "CEventWords.h"
#include "CMessageSink.h"
#include "COperatorCommands.h"
#include "CSysConfig.h"
#include "ClientRecords.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Item data of the command box and the command code each one sends.
const int CommandCodes[] = {144, 145, 146, 147};
constexpr int MaxController = 255;
constexpr int FirstStartStopType = 12;

// True for empty text as well, so a caller that needs a value must test for empty itself. Only
// ASCII 0 to 9 pass; QChar::isDigit would let the digits of other scripts through.
bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QLabel *rightLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The length limit is part of the input's rules: padded() keeps only the last characters, so a
// limit above its width would let leading digits vanish unseen.
QLineEdit *lineEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}
}

qdlgSetPanel::qdlgSetPanel(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    const char *const commands[] = {QT_TR_NOOP("启动"), QT_TR_NOOP("停动"), QT_TR_NOOP("隔离"), QT_TR_NOOP("释放")};
    // The data is the position plus one, so the 0 read when nothing is selected matches no
    // command; on_pbOK_clicked takes one off again to index CommandCodes.
    for (int i = 0; i < 4; ++i)
        combCommandType->addItem(QIcon(), tr(commands[i]), i + 1);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fillDeviceTypes(false);
    // Bound by object name, after the boxes are filled: filling runs no slot.
    QMetaObject::connectSlotsByName(this);
}

// The object names of pbOK, pbCancel and combCommandType are the middle part of their slots'
// names: a renamed widget would leave its slot unconnected without a compile error. The dialog is
// the widgets' parent and deletes them.
void qdlgSetPanel::buildForm()
{
    setWindowTitle(tr("Panel Setup"));
    resize(298, 227);
    lePanelID = lineEdit("lePanelID", 3, this);
    lePanelID->setText(QStringLiteral("1"));
    combCommandType = new QComboBox(this);
    combCommandType->setObjectName(QStringLiteral("combCommandType"));
    combDeviceType = new QComboBox(this);
    combDeviceType->setObjectName(QStringLiteral("combDeviceType"));
    leDevZoneID = lineEdit("leDevZoneID", 6, this);
    leDevStart = lineEdit("leDevStart", 2, this);
    leDevEnd = lineEdit("leDevEnd", 2, this);

    auto *codes = new QHBoxLayout;
    codes->addWidget(leDevZoneID);
    auto *inner = new QLabel(tr("内码"), this);
    inner->setObjectName(QStringLiteral("labDevNum"));
    codes->addWidget(inner);
    codes->addWidget(leDevStart);
    auto *to = new QLabel(tr("到"), this);
    to->setObjectName(QStringLiteral("labCommand_3"));
    codes->addWidget(to);
    codes->addWidget(leDevEnd);

    auto *ok = new QPushButton(tr("确 定"), this);
    ok->setObjectName(QStringLiteral("pbOK"));
    auto *cancel = new QPushButton(tr("取 消"), this);
    cancel->setObjectName(QStringLiteral("pbCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *grid = new QGridLayout(this);
    grid->addWidget(rightLabel(tr("控制器编号"), "label", this), 0, 0);
    grid->addWidget(lePanelID, 0, 1);
    grid->addWidget(rightLabel(tr("命令"), "labCommand", this), 1, 0);
    grid->addWidget(combCommandType, 1, 1);
    grid->addWidget(rightLabel(tr("设备类型"), "labCommand_4", this), 2, 0);
    grid->addWidget(combDeviceType, 2, 1);
    grid->addWidget(rightLabel(tr("设备区码"), "labCommand_2", this), 3, 0);
    grid->addLayout(codes, 3, 1);
    grid->addLayout(buttons, 4, 0, 1, 2);
}

// Start and stop act only on types from 12 up; the items stay in ascending
// order of their type id.
void qdlgSetPanel::fillDeviceTypes(bool allTypes)
{
    combDeviceType->clear();
    const int lowest = allTypes ? 1 : FirstStartStopType;
    const QList<qint32> ids = CSysConfig::instance().m_hashDeviceTypes.keys();
    for (qint32 id : ids) {
        if (id < lowest)
            continue;
        // The order of keys() does not matter, as each id is placed by its number: with 12 and 20
        // in the box, 15 stops at 20 and goes in at place 1.
        int place = 0;
        while (place < combDeviceType->count() && combDeviceType->itemData(place).toInt() <= id)
            ++place;
        combDeviceType->insertItem(place, QStringLiteral("00") + QString::number(id), id);
    }
    if (combDeviceType->count() > 0)
        combDeviceType->setCurrentIndex(0);
}

// Positions 2 and 3, isolate and release, offer the types from 1 up. The refill also puts the
// selection back on the first type.
void qdlgSetPanel::on_combCommandType_currentIndexChanged(int index)
{
    fillDeviceTypes(index > 1);
}

// -1 when the text is not a whole decimal number: letters never count as 0.
int qdlgSetPanel::controllerNumber() const
{
    const QString text = lePanelID->text().trimmed();
    bool number = false;
    const int value = text.toInt(&number);
    // toInt also takes a plus sign, which the digit test turns down: "+5" gives -1. A leading
    // minus is let through, so "-5" comes back as -5 and fails checkInput's lower bound.
    return number && digitsOnly(text.mid(text.startsWith(QLatin1Char('-')) ? 1 : 0)) ? value : -1;
}

bool qdlgSetPanel::refuse(const QString &title, const QString &text)
{
    CMessageSink::information(this, title, text, tr("OK"));
    return false;
}

bool qdlgSetPanel::checkInput()
{
    const int controller = controllerNumber();
    if (controller < 0 || controller > MaxController)
        return refuse(tr("控制器编号不正确"), tr("控制器编号应为不大于255的正整数!"));
    // An empty zone would address zone 000000, a zone nobody chose.
    if (leDevZoneID->text().isEmpty() || !digitsOnly(leDevZoneID->text()))
        return refuse(tr("区码不正确"), tr("区码应为数字!"));
    // Empty device numbers pass here; padding makes them 00 later.
    if (!digitsOnly(leDevStart->text()) || !digitsOnly(leDevEnd->text()))
        return refuse(tr("内码不正确"), tr("内码应为数字!"));
    return true;
}

// With prefix "000000" and width 6, "123" becomes "000000123" and then "000123".
QString qdlgSetPanel::padded(const QString &text, const QString &prefix, int width)
{
    return (prefix + text).right(width);
}

void qdlgSetPanel::on_pbOK_clicked()
{
    if (!checkInput())
        return;
    CEvent record;
    const QDateTime now = QDateTime::currentDateTime();
    const int item = combCommandType->currentData().toInt();
    const int code = item >= 1 && item <= 4 ? CommandCodes[item - 1] : 0;
    record.m_nEventType = code;
    record.m_nEventCode = code;
    record.m_nControllerId = controllerNumber();
    const QString zone = padded(leDevZoneID->text(), QStringLiteral("000000"), 6);
    const QString first = padded(leDevStart->text(), QStringLiteral("00"), 2);
    // An end left empty or typed as 0 becomes 00 and falls back to the start, which names a single
    // device. Zone 123 with start 5 and end 8 gives 00012305 and 00012308; without the end both
    // codes are 00012305.
    QString last = padded(leDevEnd->text(), QStringLiteral("00"), 2);
    if (last == QLatin1String("00"))
        last = first;
    record.m_strDeviceCode = zone + first;
    record.m_strSecondCode = zone + last;
    // With no type in the box currentData() is invalid and the id becomes 0.
    record.m_nDeviceTypeId = combDeviceType->currentData().toInt();
    record.m_strDeviceText = tr("控制器远程控制");
    record.m_strEventTime = now.toString(TimeFormat);
    emit sendCmdToTop(QStringLiteral("SetControl"), QVariant::fromValue(record));

    EventRecordStru log;
    log.m_strAction = COperatorCommands::commandAction(code);
    log.m_strTimeText = QDateTime::currentDateTime().toString(TimeFormat);
    log.m_strUser = CSysConfig::instance().m_strLastUser;
    log.m_strContent = CEventWords::kept(CEventWords::RemoteControlContent)
                           .arg(record.m_strDeviceCode, record.m_strSecondCode)
                           .arg(record.m_nDeviceTypeId);
    emit sendWriteEventRec(QVariant::fromValue(log));
    accept();
}

void qdlgSetPanel::on_pbCancel_clicked()
{
    close();
}
