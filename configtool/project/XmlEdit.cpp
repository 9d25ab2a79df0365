#include "XmlEdit.h"

#include "CConfig.h"
#include "CGuardedXml.h"
#include "CMessageSink.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString padded(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

void setIfDifferent(QDomElement &element, const QString &name, const QString &value)
{
    if (element.attribute(name) != value)
        element.setAttribute(name, value);
}

QString deviceKey(const QString &controller, const QString &loop, const QString &oneCode)
{
    return controller + QLatin1Char('_') + loop + QLatin1Char('_') + oneCode;
}

} // namespace

XmlEdit::XmlEdit(const QString &path, QObject *parent, const CXmlLimits &limits)
    : QObject(parent), m_strPath(path), m_limits(limits)
{
    const CGuardedXml::Result result = CGuardedXml::load(path, &m_document, limits);
    m_bLoaded = result.ok;
    if (m_bLoaded)
        m_root = m_document.documentElement();
    else
        qWarning().noquote() << "XmlEdit: not loaded" << result.describe(path);
}

XmlEdit::~XmlEdit()
{
    delete m_pProgress;
}

QList<QDomElement> XmlEdit::deviceElements() const
{
    QList<QDomElement> devices;
    const QDomElement project = m_root.firstChildElement(QStringLiteral("project"));
    if (project.isNull())
        return devices;
    const QDomNodeList zones = project.elementsByTagName(QStringLiteral("zone"));
    for (int z = 0; z < zones.size(); ++z) {
        const QDomNodeList inZone = zones.at(z).toElement().elementsByTagName(QStringLiteral("device"));
        for (int d = 0; d < inZone.size(); ++d)
            devices << inZone.at(d).toElement();
    }
    return devices;
}

void XmlEdit::updateDevice(QDomElement element, const DeviceRow &row, int width) const
{
    setIfDifferent(element, QStringLiteral("devicenumber"),
                   row.zoneNo + padded(row.zoneLocalNo, width) + padded(row.deviceType, width));
    setIfDifferent(element, QStringLiteral("mark"), row.description);
    setIfDifferent(element, QStringLiteral("deviceTypeid"), row.deviceType);
    // A type missing from the catalogue has no name or picture to give:
    // those two attributes keep what the layout designer wrote.
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    const auto type = types.constFind(row.deviceType.toInt());
    if (type == types.cend())
        return;
    setIfDifferent(element, QStringLiteral("devicetypename"),
                   padded(row.deviceType, width) + QLatin1Char('-') + type->name);
    setIfDifferent(element, QStringLiteral("imageid"), type->picture);
}

bool XmlEdit::updateConfigXml(const QString &folder)
{
    if (!QFileInfo(folder + QStringLiteral("/config.xml")).isFile())
        return false;
    if (!m_bLoaded)
        return false;
    const int width = CConfig::instance()->controllerType() == 240 ? 2 : 3;

    // Elements by key once, so each row finds its elements without walking
    // the whole document again; a device placed on several pictures has
    // several elements under one key.
    QHash<QString, QList<QDomElement>> elements;
    for (const QDomElement &device : deviceElements()) {
        elements[deviceKey(device.attribute(QStringLiteral("controllerid")),
                           device.attribute(QStringLiteral("loopnumber")),
                           device.attribute(QStringLiteral("onecode")))]
            << device;
    }

    QSqlQuery query;
    if (query.exec(QStringLiteral("select ControllerID, LoopId, DevOneCode, zoneno, ZoneLocalNo, "
                                  "DeviceType, Description from DeviceInfo where type = 0 or type = 1"))) {
        delete m_pProgress;
        m_pProgress = new QProgressDialog(tr("正在处理"), QString(), 0, 500);
        m_pProgress->setWindowTitle(tr("更新Config.xml"));
        m_pProgress->setWindowModality(Qt::ApplicationModal);
        m_pProgress->setCancelButton(nullptr);
        connect(m_pProgress.data(), &QProgressDialog::rejected, this, &XmlEdit::slotCancelAction);
        m_pProgress->show();
        int counter = 0;
        while (query.next()) {
            ++counter;
            if (m_pProgress)
                m_pProgress->setValue(qMin(counter, 499));
            const QString key = deviceKey(query.value(0).toString(), query.value(1).toString(),
                                          query.value(2).toString());
            QCoreApplication::processEvents();
            const auto found = elements.constFind(key);
            if (found == elements.cend())
                continue;
            const DeviceRow row{query.value(3).toString(), query.value(4).toString(),
                                query.value(5).toString(), query.value(6).toString()};
            for (const QDomElement &element : *found)
                updateDevice(element, row, width);
        }
        if (m_pProgress) {
            m_pProgress->setValue(500);
            disconnect(m_pProgress.data(), &QProgressDialog::rejected, this, &XmlEdit::slotCancelAction);
            m_pProgress->hide();
        }
    } else {
        qWarning().noquote() << "XmlEdit: device rows cannot be read:" << query.lastError().text();
    }
    return save();
}

bool XmlEdit::save()
{
    if (!m_bLoaded)
        return false;
    const CGuardedXml::Result result = CGuardedXml::save(m_document, m_strPath, 4, m_limits);
    if (result.ok)
        return true;
    qWarning().noquote() << "XmlEdit: cannot write" << result.describe(m_strPath);
    CMessageSink::information(nullptr, tr("提示："), tr("无法写入xml配置文件！"), tr("确定"));
    return false;
}

bool XmlEdit::closeFile()
{
    // The document was read whole at construction; no file stays open.
    return true;
}

void XmlEdit::slotCancel()
{
    qDebug() << "XmlEdit::slotCancel";
}

void XmlEdit::slotCancelAction()
{
    // A run cannot be cancelled: a window dismissed with Escape comes back.
    if (m_pProgress)
        m_pProgress->show();
}
