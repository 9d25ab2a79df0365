/*
 * Lets a table cell choose a zone from the project database in an editable combo box. The
 * constructor reads the zones once into a list and two hashes, and each editor opened later is
 * filled from that list, so the database is not asked again. On commit the text of the editor goes
 * through entryOf; a text it does not recognise leaves the model untouched and raises a warning.
 * Otherwise the entry goes into the cell while reportValue supplies the text that is reported.
 */
#include "DevZoneDelegate.h"

#include "CConfig.h"

#include <QComboBox>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

DevZoneDelegate::DevZoneDelegate(QTableView *view, QObject *, int mode)
    : CEditDelegate(view)
    , m_nMode(mode)
{
    loadZones();
}

void DevZoneDelegate::loadZones()
{
    m_nZoneLimit = CConfig::instance()->m_nMaxZone;
    QSqlQuery query;
    query.prepare(QStringLiteral("select zoneNo, description from zoneinfo order by id limit ?"));
    query.addBindValue(m_nZoneLimit);
    if (!query.exec()) {
        qWarning() << "zone list:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const QString number = query.value(0).toString();
        const QString entry = query.value(1).toString() + QLatin1Char('(') + number + QLatin1Char(')');
        m_hashZoneNumbers.insert(entry, number);
        // The key is the number exactly as the database returns it, and entryOf asks with six
        // digits, so a typed number finds only zones stored in that form.
        m_hashEntries.insert(number, m_nMode == 0 ? entry : number);
        m_listZones.append(m_nMode == 0 ? entry : number);
    }
}

QString DevZoneDelegate::reportValue(const QString &text) const
{
    // In mode 0 a text that is not among the entries gives an empty string, as the hash has no
    // value for it.
    return m_nMode == 0 ? m_hashZoneNumbers.value(text) : text;
}

QString DevZoneDelegate::firstEntry() const
{
    return m_nMode == 3 ? tr("全部") : QString();
}

// A person may type a zone's number, with or without its leading zeros,
// instead of stepping the list to it.
QString DevZoneDelegate::entryOf(const QString &typed, bool *known) const
{
    const QString text = typed.trimmed();
    *known = true;
    // In mode 0 the first entry is the empty string, so a cleared field counts as known and
    // setModelData treats it as no zone.
    if (text == firstEntry() || m_hashZoneNumbers.contains(text) || (m_nMode != 0 && m_listZones.contains(text)))
        return text;
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // Typed "12" is looked up as "000012". A text that is no number converts to 0 and would ask
    // for "000000", which is why the result counts only with isNumber set and number above 0.
    const auto entry = m_hashEntries.constFind(QString::number(number).rightJustified(6, QLatin1Char('0')));
    if (isNumber && number > 0 && entry != m_hashEntries.cend())
        return entry.value();
    *known = false;
    return QString();
}

QWidget *DevZoneDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QStringList entries = m_listZones;
    // The first entry goes into this copy alone, so m_listZones and entries() hold nothing but
    // zones.
    entries.prepend(firstEntry());
    QComboBox *combo = makeCombo(parent, entries, true);
    combo->setEditable(true);
    // What is typed is looked up, never added to the list, nor completed to
    // an entry whose description merely starts with the typed digits.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

void DevZoneDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectEntry(combo, index.data(Qt::DisplayRole).toString());
}

void DevZoneDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    bool known = false;
    const QString entry = entryOf(combo->currentText(), &known);
    if (!known) {
        warnLater(tr("没有分区%1，未保存。").arg(combo->currentText().trimmed()));
        return;
    }
    // The empty entry of a device's zone is no zone, stored as such.
    if (m_nMode == 0 && entry.isEmpty()) {
        writeAndReport(editor, model, index, QString(), QStringLiteral("000000"));
        return;
    }
    writeAndReport(editor, model, index, entry, reportValue(entry));
}
