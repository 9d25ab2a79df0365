#pragma once

#include "CEditDelegate.h"

#include <QMap>
#include <QStringList>

struct DeviceTypeInfo;

// A type column chosen from a catalogue of SysSet.xml: entries "nnn-name"
// in ascending number order, each with the symbol of the type.
class CTypeDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    QStringList entries() const { return m_listEntries; }
    QString iconPath(const QString &entry) const { return m_mapIcons.value(entry); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    explicit CTypeDelegate(QObject *view);

    static QString entryText(const DeviceTypeInfo &type);
    static QString symbolPath(const QString &picture);
    void addEntry(const QString &text, const QString &icon);
    // An entry without symbol put before the catalogue entries; none when empty.
    void setFirstEntry(const QString &text) { m_strFirstEntry = text; }

private:
    QStringList m_listEntries;
    QMap<QString, QString> m_mapIcons;
    QString m_strFirstEntry;
};
