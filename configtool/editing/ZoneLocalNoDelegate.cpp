/*
 * Proposes a device's number within its zone in a combo box and refuses to store one that another
 * device holds. setEditorData and setModelData both ask takenInZone for the occupied numbers,
 * first to propose a value and then to check the chosen one, and firstFree supplies the
 * alternative. An empty zone handed back by takenInZone switches this check off. The list is built
 * once in the constructor, so its width and length follow the controller type and model of that
 * moment.
 */
#include "ZoneLocalNoDelegate.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

const int kFallbackDevicesPerLoop = 242;

// The digits typed so far and when the last one came, kept on the editor.
const char *const kTypedDigits = "zynTypedDigits";
const char *const kTypedAt = "zynTypedAt";

// A definition table's columns: branch (loop, panel), number, zone shown
// as "description(number)", number within the zone.
constexpr int kTableBranchColumn = 0;
constexpr int kTableNumberColumn = 1;
constexpr int kTableZoneColumn = 2;
constexpr int kTableZoneLocalColumn = 3;

QString zoneOfCell(const QModelIndex &cell)
{
    // Anchored at the end, so brackets inside the description do no harm: "Hall(2)(15)" gives
    // "15". No number, or zero as in "(0)", counts as no zone.
    static const QRegularExpression number(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch found = number.match(cell.data(Qt::DisplayRole).toString());
    if (!found.hasMatch() || found.captured(1).toInt() == 0)
        return QString();
    return found.captured(1);
}

} // namespace

ZoneLocalNoDelegate::ZoneLocalNoDelegate(QObject *view, int allEntry)
    : CEditDelegate(view, view)
    , m_nAllEntry(allEntry)
    , m_nControllerType(CConfig::instance()->controllerType())
{
    const bool orvx = m_nControllerType == 240;
    const int width = orvx ? 2 : 3;
    // The limit itself is left out: 100 gives 01 to 99, and the fallback of 242 gives 001 to 241.
    const int limit = orvx ? 100 : devicesPerLoop();
    for (int i = 1; i < limit; ++i)
        m_listNumbers.append(padLeft(QString::number(i), width));
}

int ZoneLocalNoDelegate::devicesPerLoop()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    query.addBindValue(int(CGlobal::instance()->selectedControllerId()));
    const QString model = query.exec() && query.next() ? query.value(0).toString() : QString();
    const int devices = CConfig::instance()->controllerTypeEntry(model).deviceInLoop;
    // A model whose entry states no device count would leave the list empty, hence the fallback.
    return devices == 0 ? kFallbackDevicesPerLoop : devices;
}

QWidget *ZoneLocalNoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    QStringList entries = m_listNumbers;
    if (m_nAllEntry != 0)
        entries.prepend(tr("全部"));
    return makeCombo(parent, entries, true);
}

void ZoneLocalNoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    QString zone;
    const QSet<int> taken = takenInZone(index, &zone);
    if (zone.isEmpty()) {
        selectEntry(combo, padLeft(index.data(Qt::DisplayRole).toString(), 2));
        return;
    }
    const int own = index.data(Qt::DisplayRole).toString().toInt();
    // With 1 and 3 taken by others, a row holding 3 is offered 2, while a row holding 4 keeps 4.
    const int proposed = own > 0 && !taken.contains(own) ? own : firstFree(taken);
    const int width = m_listNumbers.isEmpty() ? 2 : m_listNumbers.first().size();
    selectEntry(combo, padLeft(QString::number(proposed), width));
}

