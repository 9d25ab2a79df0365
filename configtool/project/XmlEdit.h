#pragma once

#include "CXmlLimits.h"

#include <QDomDocument>
#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;

// One XML file of the open project held as a DOM document.  On the layout
// file config.xml it brings the device elements into line with the device
// rows of the project database; it never adds or removes an element.
class XmlEdit : public QObject
{
    Q_OBJECT

public:
    // The file is read within the limits of its kind: a layout by default.
    explicit XmlEdit(const QString &path, QObject *parent = nullptr,
                     const CXmlLimits &limits = CXmlLimits::layout());
    ~XmlEdit() override;

    bool isLoaded() const { return m_bLoaded; }
    const QDomDocument &document() const { return m_document; }

    // Rewrites devicenumber, mark, deviceTypeid, devicetypename and imageid
    // of every device element that matches a DeviceInfo row by controller,
    // loop and one-code, then writes the document back.  False when
    // folder/config.xml does not exist, the file did not load, or the
    // document could not be written.
    bool updateConfigXml(const QString &folder);
    // False, with a message to the operator, when the file cannot be
    // replaced; the old file then stays whole.
    bool save();
    bool closeFile();

signals:
    void sendFailInfo(QString);
    void sendSuccessinfo(QString);

public slots:
    void slotCancel();
    void slotCancelAction();

private:
    struct DeviceRow
    {
        QString zoneNo;
        QString zoneLocalNo;
        QString deviceType;
        QString description;
    };

    void updateDevice(QDomElement element, const DeviceRow &row, int width) const;
    QList<QDomElement> deviceElements() const;

    QString m_strPath;
    CXmlLimits m_limits;
    QDomDocument m_document;
    QDomElement m_root;
    bool m_bLoaded = false;
    QPointer<QProgressDialog> m_pProgress;
};
