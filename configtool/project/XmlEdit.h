#pragma once

#include "CXmlLimits.h"

#include <QDomDocument>
#include <QObject>
#include <QString>

// One XML file of the open project held as a DOM document (the settings
// file SysSet.xml).  The layout file config.xml is never held so: its
// device sync streams it (CLayoutDeviceSync).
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

    // False, with a message to the operator, when the file cannot be
    // replaced; the old file then stays whole.
    bool save();
    bool closeFile();

signals:
    void sendFailInfo(QString);
    void sendSuccessinfo(QString);

private:
    QString m_strPath;
    CXmlLimits m_limits;
    QDomDocument m_document;
    QDomElement m_root;
    bool m_bLoaded = false;
};
