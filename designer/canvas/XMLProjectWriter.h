#pragma once

#include <QXmlStreamWriter>

class CDevice;
class CItemView;
class QIODevice;

// Writes the open projects as config.xml.  The caller opens and closes the
// device; the writer never names files.
class XMLProjectWriter : public QXmlStreamWriter
{
public:
    XMLProjectWriter();

    bool writeNewProject(QIODevice *device, const QString &projectName);
    bool writeProject(QIODevice *device);
    void writeFolder(CItemView *folder);
    void writeZone(CItemView *zone, bool inFolder);
    void writeDevice(const CDevice *device);

    // The number stored for a device under the rewrite rules of its
    // controller type, the extend flag and the merge code mode.
    static QString fileDeviceNumber(const CDevice *device, bool extendNumbers, int mergeCodeMode);
    static QString colorText(const QColor &color);

    bool m_bExtendNumbers = false;

private:
    void writeInt(const QString &name, int value);
    // A width or height, kept in the canvas range as the reader keeps it.
    void writeSize(const QString &name, int value);
    void writeSymbolPlace(const CDevice *record);
};
