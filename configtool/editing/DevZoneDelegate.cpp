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
        m_listZones.append(m_nMode == 0 ? entry : number);
    }
}

QString DevZoneDelegate::reportValue(const QString &text) const
{
    return m_nMode == 0 ? m_hashZoneNumbers.value(text) : text;
}

QWidget *DevZoneDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QStringList entries = m_listZones;
    entries.prepend(m_nMode == 3 ? tr("全部") : QString());
    return makeCombo(parent, entries, true);
}

void DevZoneDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        selectEntry(combo, index.data(Qt::DisplayRole).toString());
}

void DevZoneDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QString text = combo->currentText();
    writeAndReport(editor, model, index, text, reportValue(text));
}
