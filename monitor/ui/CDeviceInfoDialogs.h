#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

class CDevice;
class XMLProject;

// The information dialogs of the top panel's system menu: the searchable
// device information list, the legend of one system's device icons and the
// about box.  The dialogs are children of the panel, so a fire alarm closes
// them with the panel's other dialogs; the last one opened and its widgets
// are remembered.
class CDeviceInfoDialogs : public QObject
{
    Q_OBJECT

public:
    static const QString Validity;

    struct LegendEntry
    {
        QString icon;
        QString text;
    };

    CDeviceInfoDialogs(QWidget *panel, const QHash<QString, CDevice *> &devices);

    void setLayoutReader(const XMLProject *reader) { m_pLayoutReader = reader; }

    // The eight column texts of the devices a search lists, in table order.
    // controllerText is empty for "全部".
    QList<QStringList> searchRows(const QString &controllerText, const QString &code) const;
    static QList<LegendEntry> legendEntries(const QString &systemName);
    static QString aboutText();

    QDialog *dialog() const { return m_pDialog; }
    QComboBox *controllerBox() const { return m_pControllerBox; }
    QLineEdit *codeEdit() const { return m_pCodeEdit; }
    QTableWidget *table() const { return m_pTable; }
    QComboBox *systemBox() const { return m_pSystemBox; }
    QListWidget *iconList() const { return m_pIconList; }

public slots:
    void onDeviceInfo();
    void onSearchRecord();
    void onDevicePic();
    void onSystemName(const QString &strSystemName);
    void slotAbout();

private:
    QDialog *newDialog(const QString &title, const QSize &size);
    QWidget *buildConditions(QDialog *dialog);

    QWidget *m_pPanel = nullptr;
    const QHash<QString, CDevice *> &m_devices;
    const XMLProject *m_pLayoutReader = nullptr;
    QPointer<QDialog> m_pDialog;
    QPointer<QComboBox> m_pControllerBox;
    QPointer<QLineEdit> m_pCodeEdit;
    QPointer<QTableWidget> m_pTable;
    QPointer<QComboBox> m_pSystemBox;
    QPointer<QListWidget> m_pIconList;
};
