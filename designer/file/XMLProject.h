#pragma once

#include "CXmlFeed.h"

#include <QColor>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

class CItemView;
class CProject;
class CZone;
class Folder;
class QIODevice;

// Reads config.xml into the designer's model: projects, folders, zones and
// placed devices, registered in the tables the canvas and the search use.
// The file is read within the limits of a layout file.
class XMLProject : public QXmlStreamReader
{
public:
    XMLProject();

    bool read(QIODevice *device);
    // Reads a project to merge behind the open ones; its pictures are
    // looked for in its own folder.  False, with nothing left open and the
    // reasons in m_listMessages, unless the file read whole and held
    // exactly one project.
    bool readMerge(QIODevice *device, const QString &projectDir);
    void readProject(int projectKind);
    void readFolder(CProject *project);
    void readZone(CProject *project);
    void readFolderZone(Folder *folder);
    void readDevice(CZone *zone);
    static QColor readColor(const QString &text);
    void skipUnknownElement();

    // Line of the first XML error, 0 when the file was well formed.
    int errorLine() const { return m_nErrorLine; }

    QStringList m_listControllerIds;
    QSet<QString> m_setControllerIds;
    int m_nItemCount = 0;
    QStringList m_listMessages;
    bool m_bProjectFound = false;

private:
    void readDocument(int projectKind);
    CZone *readZoneElement(CItemView *parent, CProject *project);
    void readZoneDevices(CZone *zone);
    template<typename Child>
    void readChildren(Child readChild);
    void noteError();
    // Starts reading the device; every token comes through nextToken().
    void start(QIODevice *device);
    TokenType nextToken() { return m_pFeed->next(); }

    int m_nErrorLine = 0;
    // The folder of the layout file read, where its pictures are.
    QString m_strProjectDir;
    std::unique_ptr<CXmlFeed> m_pFeed;
};
