#pragma once

#include "CTempAppFolder.h"
#include "ClientRecords.h"

#include <QByteArray>
#include <QStringList>

class QAbstractItemModel;

// A temporary application folder holding a small event catalogue, a
// published SysSet.xml and InnerSysSet.xml, loaded into the client's
// configuration.
class CClientFixture
{
public:
    CClientFixture();

    // Writes the files that are not null and reloads the configuration from
    // this folder.
    void load(const QByteArray &catalogue, const QByteArray &settings, const QByteArray &names = QByteArray());
    void loadDefaults();
    bool writeLayout(const QByteArray &layout);
    // The shipped event catalogue with the test settings and names, and the
    // one-module layout; false when the catalogue cannot be read.
    bool loadShippedSite();

    QString path() const { return m_folder.path(); }
    QString layoutPath() const;

    // The rows a list shows, each as its cells joined by "|".
    static QStringList shownRows(const QAbstractItemModel &list);

    // A server event from controller 1 of controller type 1 with a fixed time.
    static CEvent serverEvent(int type, int code, const QString &deviceCode, int occurred = 1, int source = 1);
    // The markers around a list of current events from the server.
    static CEvent currentListMarker(bool opens);

    static QByteArray catalogue();
    static QByteArray settings();
    // A published SysSet.xml of the orvx series' elements, the kor series'
    // device types (its controller type is 31) and the systems given, with
    // any further sections after them.
    static QByteArray settingsOf(const QByteArray &orvxSeries, const QByteArray &korDeviceTypes,
                                 const QByteArray &systems, const QByteArray &more = QByteArray());
    // A published SysSet.xml of controller type 1 of the orvx series alone,
    // with the device type rows given.
    static QByteArray orvxSettings(const QByteArray &deviceTypes);
    // The kor series' gas detector of most tests' settings.
    static QByteArray korGasDetector();
    // The fire alarm system of the controller types given as its items, and
    // the gas extinguishing system of the kor series.
    static QByteArray fireAndGasSystems(const QByteArray &fireItems);
    static QByteArray names();
    // A layout of one module (D2, controller 1, type 60) in one zone of the
    // project "大楼": every device command is offered for it.
    static QByteArray oneModuleLayout();
    // A well-formed document whose root holds `levels` nested elements, deep
    // enough to exhaust the stack of an unguarded DOM builder.
    static QByteArray deeplyNested(int levels = 30000);

private:
    CTempAppFolder m_folder;
};
