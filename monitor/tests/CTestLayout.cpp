/*
 * Gathers a project, its zones and their device rows through chained setters, and turns them into
 * XML only when xml() is called. The setters store what they get unchecked and return the object
 * itself. device() copies the row into the zone opened last, so later changes to that Device do
 * not reach the layout. xml() changes nothing, so a layout can be written, extended and written
 * again.
 */
#include "CTestLayout.h"

#include <QXmlStreamWriter>

CTestLayout::Device::Device(const QString &number, int loop, int address)
    : m_number(number), m_loop(loop), m_address(address)
{
}

CTestLayout::Device &CTestLayout::Device::controller(int id)
{
    m_controller = id;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::type(int id, const QString &name)
{
    m_type = id;
    m_typeName = name;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::at(int left, int top, int size)
{
    // One size serves as width and height, so the symbol is square; leaving it out sets 20 again,
    // even after an earlier call gave another.
    m_left = left;
    m_top = top;
    m_size = size;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::image(int id)
{
    m_image = id;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::controllerType(int type)
{
    m_controllerType = type;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::panelType(int type)
{
    m_panelType = type;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::zoneNumber(const QString &number)
{
    m_zoneNumber = number;
    return *this;
}

CTestLayout::Device &CTestLayout::Device::mark(const QString &text)
{
    m_mark = text;
    return *this;
}

CTestLayout::CTestLayout(const QString &project, int width, int height)
    : m_project(project), m_width(width), m_height(height)
{
}

CTestLayout &CTestLayout::backPicture(const QString &file)
{
    m_backPicture = file;
    return *this;
}

CTestLayout &CTestLayout::zone(const QString &name, const QString &picture)
{
    m_zones.append({name, picture, {}});
    return *this;
}

CTestLayout &CTestLayout::device(const Device &row)
{
    // A zone must have been opened, as last() needs a non-empty list; the check exists only in
    // builds that keep Q_ASSERT.
    Q_ASSERT(!m_zones.isEmpty());
    m_zones.last().devices.append(row);
    return *this;
}

void CTestLayout::writeDevice(QXmlStreamWriter &xml, const Device &row)
{
    // An empty element needs no end call: the attributes written next still belong to it, and the
    // writer closes the tag when something else follows.
    xml.writeEmptyElement(QStringLiteral("device"));
    xml.writeAttribute(QStringLiteral("controllerid"), QString::number(row.m_controller));
    xml.writeAttribute(QStringLiteral("devicenumber"), row.m_number);
    xml.writeAttribute(QStringLiteral("deviceTypeid"), QString::number(row.m_type));
    if (!row.m_typeName.isEmpty())
        xml.writeAttribute(QStringLiteral("devicetypename"), row.m_typeName);
    xml.writeAttribute(QStringLiteral("loopnumber"), QString::number(row.m_loop));
    xml.writeAttribute(QStringLiteral("onecode"), QString::number(row.m_address));
    xml.writeAttribute(QStringLiteral("left"), QString::number(row.m_left));
    xml.writeAttribute(QStringLiteral("top"), QString::number(row.m_top));
    xml.writeAttribute(QStringLiteral("width"), QString::number(row.m_size));
    xml.writeAttribute(QStringLiteral("height"), QString::number(row.m_size));
    xml.writeAttribute(QStringLiteral("imageid"), QString::number(row.m_image));
    xml.writeAttribute(QStringLiteral("controllertype"), QString::number(row.m_controllerType));
    // Tested for being set, not for its value: panelType(0) writes a type of 0, while a row that
    // never called it gets no such attribute.
    if (row.m_panelType)
        xml.writeAttribute(QStringLiteral("type"), QString::number(*row.m_panelType));
    if (!row.m_zoneNumber.isEmpty())
        xml.writeAttribute(QStringLiteral("zonenumber"), row.m_zoneNumber);
    if (!row.m_mark.isEmpty())
        xml.writeAttribute(QStringLiteral("mark"), row.m_mark);
}

QByteArray CTestLayout::xml() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // The layout of a hand-written file, which some tests edit as text.
    xml.setAutoFormatting(true);
    // Two spaces a level put project at 2, zone at 4 and device at 6, which a test that edits the
    // text has to match.
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("project"));
    xml.writeAttribute(QStringLiteral("name"), m_project);
    xml.writeAttribute(QStringLiteral("width"), QString::number(m_width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(m_height));
    if (!m_backPicture.isEmpty())
        xml.writeAttribute(QStringLiteral("backpic"), m_backPicture);
    for (const Zone &zone : m_zones) {
        xml.writeStartElement(QStringLiteral("zone"));
        xml.writeAttribute(QStringLiteral("name"), zone.name);
        if (!zone.picture.isEmpty())
            xml.writeAttribute(QStringLiteral("picpath"), zone.picture);
        for (const Device &row : zone.devices)
            writeDevice(xml, row);
        // Ends this zone so that the next one becomes its sibling under project, not its child.
        xml.writeEndElement();
    }
    // Also closes project and Root, which are still open here.
    xml.writeEndDocument();
    return out;
}