QSet<int> ZoneLocalNoDelegate::takenInZone(const QModelIndex &index, QString *zone) const
{
    QSet<int> taken;
    // An empty zone tells the caller that no number is reserved here, which differs from a zone
    // whose taken set happens to be empty.
    zone->clear();
    const QAbstractItemModel *model = index.model();
    if (m_nAllEntry != 0 || !model || index.column() != kTableZoneLocalColumn || model->columnCount() <= kTableZoneLocalColumn)
        return taken;
    *zone = zoneOfCell(index.sibling(index.row(), kTableZoneColumn));
    if (zone->isEmpty())
        return taken;
    const QString branch = index.sibling(index.row(), kTableBranchColumn).data().toString();
    QSet<int> shownNumbers;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, kTableBranchColumn).data().toString() != branch)
            continue;
        // Collected before the row being edited is skipped, so that its own stored record is
        // recognised below and does not block its number.
        shownNumbers.insert(model->index(row, kTableNumberColumn).data().toInt());
        if (row == index.row() || zoneOfCell(model->index(row, kTableZoneColumn)) != *zone)
            continue;
        taken.insert(model->index(row, kTableZoneLocalColumn).data().toInt());
    }
    // The table's own rows count as shown, edits not yet stored included;
    // a stored row of the same branch and number is taken for one of them.
    QSqlQuery query;
    query.prepare(QStringLiteral("select ZoneLocalNo, LoopId, DevOneCode, ControllerID from DeviceInfo "
                                 "where ZoneNo = ?"));
    query.addBindValue(*zone);
    if (!query.exec())
        return taken;
    const int controller = CGlobal::instance()->selectedControllerId();
    while (query.next()) {
        // A shown row counts with the value in the table, not the stored one: if it was changed
        // from 5 to 7 and not yet saved, 7 is taken and 5 is free. Rows of other branches or
        // controllers count as stored.
        const bool shown = query.value(3).toInt() == controller && query.value(1).toString() == branch
                           && shownNumbers.contains(query.value(2).toInt());
        if (!shown)
            taken.insert(query.value(0).toInt());
    }
    // Blank cells read as 0, which means no number and must not count as taken.
    taken.remove(0);
    return taken;
}

int ZoneLocalNoDelegate::firstFree(const QSet<int> &taken) const
{
    for (const QString &entry : m_listNumbers) {
        if (!taken.contains(entry.toInt()))
            return entry.toInt();
    }
    return 0;
}

// A digit is consumed here, so the combo box's own search by first letters does not see it; other
// keys go on to the base class.
bool ZoneLocalNoDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    if (combo && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0).isDigit()) {
            selectTypedNumber(combo, text);
            return true;
        }
    }
    return CEditDelegate::eventFilter(object, event);
}

// The digits live as properties on the editor, so a new editor starts with none. With three-digit
// entries, quickly typed 1, 2, 5 select 001, 012 and 125 in turn; a following 9 makes 1259, which
// is not in the list, so 9 starts anew and selects 009. After a pause longer than the keyboard
// input interval the next digit also starts anew.
void ZoneLocalNoDelegate::selectTypedNumber(QComboBox *combo, const QString &digit) const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool goingOn = now - combo->property(kTypedAt).toLongLong() <= QApplication::keyboardInputInterval();
    combo->setProperty(kTypedAt, now);
    const int width = m_listNumbers.isEmpty() ? 2 : m_listNumbers.first().size();
    QString digits = goingOn ? combo->property(kTypedDigits).toString() + digit : digit;
    int found = combo->findText(padLeft(QString::number(digits.toInt()), width), Qt::MatchExactly);
    if (found < 0 && digits != digit) {
        // Too many digits for a number of the list: the last one starts anew.
        digits = digit;
        found = combo->findText(padLeft(QString::number(digits.toInt()), width), Qt::MatchExactly);
    }
    combo->setProperty(kTypedDigits, digits);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void ZoneLocalNoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    QString text = combo->currentText();
    if (text != tr("全部"))
        text = padLeft(text, 2);
    QString zone;
    const QSet<int> taken = takenInZone(index, &zone);
    // Checked again because the operator may have picked a taken number over the proposed one.
    // Returning before writeAndReport leaves the cell as it was.
    if (taken.contains(text.toInt())) {
        const int free = firstFree(taken);
        warnLater(free > 0 ? tr("区内码%1已被分区%2的其他设备使用，未保存。\n该分区下一个可用的区内码是%3。")
                                 .arg(text, zone, padLeft(QString::number(free), text.size()))
                           : tr("区内码%1已被分区%2的其他设备使用，未保存。\n该分区已没有可用的区内码。")
                                 .arg(text, zone));
        return;
    }
    writeAndReport(editor, model, index, text, text);
}
