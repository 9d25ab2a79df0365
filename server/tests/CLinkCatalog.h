#pragma once

#include "CEventCatalog.h"

#include <QScopedPointer>
#include <QTemporaryDir>

// A small event catalogue made the server's one for the link tests, with the
// codes they send: 1, 5, 12, 14, 20, 35 and -123 (byte 0x85); 99 is absent.
class CLinkCatalog
{
public:
    CLinkCatalog();
    ~CLinkCatalog();

    static void add(qint32 code, qint32 group, qint32 property, const QString &name);

private:
    QTemporaryDir m_folder;
    QScopedPointer<CEventCatalog> m_catalog;
};
