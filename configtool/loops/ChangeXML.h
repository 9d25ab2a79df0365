#pragma once

#include <QDialog>
#include <QDomDocument>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class DevIcoDelegate;
class QProgressDialog;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The dialog "设备类型定义": the device-type catalogue of the open project,
// one row per type, where the engineer renames types, picks their icons,
// resets them to the application's defaults, saves them into the project's
// SysSet.xml and downloads selected types to the controller (records 117).
class ChangeXML : public QDialog
{
    Q_OBJECT

public:
    enum Column { IdColumn, NameColumn, EventTypeColumn, PictureColumn };

    ChangeXML(QWidget *parent, const QString &projectFolder);
    ~ChangeXML() override;

    QTableWidget *table() const { return m_pTable; }

    // "05" for "005", "5" and "05"; "00" for a text that is not a number;
    // three digits stay three.
    static QString twoDigitPicture(const QString &picture);
    // The decimal event code of an event-type text; an unknown text as it is.
    QString eventCode(const QString &text) const;
    // Record 117 of one table row.
    QString downloadRecord(int row) const;

signals:
    // The receiver answers whether the records went out to the controller.
    bool sendEvent(QVariant);

public slots:
    void on_savePushButton_clicked();
    void on_downButton_clicked();
    void on_defButton_clicked();
    void receiveEvent(QString name, int row, int count, int column);
    void show_contextMenu(QPoint point);

private:
    void fillEditableIds();
    void fillEventTypes();
    void setupTable(int rows);
    void loadTable();
    QIcon iconForType(const QString &picture) const;
    void scanIcons();
    void rememberStoredTypes();
    bool openDocument();
    static QMap<QString, QString> attributeMap(const QDomElement &element);
    QDomElement deviceTypeSection() const;
    void updateType(const QString &id, int row);
    void removeType(const QString &id);
    void createType(const QString &id, int row);
    void setPictureCell(int row, const QString &text, const QIcon &icon);
    QString cellText(int row, int column) const;
    bool rowChanged(int row) const;
    void closeProgressDialog();

    QString xmlPath;
    QDomDocument document;
    QStringList storedTypes;
    QStringList editableIds;
    QHash<quint8, QString> eventTypeTexts;
    QMap<QString, QString> iconPaths;
    QPointer<QProgressDialog> progressDialog;

    int m_nControllerType = 0;
    // Name and picture of every row as last loaded or saved: only rows that
    // differ are written, so a save leaves untouched types as they were.
    QList<QPair<QString, QString>> m_listSavedCells;
    QTableWidget *m_pTable = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    QPushButton *m_pDownButton = nullptr;
    QPushButton *m_pDefButton = nullptr;
    DevIcoDelegate *m_pIconDelegate = nullptr;
};
