/*
 * Fills a catalogue with a few entries and publishes it through the global eventCatalog, which
 * add() writes to, so add() needs a living CLinkCatalog.
 */
#include "CLinkCatalog.h"

CLinkCatalog::CLinkCatalog()
{
    // An empty folder: the catalogue starts empty and is filled here.
    m_catalog.reset(new CEventCatalog(m_folder.path()));
    eventCatalog = m_catalog.data();
    add(1, 0, 3, QStringLiteral("开机"));
    add(5, 1, 1, QStringLiteral("火警"));
    add(12, 0, 1, QStringLiteral("主电故障"));
    add(14, 0, 1, QStringLiteral("控制器故障"));
    add(20, 6, 2, QStringLiteral("线路故障"));
    add(34, 6, 1, QStringLiteral("请求"));
    add(35, 7, 1, QStringLiteral("故障"));
    add(-123, 9, 4, QStringLiteral("负码"));
}

CLinkCatalog::~CLinkCatalog()
{
    // The global is cleared first: m_catalog frees the catalogue it points to after this body.
    eventCatalog = nullptr;
}

void CLinkCatalog::add(qint32 code, qint32 group, qint32 property, const QString &name)
{
    EventCatalogEntry entry;
    entry.group = group;
    entry.comData = code;
    entry.property = property;
    entry.name = name;
    eventCatalog->byCode.insert(code, entry);
}
