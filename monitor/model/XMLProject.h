#pragma once

#include "CXmlFeed.h"
#include "EventTypeInfo.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>

class CDevice;
class CProject;
class CZone;
class ILayoutPicture;
class ILayoutView;
class IDeviceRegistry;

// Reads the published config.xml in one pass into the project model, the
// zone pictures and the device panels, within the limits of a layout file.
class XMLProject : public QObject, public QXmlStreamReader
{
    Q_OBJECT

public:
    explicit XMLProject(QIODevice *device);

    // Any of the window pointers may be null; the model is built regardless.
    void read(CProject *project, ILayoutView *zoneView, IDeviceRegistry *topPanel, QObject *projectTree,
              IDeviceRegistry *systemTree);

    // The system name of a controller type; empty when no system lists it.
    QString eventName(int controllerType) const;

    // What the reader does every 100th counted device: by default it lets
    // the pending events run (for at most the given time) so the window
    // keeps updating, and goes on as soon as none is left.
    using Pause = std::function<void(unsigned int milliseconds)>;
    void setPause(Pause pause) { m_pause = std::move(pause); }

    const QHash<QString, EventTypeInfo> &systemsInUse() const { return m_hashSystemsInUse; }
    // The reading error that ended the document early, and one line per zone
    // picture refused because its path leaves the project folder (such a
    // picture is shown without a background image).
    const QStringList &errors() const { return m_listErrors; }

    static QString deviceCode(quint8 controllerType, const QString &code, quint8 deviceType);
    static QColor colorFromNumber(const QString &text);

private:
    void readProject();
    void readFolder();
    CZone *readZone();
    CDevice *readDevice(CZone *zone);
    void skipElement();

    bool isVisible() const;
    CZone *createZone(int left, int top, int width, int height);
    void countDevice(CDevice *device);
    void placeLabel(CDevice *device);
    void placeDevice(CDevice *device);
    QString picturePath(const QString &picPath);
    int intAttribute(const char *name) const;
    // Held to the canvas range, so sums of coordinates and sizes cannot wrap.
    int coordinateAttribute(const char *name) const;
    int sizeAttribute(const char *name) const;
    QString textAttribute(const char *name) const;

    qint32 m_nZoneCount = 0;
    CProject *m_pProject = nullptr;
    IDeviceRegistry *m_pTopPanel = nullptr;
    ILayoutView *m_pZoneView = nullptr;
    ILayoutPicture *m_pCurrentPicture = nullptr;
    QObject *m_pProjectTree = nullptr;
    IDeviceRegistry *m_pSystemTree = nullptr;
    qint32 m_nDeviceCount = 0;
    QHash<QString, EventTypeInfo> m_hashSystemsInUse;
    QStringList m_listErrors;
    int m_nProjectWidth = 0;
    int m_nProjectHeight = 0;
    Pause m_pause;
    CXmlFeed m_feed;
};
