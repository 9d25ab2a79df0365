/*
 * Collects entry texts and their picture paths through addEntry and builds a new combo box from
 * them whenever an editor is created. The box comes from makeCombo with commit on activation, so a
 * choice is committed as soon as it is made.
 */
#include "CTypeDelegate.h"

#include "CConfig.h"
#include "DeviceTypeInfo.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>

CTypeDelegate::CTypeDelegate(QObject *view)
    : CEditDelegate(view)
{
}

QString CTypeDelegate::entryText(const DeviceTypeInfo &type)
{
    // Number 7 gives a text starting with 007-, while numbers above 999 keep all their digits.
    return padLeft(QString::number(type.id), 3) + QLatin1Char('-') + type.name;
}

QString CTypeDelegate::symbolPath(const QString &picture)
{
    return CConfig::instance()->applicationFolder() + QStringLiteral("/devico/") + picture + QStringLiteral(".png");
}

void CTypeDelegate::addEntry(const QString &text, const QString &icon)
{
    m_listEntries.append(text);
    // Icons are keyed by text, so entries of equal text share the icon added last.
    m_mapIcons.insert(text, icon);
}

QWidget *CTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    QComboBox *combo = makeCombo(parent, {}, true);
    if (!m_strFirstEntry.isEmpty())
        combo->addItem(m_strFirstEntry);
    for (const QString &entry : m_listEntries)
        combo->addItem(QIcon(QPixmap(m_mapIcons.value(entry))), entry);
    return combo;
}
