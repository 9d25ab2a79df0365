#pragma once

#include "CEvent.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CTempAppFolder.h"

#include <QList>
#include <QScopedPointer>
#include <QStringList>

class QSignalSpy;

// A temporary application folder with the server database and an event
// catalogue (a small one of its own, or the shipped one); the catalogue is
// made the server's one and the database is opened on the default
// connection.
class CServerFixture
{
public:
    // Which catalogue the server reads: the fixture's small one, or the one
    // the program ships (data/EventConfig.xml), whose codes a real
    // controller sends.
    enum class Catalogue { Fixture, Shipped };
    explicit CServerFixture(bool withDatabase = true, Catalogue catalogue = Catalogue::Fixture);
    ~CServerFixture();

    bool isValid() const { return m_valid; }
    QString folder() const { return m_folder.path(); }
    CTempAppFolder &appFolder() { return m_folder; }

    // The fixture's catalogue: the controller codes the routing tests use.
    static QByteArray catalogueXml();

    // A controller event as a link reports it.
    static CEvent event(qint32 code, qint32 property, const QString &deviceCode = QString(), quint8 panel = 1);
    static QVariant variant(qint32 code, qint32 property, const QString &deviceCode = QString(),
                            quint8 panel = 1);

    // Router timings on this folder; the default intervals never fire by
    // themselves, so tests run the ticks by hand.
    static const int kManualMs = 3600000;
    CEventProcessTiming routerTiming(int pacingMs = kManualMs, int clientResetMs = kManualMs) const;

    // Rows of syslog in order: Action|atime|content|controller|user.
    QStringList syslogRows() const;
    // The events of kind 1 a spy on sendEventToClient recorded.
    static QList<CEvent> sentEvents(const QSignalSpy &spy);
    static QList<qint32> sentNumbers(const QSignalSpy &spy);
    static QStringList codesOf(const QList<CEvent> &events);

private:
    CTempAppFolder m_folder;
    QScopedPointer<CEventCatalog> m_catalog;
    bool m_valid = false;
};
